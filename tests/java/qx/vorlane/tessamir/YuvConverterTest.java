package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.Random;
import org.junit.jupiter.api.Test;
import qx.vorlane.tessamir.YuvReference.Planes;

class YuvConverterTest {
    static final int[] MATRICES = {YuvConverter.BT601_VIDEO, YuvConverter.BT601_FULL, YuvConverter.BT709_VIDEO,
        YuvConverter.BT709_FULL, YuvConverter.BT2020_VIDEO, YuvConverter.BT2020_FULL};
    static final int[] LAYOUTS = {YuvConverter.BGRA, YuvConverter.RGBA, YuvConverter.RGB, YuvConverter.BGR,
        YuvConverter.GRAY};
    static final int[] ROTATIONS = {0, 90, 180, 270};

    static int half(int n) {
        return (n + 1) / 2;
    }

    static ByteBuffer randomDirect(int capacity, Random random) {
        ByteBuffer buffer = ByteBuffer.allocateDirect(capacity);
        for (int i = 0; i < capacity; i++) buffer.put(i, (byte) random.nextInt(256));
        return buffer;
    }

    /** Bytes offset .. offset + length - 1 of parent as a buffer of their own. */
    static ByteBuffer view(ByteBuffer parent, int offset, int length) {
        ByteBuffer window = parent.duplicate();
        window.limit(offset + length);
        window.position(offset);
        return window.slice();
    }

    static byte[] contents(ByteBuffer buffer) {
        byte[] bytes = new byte[buffer.capacity()];
        YuvReference.whole(buffer).get(bytes);
        return bytes;
    }

    /** Chroma bytes a plane needs: its last row is not padded. */
    static int chromaBytes(int width, int height, int rowStride, int pixelStride) {
        return (half(height) - 1) * rowStride + (half(width) - 1) * pixelStride + 1;
    }

    /** The ways camera APIs hand over the planes; every buffer is exactly as large as the frame needs. */
    enum Arrangement {
        I420 {
            Planes make(int width, int height, Random random) {
                int cw = half(width), chroma = cw * half(height);
                return new Planes(randomDirect(width * height, random), width,
                        randomDirect(chroma, random), randomDirect(chroma, random), cw, 1);
            }
        },
        PADDED_I420 {
            Planes make(int width, int height, Random random) {
                int yStride = width + 3, uvStride = half(width) + 5, chroma = chromaBytes(width, height, uvStride, 1);
                return new Planes(randomDirect((height - 1) * yStride + width, random), yStride,
                        randomDirect(chroma, random), randomDirect(chroma, random), uvStride, 1);
            }
        },
        NV12 {  // U first; V is the same buffer one byte on
            Planes make(int width, int height, Random random) {
                int uvStride = 2 * half(width) + 1, chroma = chromaBytes(width, height, uvStride, 2);
                ByteBuffer uv = randomDirect(chroma + 1, random);
                return new Planes(randomDirect(width * height, random), width, uv, view(uv, 1, chroma), uvStride, 2);
            }
        },
        NV21 {  // V first
            Planes make(int width, int height, Random random) {
                int uvStride = 2 * half(width), chroma = chromaBytes(width, height, uvStride, 2);
                ByteBuffer vu = randomDirect(chroma + 1, random);
                return new Planes(randomDirect(width * height, random), width, view(vu, 1, chroma), vu, uvStride, 2);
            }
        },
        SEPARATE_STRIDE_2 {  // U and V each every other byte of buffers of their own
            Planes make(int width, int height, Random random) {
                int uvStride = 2 * half(width) + 2, chroma = chromaBytes(width, height, uvStride, 2);
                return new Planes(randomDirect(width * height, random), width,
                        randomDirect(chroma, random), randomDirect(chroma, random), uvStride, 2);
            }
        },
        SLICES_OF_ONE_BUFFER {  // a whole NV21 image inside a larger buffer, positions and limits moved
            Planes make(int width, int height, Random random) {
                int yStride = width + 1, yBytes = (height - 1) * yStride + width;
                int uvStride = 2 * half(width), chroma = chromaBytes(width, height, uvStride, 2);
                ByteBuffer image = randomDirect(3 + yBytes + 2 + chroma + 1 + 4, random);
                ByteBuffer y = view(image, 3, yBytes), v = view(image, 3 + yBytes + 2, chroma);
                ByteBuffer u = view(image, 3 + yBytes + 3, chroma);
                for (ByteBuffer plane : new ByteBuffer[] {y, u, v}) {
                    plane.limit(plane.capacity() / 2);
                    plane.position(plane.limit());
                }
                return new Planes(y, yStride, u, v, uvStride, 2);
            }
        },
        READ_ONLY {  // sources need not be writable
            Planes make(int width, int height, Random random) {
                Planes p = PADDED_I420.make(width, height, random);
                return new Planes(p.y.asReadOnlyBuffer(), p.yRowStride, p.u.asReadOnlyBuffer(),
                        p.v.asReadOnlyBuffer(), p.uvRowStride, 1);
            }
        };

