package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.FloatBuffer;
import java.util.Random;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class ModelInputTest {
    static final String NATIVE = ByteOrder.nativeOrder().toString();
    static final String OTHER = NATIVE.equals("LITTLE_ENDIAN") ? "BIG_ENDIAN" : "LITTLE_ENDIAN";

    static void expect(Class<? extends RuntimeException> type, String message, Executable call) {
        assertEquals(message, assertThrows(type, call).getMessage());
    }

    static void iae(String message, Executable call) {
        expect(IllegalArgumentException.class, message, call);
    }

    @Test
    void builderRefusesValuesAndCombinations() {
        float[] three = {0, 0, 0}, one = {1, 1, 1};
        iae("width is 0; it must be 1 to 16384", () -> new ModelInput.Builder(0, 1));
        iae("height is 16385; it must be 1 to 16384", () -> new ModelInput.Builder(1, 16385));
        ModelInput.Builder b = new ModelInput.Builder(224, 224);
        iae("order is 5; it must be BGRA, RGBA, RGB, BGR or GRAY", () -> b.order(5));
        iae("type is -1; it must be UINT8, INT8 or FLOAT32", () -> b.type(-1));
        iae("layout is 2; it must be NHWC or NCHW", () -> b.layout(2));
        iae("filter is 7; it must be NEAREST, BILINEAR or AREA", () -> b.filter(7));
        iae("fit is 3; it must be STRETCH, CENTER_CROP or LETTERBOX", () -> b.fit(3));
        iae("pad is 256; it must be 0 to 255", () -> b.pad(256));
        expect(NullPointerException.class, "mean is null", () -> b.normalize(null, one));
        expect(NullPointerException.class, "std is null", () -> b.normalize(three, null));
        iae("mean holds 4 values; it must hold 3 (R, G, B) or 1 (GRAY)", () -> b.normalize(new float[4], one));
        iae("std holds 2 values; it must hold 3 (R, G, B) or 1 (GRAY)", () -> b.normalize(three, new float[2]));
        iae("mean holds 1 and std 3 values; they must hold as many", () -> b.normalize(new float[1], one));
        iae("std[1] is 0.0; it must be finite and not 0", () -> b.normalize(three, new float[] {1, 0, 1}));
        iae("std[2] is NaN; it must be finite and not 0", () -> b.normalize(three, new float[] {1, 1, Float.NaN}));
        iae("std[0] is Infinity; it must be finite and not 0",
                () -> b.normalize(three, new float[] {Float.POSITIVE_INFINITY, 1, 1}));
        iae("mean[0] is -Infinity; it must be finite",
                () -> b.normalize(new float[] {Float.NEGATIVE_INFINITY, 0, 0}, one));
        iae("order RGBA takes type UINT8 only, not FLOAT32",
                () -> new ModelInput.Builder(2, 2).order(YuvConverter.RGBA).type(ModelInput.FLOAT32).build());
        iae("order BGRA takes layout NHWC only, not NCHW",
                () -> new ModelInput.Builder(2, 2).order(YuvConverter.BGRA).layout(ModelInput.NCHW).build());
        iae("normalize takes type FLOAT32 only, not INT8",
                () -> new ModelInput.Builder(2, 2).type(ModelInput.INT8).normalize(three, one).build());
        // One mean and one std for GRAY, three for the other orders, whichever is set first.
        float[] grayMean = {127.5f}, grayStd = {127.5f};
        iae("normalize has 3 values; GRAY takes 1", () -> new ModelInput.Builder(2, 2).type(ModelInput.FLOAT32)
                .normalize(three, one).order(YuvConverter.GRAY).build());
        iae("normalize has 1 value; RGB takes 3", () -> new ModelInput.Builder(2, 2).type(ModelInput.FLOAT32)
                .normalize(grayMean, grayStd).build());
        iae("a 16384x16384x3 FLOAT32 tensor takes 3221225472 bytes; one ByteBuffer holds at most 2147483647",
                () -> new ModelInput.Builder(16384, 16384).type(ModelInput.FLOAT32).build());
        // Finite values whose elements overflow a float: each named at the end where it overflows.
        ModelInput.Builder floats = new ModelInput.Builder(2, 2).type(ModelInput.FLOAT32);
        iae("normalize's mean[1] and std[1] make element (255 - mean[1]) / std[1] infinite as a float;"
                + " every element must be finite", () -> floats.normalize(three, new float[] {1, 1e-45f, 1}).build());
        iae("normalize's mean[2] and std[2] make element (0 - mean[2]) / std[2] infinite as a float;"
                + " every element must be finite",
                () -> floats.normalize(new float[] {0, 0, 3e38f}, new float[] {1, 1, 1e-3f}).build());
        iae("normalize's mean[0] and std[0] make element (255 - mean[0]) / std[0] infinite as a float;"
                + " every element must be finite",
                () -> floats.normalize(new float[] {-128, 0, 0}, new float[] {1e-36f, 1, 1}).build());
        // The largest finite elements build: 255 / 1e-36 is 2.55e38, below Float.MAX_VALUE.
        floats.normalize(three, new float[] {1e-36f, 1e-36f, 1e-36f}).build();
        // The largest tensors that fit are built.
        assertEquals(16384 * 8192 * 4 * 4,
                new ModelInput.Builder(16384, 8192).order(YuvConverter.RGBA).build().byteCount() * 4);
        assertEquals(602112, new ModelInput.Builder(224, 224).type(ModelInput.FLOAT32).build().byteCount());
    }

    @Test
    void placementFollowsTheFitRules() {
        ModelInput det = new ModelInput.Builder(640, 640).fit(ModelInput.LETTERBOX).pad(114).build();
        assertArrayEquals(new int[] {0, 0, 1080, 1920, 140, 0, 360, 640}, det.placement(1080, 1920, 0, 0, 1080, 1920));
        assertArrayEquals(new int[] {0, 0, 1920, 1080, 0, 140, 640, 360}, det.placement(1920, 1080, 0, 0, 1920, 1080));
        ModelInput cls = new ModelInput.Builder(224, 224).fit(ModelInput.CENTER_CROP).build();
        assertArrayEquals(new int[] {0, 420, 1080, 1080, 0, 0, 224, 224}, cls.placement(1080, 1920, 0, 0, 1080, 1920));
        assertArrayEquals(new int[] {1, 2, 3, 3, 0, 0, 224, 224}, cls.placement(9, 9, 1, 1, 3, 5));
        // 7 * 3 / 2 = 10.5 rounds half up to 11; offset (13 - 11) / 2.
        assertArrayEquals(new int[] {0, 1, 7, 11, 0, 0, 2, 3},
                new ModelInput.Builder(2, 3).fit(ModelInput.CENTER_CROP).build().placement(7, 13, 0, 0, 7, 13));
        // Never below one pixel.
        assertArrayEquals(new int[] {0, 0, 1, 9000, 2, 0, 1, 3},
                new ModelInput.Builder(5, 3).fit(ModelInput.LETTERBOX).build().placement(1, 9000, 0, 0, 1, 9000));
        assertArrayEquals(new int[] {3, 4, 5, 6, 0, 0, 2, 2},
                new ModelInput.Builder(2, 2).build().placement(10, 10, 3, 4, 5, 6));
        iae("crop 0,0 1100x1080 is not inside the 1080x1920 upright frame",
                () -> cls.placement(1080, 1920, 0, 0, 1100, 1080));
        iae("crop 2147483647,0 1x1 is not inside the 10x10 upright frame",
                () -> cls.placement(10, 10, Integer.MAX_VALUE, 0, 1, 1));
        iae("cropWidth is 0; it must be at least 1", () -> cls.placement(10, 10, 0, 0, 0, 1));
        iae("uprightHeight is 0; it must be at least 1", () -> cls.placement(10, 0, 0, 0, 1, 1));
    }

    /** A frame of random bytes with padded strides, I420 or NV21. */
    static final class Frame {
        final int width, height, yRowStride, uvRowStride, uvPixelStride;
        final ByteBuffer y, u, v;

        Frame(int width, int height, boolean nv21, long seed) {
            Random random = new Random(seed);
            this.width = width;
            this.height = height;
            yRowStride = width + 3;
            uvPixelStride = nv21 ? 2 : 1;
            int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
            uvRowStride = (chromaWidth - 1) * uvPixelStride + 1 + 2;
            y = YuvConverterTest.randomDirect((height - 1) * yRowStride + width, random);
            int chroma = (chromaHeight - 1) * uvRowStride + (chromaWidth - 1) * uvPixelStride + 1;
            if (nv21) {
                ByteBuffer vu = YuvConverterTest.randomDirect(chroma + 1, random);
                v = YuvConverterTest.view(vu, 0, chroma);
                u = YuvConverterTest.view(vu, 1, chroma);
            } else {
                u = YuvConverterTest.randomDirect(chroma, random);
                v = YuvConverterTest.randomDirect(chroma, random);
            }
        }

        int uprightWidth(int rotation) {
            return YuvReference.across(rotation) ? height : width;
        }

        int uprightHeight(int rotation) {
            return YuvReference.across(rotation) ? width : height;
        }

        /** Y, U or V (0, 1, 2) of upright pixel (r, c). */
        int sample(int plane, int r, int c, int rotation, boolean mirror) {
            int turned = mirror ? uprightWidth(rotation) - 1 - c : c;
            int row = r, col = turned;
            if (rotation == 90) { row = height - 1 - turned; col = r; }
            if (rotation == 180) { row = height - 1 - r; col = width - 1 - turned; }
            if (rotation == 270) { row = turned; col = width - 1 - r; }
            if (plane == 0) return y.get(row * yRowStride + col) & 0xFF;
            int chroma = (row >> 1) * uvRowStride + (col >> 1) * uvPixelStride;
            return (plane == 1 ? u : v).get(chroma) & 0xFF;
        }

        void fill(ModelInput input, int rotation, boolean mirror, int[] crop, java.nio.Buffer dst) {
            input.fill(y, yRowStride, u, v, uvRowStride, uvPixelStride, width, height, YuvConverter.BT601_FULL,
                    rotation, mirror, crop[0], crop[1], crop[2], crop[3], dst);
        }
    }

    /** Source pixels and weights of destination pixel j, as the filters define them. */
    static double[][] taps(int filter, int s0, int sw, int dw, int j) {
        if (filter == ModelInput.NEAREST) return new double[][] {{s0 + (int) ((2L * j + 1) * sw / (2L * dw)), 1}};
        if (filter == ModelInput.AREA && sw >= dw) {
            double from = (double) j * sw / dw, to = (double) (j + 1) * sw / dw;
            int first = (int) Math.floor(from), last = (int) Math.ceil(to) - 1;
            double[][] out = new double[last - first + 1][];
            for (int k = first; k <= last; k++)
                out[k - first] = new double[] {s0 + k, (Math.min(to, k + 1) - Math.max(from, k)) / (to - from)};
            return out;
        }
        double x = (j + 0.5) * sw / dw - 0.5, x0 = Math.floor(x), f = x - x0;
        return new double[][] {{s0 + Math.max(0, Math.min(sw - 1, x0)), 1 - f},
                {s0 + Math.max(0, Math.min(sw - 1, x0 + 1)), f}};
    }

    /**
     * Whether the colour r << 16 | g << 8 | b at tensor pixel (i, j) is the
     * pad outside the placement, or inside it the colour of a floor or ceiling
     * of each filtered Y, U and V.
     */
    static boolean matches(Frame f, int filter, int rotation, boolean mirror, int[] place, int pad, int i, int j,
                           int rgb) {
        double[] real = filtered(f, filter, rotation, mirror, place, i, j);
        if (real == null) return rgb == (pad << 16 | pad << 8 | pad);
        for (int k = 0; k < 8; k++) {
            int[] yuv = new int[3];
            for (int p = 0; p < 3; p++)
                yuv[p] = (int) ((k >> p & 1) == 0 ? Math.floor(real[p] + 1e-9) : Math.ceil(real[p] - 1e-9));
            if (YuvReference.rgb(YuvConverter.BT601_FULL, yuv[0], yuv[1], yuv[2]) == rgb) return true;
        }
        return false;
    }

    /** The exact filtered Y, U and V of tensor pixel (i, j); null outside the placement. */
    static double[] filtered(Frame f, int filter, int rotation, boolean mirror, int[] place, int i, int j) {
        int dx = place[4], dy = place[5], dw = place[6], dh = place[7];
        if (i < dy || i >= dy + dh || j < dx || j >= dx + dw) return null;
        double[] real = new double[3];
        for (double[] row : taps(filter, place[1], place[3], dh, i - dy))
            for (double[] col : taps(filter, place[0], place[2], dw, j - dx))
                for (int p = 0; p < 3; p++)
                    real[p] += row[1] * col[1] * f.sample(p, (int) row[0], (int) col[0], rotation, mirror);
        return real;
    }

    /** Whether a GRAY element of BT601_FULL is the pad, or the floor or the ceiling of the filtered Y. */
    static boolean grayMatches(Frame f, int filter, int rotation, boolean mirror, int[] place, int pad, int i, int j,
                               int gray) {
        double[] real = filtered(f, filter, rotation, mirror, place, i, j);
        if (real == null) return gray == pad;
        return gray == (int) Math.floor(real[0] + 1e-9) || gray == (int) Math.ceil(real[0] - 1e-9);
    }

    static ByteBuffer nativeBytes(int capacity) {
        return ByteBuffer.allocateDirect(capacity).order(ByteOrder.nativeOrder());
    }

    /** A few fills against the rendering, through views that do not start at their buffer's first byte. */
    @Test
    void fillsMatchTheRendering() {
        Frame f = new Frame(13, 9, true, 5);
        int[][] cases = { // filter, fit, tensor width, height, rotation, mirror, crop x, y, w, h (0: whole)
            {ModelInput.BILINEAR, ModelInput.LETTERBOX, 7, 5, 90, 1, 0, 0, 0, 0},
            {ModelInput.AREA, ModelInput.CENTER_CROP, 3, 4, 0, 0, 1, 2, 11, 6},
            {ModelInput.NEAREST, ModelInput.STRETCH, 20, 3, 270, 0, 2, 1, 5, 9},
            {ModelInput.AREA, ModelInput.STRETCH, 30, 2, 180, 1, 0, 0, 0, 0},
        };
        float[] mean = {123.675f, 116.28f, 103.53f}, std = {58.395f, 57.12f, 57.375f};
        for (int[] c : cases) {
            int rotation = c[4];
            boolean mirror = c[5] != 0;
            int[] crop = c[8] == 0 ? new int[] {0, 0, f.uprightWidth(rotation), f.uprightHeight(rotation)}
                    : new int[] {c[6], c[7], c[8], c[9]};
            ModelInput bytes = new ModelInput.Builder(c[2], c[3]).order(YuvConverter.BGR).filter(c[0]).fit(c[1])
                    .pad(114).build();
            ModelInput floats = new ModelInput.Builder(c[2], c[3]).filter(c[0]).fit(c[1]).pad(114)
                    .type(ModelInput.FLOAT32).layout(ModelInput.NCHW).normalize(mean, std).build();
            int[] place = bytes.placement(f.uprightWidth(rotation), f.uprightHeight(rotation), crop[0], crop[1],
                    crop[2], crop[3]);
            int n = c[2] * c[3];
            // A slice 5 bytes in, and a float view 1 float into a native-order buffer.
            ByteBuffer parent = ByteBuffer.allocateDirect(5 + bytes.byteCount() + 5);
            for (int k = 0; k < parent.capacity(); k++) parent.put(k, (byte) 0xA5);
            ByteBuffer dst = YuvConverterTest.view(parent, 5, bytes.byteCount());
            f.fill(bytes, rotation, mirror, crop, dst);
            FloatBuffer wide = nativeBytes(4 + floats.byteCount()).asFloatBuffer();
            wide.position(1);
            FloatBuffer planes = wide.slice();
            f.fill(floats, rotation, mirror, crop, planes);
            // One channel: NHWC and NCHW the same bytes.
            ModelInput grays = new ModelInput.Builder(c[2], c[3]).order(YuvConverter.GRAY).filter(c[0]).fit(c[1])
                    .pad(114).type(ModelInput.FLOAT32).layout(ModelInput.NCHW).normalize(new float[] {127.5f},
                            new float[] {127.5f}).build();
            assertEquals(4 * n, grays.byteCount());
            FloatBuffer gray = nativeBytes(grays.byteCount()).asFloatBuffer();
            f.fill(grays, rotation, mirror, crop, gray);
            assertEquals((byte) 0xA5, parent.get(4));
            assertEquals((byte) 0xA5, parent.get(5 + bytes.byteCount()));
            for (int i = 0; i < c[3]; i++) {
                for (int j = 0; j < c[2]; j++) {
                    int at = (i * c[2] + j) * 3;
                    int b = dst.get(at) & 0xFF, g = dst.get(at + 1) & 0xFF, r = dst.get(at + 2) & 0xFF;
                    assertTrue(matches(f, c[0], rotation, mirror, place, 114, i, j, r << 16 | g << 8 | b),
                            "case " + java.util.Arrays.toString(c) + " pixel " + i + "," + j);
                    int[] rgb = {r, g, b};
                    for (int ch = 0; ch < 3; ch++)
                        assertEquals((float) ((rgb[ch] - (double) mean[ch]) / std[ch]), planes.get(ch * n + i * c[2] + j));
                    float element = gray.get(i * c[2] + j);
                    int level = Math.round(element * 127.5f + 127.5f);
                    assertEquals((float) ((level - 127.5) / 127.5), element);
                    assertTrue(grayMatches(f, c[0], rotation, mirror, place, 114, i, j, level),
                            "gray, case " + java.util.Arrays.toString(c) + " pixel " + i + "," + j);
                }
            }
        }
    }

    @Test
    void fillRefusesBadDestinationsAndWritesNothing() {
        Frame f = new Frame(4, 3, false, 9);
        ModelInput floats = new ModelInput.Builder(2, 2).type(ModelInput.FLOAT32).build();
        ModelInput bytes = new ModelInput.Builder(2, 2).build();
        int[] whole = {0, 0, 4, 3};
        ByteBuffer big = ByteBuffer.allocateDirect(48);  // big-endian, Java's default
        iae("dst is BIG_ENDIAN; FLOAT32 tensors are written in the native order, LITTLE_ENDIAN".replace(
                "BIG_ENDIAN", OTHER).replace("LITTLE_ENDIAN", NATIVE), () -> f.fill(floats, 0, false, whole,
                        NATIVE.equals("LITTLE_ENDIAN") ? big : big.order(ByteOrder.LITTLE_ENDIAN)));
        FloatBuffer otherView = ByteBuffer.allocateDirect(48)
                .order(NATIVE.equals("LITTLE_ENDIAN") ? ByteOrder.BIG_ENDIAN : ByteOrder.LITTLE_ENDIAN).asFloatBuffer();
        iae("dst is " + OTHER + "; FLOAT32 tensors are written in the native order, " + NATIVE,
                () -> f.fill(floats, 0, false, whole, otherView));
        iae("dst is read-only", () -> f.fill(bytes, 0, false, whole, ByteBuffer.allocateDirect(12).asReadOnlyBuffer()));
        iae("dst is read-only", () -> f.fill(floats, 0, false, whole, nativeBytes(48).asFloatBuffer().asReadOnlyBuffer()));
        iae("dst is not a direct ByteBuffer", () -> f.fill(bytes, 0, false, whole, ByteBuffer.allocate(12)));
        iae("dst is not a direct ByteBuffer", () -> f.fill(bytes, 0, false, whole, nativeBytes(48).asFloatBuffer()));
        iae("dst is not a direct ByteBuffer or FloatBuffer", () -> f.fill(floats, 0, false, whole, FloatBuffer.allocate(12)));
        iae("dst is not a direct ByteBuffer or FloatBuffer",
                () -> f.fill(floats, 0, false, whole, nativeBytes(48).asIntBuffer()));
        iae("dst holds 11 floats; a 2x2x3 FLOAT32 tensor needs 12",
                () -> f.fill(floats, 0, false, whole, nativeBytes(44).asFloatBuffer()));
        iae("dst holds 47 bytes; a 2x2x3 FLOAT32 tensor needs 48", () -> f.fill(floats, 0, false, whole, nativeBytes(47)));
        iae("crop 0,0 4x3 is not inside the 3x4 upright frame", () -> f.fill(bytes, 90, false, whole, nativeBytes(12)));
        expect(NullPointerException.class, "dst is null", () -> f.fill(bytes, 0, false, whole, null));
        expect(NullPointerException.class, "v is null", () -> bytes.fill(f.y, f.yRowStride, f.u, null, f.uvRowStride,
                f.uvPixelStride, 4, 3, YuvConverter.BT601_FULL, 0, false, nativeBytes(12)));
        iae("rotation is 45; it must be 0, 90, 180 or 270", () -> bytes.fill(f.y, f.yRowStride, f.u, f.v, f.uvRowStride,
                f.uvPixelStride, 4, 3, YuvConverter.BT601_FULL, 45, false, nativeBytes(12)));
        ByteBuffer untouched = nativeBytes(12);
        iae("y holds 17 bytes; a 4x3 frame needs 18", () -> bytes.fill(YuvConverterTest.view(f.y, 0, 17), f.yRowStride,
                f.u, f.v, f.uvRowStride, f.uvPixelStride, 4, 3, YuvConverter.BT601_FULL, 0, false, untouched));
        for (int k = 0; k < 12; k++) assertEquals(0, untouched.get(k));
    }

    /**
     * dst's position and limit are neither read nor moved: the tensor goes to
     * its first byteCount() bytes, also past a limit below them.
     */
    @Test
    void fillIgnoresThePositionAndLimitOfDst() {
        Frame f = new Frame(6, 4, true, 11);
        int[] whole = {0, 0, 6, 4};
        ModelInput bytes = new ModelInput.Builder(3, 2).build();
        ModelInput floats = new ModelInput.Builder(3, 2).type(ModelInput.FLOAT32).build();
        ByteBuffer expectedBytes = nativeBytes(bytes.byteCount()), expectedFloats = nativeBytes(floats.byteCount());
        f.fill(bytes, 0, false, whole, expectedBytes);
        f.fill(floats, 0, false, whole, expectedFloats);

        ByteBuffer moved = nativeBytes(bytes.byteCount() + 4);
        moved.position(5).limit(7);
        f.fill(bytes, 0, false, whole, moved);
        assertEquals(5, moved.position());
        assertEquals(7, moved.limit());
        moved.clear().limit(bytes.byteCount());
        assertEquals(expectedBytes, moved);
        FloatBuffer movedFloats = nativeBytes(floats.byteCount()).asFloatBuffer();
        movedFloats.position(6).limit(6);
        f.fill(floats, 0, false, whole, movedFloats);
        assertEquals(6, movedFloats.position());
        assertEquals(6, movedFloats.limit());
        movedFloats.clear();
        assertEquals(expectedFloats.asFloatBuffer(), movedFloats);
    }

    /** One ModelInput, filled from many threads at once, gives each the same tensor. */
    @Test
    void threadsShareOneModelInput() throws InterruptedException {
        Frame f = new Frame(10, 6, true, 3);
        ModelInput input = new ModelInput.Builder(5, 4).filter(ModelInput.AREA).type(ModelInput.FLOAT32).build();
        int[] whole = {0, 0, 6, 10};
        ByteBuffer expected = nativeBytes(input.byteCount());
        f.fill(input, 90, true, whole, expected);
        AtomicReference<Throwable> failure = new AtomicReference<>();
        Thread[] threads = new Thread[4];
        for (int t = 0; t < threads.length; t++) {
            threads[t] = new Thread(() -> {
                try {
                    for (int k = 0; k < 20; k++) {
                        ByteBuffer dst = nativeBytes(input.byteCount());
                        f.fill(input, 90, true, whole, dst);
                        if (!dst.equals(expected)) throw new AssertionError("a thread's tensor differs");
                    }
                } catch (Throwable e) {
                    failure.compareAndSet(null, e);
                }
            });
            threads[t].start();
        }
        for (Thread thread : threads) thread.join();
        if (failure.get() != null) throw new AssertionError(failure.get());
    }
}