        abstract Planes make(int width, int height, Random random);
    }

    /** A destination: a view at offset into a larger buffer of random bytes, rows padding bytes apart. */
    static final class Target {
        final ByteBuffer whole, dst;
        final int offset, rowStride;

        Target(int width, int height, int layout, int rotation, int padding, int offset, Random random) {
            int outWidth = YuvReference.across(rotation) ? height : width;
            int outHeight = YuvReference.across(rotation) ? width : height;
            int row = outWidth * YuvReference.bytesPerPixel(layout);
            this.rowStride = row + padding;
            this.offset = offset;
            int needed = (outHeight - 1) * rowStride + row;
            whole = randomDirect(offset + needed + 5, random);
            dst = view(whole, offset, needed);
            dst.position(needed / 2);  // ignored: index 0 is the first pixel
        }
    }

    /** Converts one frame and checks every byte of the destination's buffer against the reference. */
    static void check(Arrangement arrangement, int width, int height, int matrix, int layout, int rotation,
                      boolean mirror, int padding, int offset, long seed) {
        Random random = new Random(seed);
        Planes p = arrangement.make(width, height, random);
        Target t = new Target(width, height, layout, rotation, padding, offset, random);
        byte[] expected = contents(t.whole);
        YuvReference.render(p, width, height, matrix, expected, t.offset, t.rowStride, layout, rotation, mirror);
        YuvConverter.convert(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.uvPixelStride, width, height, matrix,
                t.dst, t.rowStride, layout, rotation, mirror);
        assertArrayEquals(expected, contents(t.whole), () -> arrangement + " " + width + "x" + height + " matrix "
                + matrix + " layout " + layout + " rotation " + rotation + (mirror ? " mirrored" : "")
                + " padding " + padding + " offset " + offset);
    }

    /** 1x1 frames: values worked out by hand, including where truncating and rounding differ. */
    @Test
    void knownPixelsInEveryMatrixAndLayout() {
        int[][] cases = {  // matrix, Y, U, V, R, G, B, and the grey of (Y, 128, 128)
            {YuvConverter.BT601_VIDEO, 100, 50, 200, 212, 69, 0, 97},
            {YuvConverter.BT601_VIDEO, 235, 128, 128, 254, 254, 254, 254},
            {YuvConverter.BT601_VIDEO, 10, 255, 0, 0, 54, 255, 0},
            {YuvConverter.BT601_FULL, 100, 50, 200, 201, 75, 0, 100},
            {YuvConverter.BT601_FULL, 235, 128, 128, 235, 235, 235, 235},
            {YuvConverter.BT601_FULL, 10, 255, 0, 0, 58, 235, 10},
            {YuvConverter.BT709_VIDEO, 100, 50, 200, 227, 76, 0, 98},
            {YuvConverter.BT709_VIDEO, 235, 128, 128, 255, 255, 255, 255},
            {YuvConverter.BT709_VIDEO, 10, 255, 0, 0, 41, 255, 0},
            {YuvConverter.BT709_FULL, 100, 50, 200, 213, 81, 0, 100},
            {YuvConverter.BT709_FULL, 10, 255, 0, 0, 46, 246, 10},
            {YuvConverter.BT2020_VIDEO, 100, 50, 200, 219, 66, 0, 98},
            {YuvConverter.BT2020_VIDEO, 235, 128, 128, 255, 255, 255, 255},
            {YuvConverter.BT2020_VIDEO, 10, 255, 0, 0, 59, 255, 0},
            {YuvConverter.BT2020_FULL, 100, 50, 200, 206, 72, 0, 100},
            {YuvConverter.BT2020_FULL, 10, 255, 0, 0, 62, 249, 10},
        };
        for (int[] c : cases) {
            byte r = (byte) c[4], g = (byte) c[5], b = (byte) c[6], a = (byte) 255, untouched = 0x5A;
            byte[][] expected = {{b, g, r, a, untouched}, {r, g, b, a, untouched}, {r, g, b, untouched},
                                 {b, g, r, untouched}, {(byte) c[7], untouched}};
            for (int layout : LAYOUTS) {
                ByteBuffer dst = ByteBuffer.allocateDirect(expected[layout].length);
                dst.put(dst.capacity() - 1, untouched);
                YuvConverter.convert(single(c[1]), 1, single(c[2]), single(c[3]), 1, 1, 1, 1, c[0],
                        dst, 4, layout, 0, false);
                assertArrayEquals(expected[layout], contents(dst), Arrays.toString(c) + " layout " + layout);
            }
        }
    }

    static ByteBuffer single(int value) {
        ByteBuffer b = ByteBuffer.allocateDirect(1);
        b.put(0, (byte) value);
        return b;
    }

    /**
     * A 3x2 grey frame (full range, so each byte is its Y) turned and mirrored
     * as testing/turns.tsv draws it, in RGB and in GRAY (whose one byte is
     * the Y): pixel n (1 to 6, row by row) has Y 10 n.
     */
    @Test
    void rotationsAndMirrorPlacePixelsAsDrawn() throws Exception {
        ByteBuffer y = ByteBuffer.allocateDirect(6), uv = ByteBuffer.allocateDirect(2);
        for (int i = 0; i < 6; i++) y.put(i, (byte) (10 * (i + 1)));
        uv.put(0, (byte) 128).put(1, (byte) 128);
        int cases = 0;
        for (TestTable.Row row : TestTable.rows("turns.tsv")) {
            String where = row.where("turns.tsv");
            assertEquals(3, row.fields.length, where);
            int rotation = Integer.parseInt(row.fields[0]);
            boolean mirror = row.fields[1].equals("1");
            String[] rows = row.fields[2].split("\\|");
            for (int layout : new int[] {YuvConverter.RGB, YuvConverter.GRAY}) {
                int bpp = YuvReference.bytesPerPixel(layout);
                int width = rows[0].split(" ").length, stride = bpp * width;
                byte[] expected = new byte[stride * rows.length];
                for (int r = 0; r < rows.length; r++) {
                    String[] numbers = rows[r].split(" ");
                    assertEquals(width, numbers.length, where);
                    for (int col = 0; col < width; col++)
                        Arrays.fill(expected, r * stride + bpp * col, r * stride + bpp * col + bpp,
                                (byte) (10 * Integer.parseInt(numbers[col])));
                }
                ByteBuffer dst = ByteBuffer.allocateDirect(expected.length);
                YuvConverter.convert(y, 3, uv, uv, 2, 1, 3, 2, YuvConverter.BT601_FULL, dst, stride, layout,
                        rotation, mirror);
                assertArrayEquals(expected, contents(dst), where + " layout " + layout);
            }
            cases++;
        }
        assertEquals(8, cases);
    }

    /**
     * Upright frames, where the vector kernels run: two blocks of 64 columns
     * and a tail, odd height; destinations padded or not, at aligned and
     * unaligned addresses.
     */
    @Test
    void everyMatrixLayoutAndArrangementMatchesTheReference() {
        int n = 0;
        for (Arrangement arrangement : Arrangement.values())
            for (int matrix : MATRICES)
                for (int layout : LAYOUTS) {
                    check(arrangement, 135, 3, matrix, layout, 0, false, n % 3 == 0 ? 0 : 7, n % 4 == 1 ? 1 : 0, n);
                    n++;
                }
    }

    /** Every rotation and mirror on every arrangement, odd and even sizes down to one pixel. */
    @Test
    void everyRotationAndMirrorMatchesTheReference() {
        int[][] sizes = {{1, 1}, {1, 4}, {3, 1}, {2, 2}, {3, 5}, {6, 4}, {17, 10}};
        int n = 0;
        for (Arrangement arrangement : Arrangement.values())
            for (int[] size : sizes)
                for (int rotation : ROTATIONS)
                    for (boolean mirror : new boolean[] {false, true}) {
                        check(arrangement, size[0], size[1], MATRICES[n % MATRICES.length], LAYOUTS[n / MATRICES.length % LAYOUTS.length], rotation, mirror,
                                n % 2 == 0 ? 0 : 5, n % 5 == 0 ? 3 : 0, 1000 + n);
                        n++;
                    }
    }

    /** BT601_VIDEO is LumivexDrawer's arithmetic: the same bytes from an NV21 frame of even width. */
    @Test
    void matchesLumivexDrawerOnNv21() {
        int[][] sizes = {{2, 1}, {2, 2}, {6, 5}, {34, 17}, {96, 64}};
        for (int[] size : sizes) {
            int width = size[0], height = size[1];
            byte[] nv21 = LumivexDrawerTest.frame(width, height, 7L * width + height);
            ByteBuffer frame = ByteBuffer.allocateDirect(nv21.length);
            frame.put(nv21);
            int chroma = width * height, chromaBytes = nv21.length - chroma;
            ByteBuffer v = view(frame, chroma, chromaBytes), u = view(frame, chroma + 1, chromaBytes - 1);
            for (int type : new int[] {LumivexDrawer.TYPE_ARGB, LumivexDrawer.TYPE_RGB24}) {
                boolean argb = type == LumivexDrawer.TYPE_ARGB;
                int[] ints = new int[Nv21Reference.outputInts(width, height, type)];
                LumivexDrawer.decodeYUV420SP(ints, nv21, width, height, type);
                byte[] expected = new byte[(argb ? 4 : 3) * width * height];
                for (int i = 0; i < expected.length; i++) expected[i] = (byte) (ints[i / 4] >>> (8 * (i % 4)));

                ByteBuffer dst = ByteBuffer.allocateDirect(expected.length);
                YuvConverter.convert(frame, width, u, v, width, 2, width, height, YuvConverter.BT601_VIDEO, dst,
                        argb ? 4 * width : 3 * width, argb ? YuvConverter.BGRA : YuvConverter.BGR, 0, false);
                assertArrayEquals(expected, contents(dst), width + "x" + height + " type " + type);
            }
        }
    }
}
