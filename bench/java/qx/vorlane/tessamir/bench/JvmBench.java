package qx.vorlane.tessamir.bench;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.IntBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.Locale;
import java.util.function.IntToDoubleFunction;
import qx.vorlane.tessamir.LumivexDrawer;
import qx.vorlane.tessamir.ModelInput;
import qx.vorlane.tessamir.YuvConverter;
import qx.vorlane.tessamir.tools.SampleScene;

/**
 * Milliseconds per 1920 x 1080 ARGB frame on this JVM, after warm-up: the
 * library's decodeYUV420SP against the same formula written as a plain Java
 * loop, which is what an app would write without the library, and how much
 * of the library's time is the VM copying the arrays: HotSpot's
 * Get&lt;Type&gt;ArrayElements copies a whole array out and the mode-0 release
 * copies it back, so a call with width 0, which converts nothing but still
 * pins and releases both arrays, is exactly that copying. Each figure is the
 * median of five rounds.
 *
 * <p>And calls on direct buffers against their yardstick: the same entry
 * point called from C++ in a loop inside this JVM (libondavel_jvm_bench_native,
 * with the JVM's own JNIEnv and the same buffers), so the ratio is what the
 * Java call costs on top of the native one ({@link #javaAgainstNative}).
 * Without arguments, YuvConverter.convert, NV21 to BGRA (the same conversion
 * as above, without arrays to copy); with {@code model FRAME.nv21 WIDTH HEIGHT},
 * ModelInput.fill of each of the bench's ModelInput jobs (bench/model_chains.h,
 * which the helper library hands over) on that NV21 frame.
 */
public final class JvmBench {
    private JvmBench() {}

    static void plainJava(int[] out, byte[] frame, int width, int height) {
        int chroma = width * height;
        for (int row = 0, i = 0; row < height; row++) {
            int chromaRow = chroma + (row >> 1) * width;
            for (int col = 0; col < width; col++, i++) {
                int y = (frame[i] & 0xFF) - 16;
                if (y < 0) y = 0;
                int v = (frame[chromaRow + (col & ~1)] & 0xFF) - 128;
                int u = (frame[chromaRow + (col & ~1) + 1] & 0xFF) - 128;
                int luma = 1192 * y;
                int r = luma + 1634 * v, g = luma - 833 * v - 400 * u, b = luma + 2066 * u;
                r = r < 0 ? 0 : r > 262143 ? 262143 : r;
                g = g < 0 ? 0 : g > 262143 ? 262143 : g;
                b = b < 0 ? 0 : b > 262143 ? 262143 : b;
                out[i] = 0xFF000000 | (r << 6 & 0xFF0000) | (g >> 2 & 0xFF00) | b >> 10;
            }
        }
    }

    /** Nanoseconds for {@code calls} conversions (BT601_VIDEO, BGRA) made natively. */
    static native double convertLoop(ByteBuffer y, ByteBuffer u, ByteBuffer v, int width, int height, ByteBuffer dst,
                                     int calls);

    /** Nanoseconds for {@code calls} fills of ModelInput job {@code job}, the whole upright frame, made natively. */
    static native double fillLoop(int job, ByteBuffer y, ByteBuffer u, ByteBuffer v, int width, int height,
                                  ByteBuffer dst, float[] elements, int calls);

    /**
     * ModelInput job {@code job}: {width, height, order, type, layout, filter, fit, pad, matrix, rotation}; null
     * past the last.
     */
    static native int[] modelJob(int job);

    static native String modelJobKey(int job);

    /** The FLOAT32 jobs' {mean R, G, B, std R, G, B}. */
    static native float[] modelMeanStd();

    static void convertDirect(ByteBuffer y, ByteBuffer u, ByteBuffer v, int width, int height, ByteBuffer dst) {
        YuvConverter.convert(y, width, u, v, width, 2, width, height, YuvConverter.BT601_VIDEO, dst, 4 * width,
                YuvConverter.BGRA, 0, false);
    }

    static final int ROUNDS = 21;

    /**
     * {Java call, native loop} in ms per call: blocks of about 0.1 s of each
     * in turn, which of the two goes first alternating, {@link #ROUNDS}
     * rounds, and each figure the median.
     *
     * @param nativeLoop nanoseconds for n calls of the same entry point made natively
     */
    static double[] javaAgainstNative(Runnable fromJava, IntToDoubleFunction nativeLoop) {
        int calls = 0;
        for (long end = System.nanoTime() + 1_000_000_000L; System.nanoTime() < end; calls++) fromJava.run();
        nativeLoop.applyAsDouble(calls);
        calls = Math.max(1, calls / 10);
        double[] inJava = new double[ROUNDS], natively = new double[ROUNDS];
        for (int round = 0; round < ROUNDS; round++) {
            if (round % 2 == 1) natively[round] = nativeLoop.applyAsDouble(calls) / 1e6 / calls;
            long start = System.nanoTime();
            for (int i = 0; i < calls; i++) fromJava.run();
            inJava[round] = (System.nanoTime() - start) / 1e6 / calls;
            if (round % 2 == 0) natively[round] = nativeLoop.applyAsDouble(calls) / 1e6 / calls;
        }
        Arrays.sort(inJava);
        Arrays.sort(natively);
        return new double[] {inJava[ROUNDS / 2], natively[ROUNDS / 2]};
    }

    static double millisPerFrame(Runnable conversion) {
        for (long end = System.nanoTime() + 1_000_000_000L; System.nanoTime() < end; ) conversion.run();  // warm-up
        double[] rounds = new double[5];
        for (int round = 0; round < rounds.length; round++) {
            int frames = 0;
            long start = System.nanoTime(), elapsed;
            do {
                conversion.run();
                frames++;
                elapsed = System.nanoTime() - start;
            } while (elapsed < 600_000_000L);
            rounds[round] = elapsed / 1e6 / frames;
        }
        Arrays.sort(rounds);
        return rounds[rounds.length / 2];
    }

    public static void main(String[] args) throws IOException {
        if (args.length == 4 && args[0].equals("model")) {
            modelInputTable(Paths.get(args[1]), Integer.parseInt(args[2]), Integer.parseInt(args[3]));
        } else if (args.length == 0) {
            convertTable();
        } else {
            System.err.println("usage: JvmBench [model FRAME.nv21 WIDTH HEIGHT]");
            System.exit(2);
        }
    }

    static void convertTable() {
        int width = 1920, height = 1080;
        byte[] frame = SampleScene.nv21(width, height);
        int[] library = new int[width * height], plain = new int[width * height];
        double lib = millisPerFrame(() -> LumivexDrawer.decodeYUV420SP(library, frame, width, height, 2));
        double copying = millisPerFrame(() -> LumivexDrawer.decodeYUV420SP(library, frame, 0, height, 2));
        double plainMs = millisPerFrame(() -> plainJava(plain, frame, width, height));
        if (!Arrays.equals(library, plain)) throw new AssertionError("plain Java loop disagrees");

        ByteBuffer y = ByteBuffer.allocateDirect(frame.length).put(frame);
        ByteBuffer v = nv21Chroma(y, width, height, 0), u = nv21Chroma(y, width, height, 1);
        ByteBuffer dst = ByteBuffer.allocateDirect(4 * width * height);
        convertDirect(y, u, v, width, height, dst);  // loads libondavel.so before the helper needs it
        System.loadLibrary("ondavel_jvm_bench_native");
        double[] direct = javaAgainstNative(() -> convertDirect(y, u, v, width, height, dst),
                calls -> convertLoop(y, u, v, width, height, dst, calls));
        IntBuffer pixels = dst.order(ByteOrder.LITTLE_ENDIAN).asIntBuffer();
        for (int i = 0; i < library.length; i++) {
            if (pixels.get(i) != library[i]) throw new AssertionError("YuvConverter disagrees at pixel " + i);
        }

        String vm = System.getProperty("java.vm.name") + " " + System.getProperty("java.version");
        System.out.printf(Locale.ROOT, "%-44s %10s %12s%n", vm, "ms/frame", "vs library");
        System.out.printf(Locale.ROOT, "%-44s %10.2f %12s%n", "decodeYUV420SP", lib, "1.00x");
        System.out.printf(Locale.ROOT, "%-44s %10.2f %11.0f%%%n", "  of which the VM copying (width 0)", copying,
                100 * copying / lib);
        System.out.printf(Locale.ROOT, "%-44s %10.2f %11.2fx%n", "plain Java loop", plainMs, plainMs / lib);
        System.out.printf(Locale.ROOT, "%-44s %10.2f %11.2fx%n", "YuvConverter.convert, direct buffers to BGRA",
                direct[0], direct[0] / lib);
        System.out.printf(Locale.ROOT, "%-44s %10.2f %11.2fx%n", "  yardstick: the entry point in a C++ loop",
                direct[1], direct[1] / lib);
        double ratio = direct[0] / direct[1];
        System.out.printf(Locale.ROOT, "%-44s %10.2fx %s%n", "  Java call / native loop (target <= 1.15x)", ratio,
                ratio <= 1.15 ? "met" : "NOT MET");
    }

    /** NV21's V (offset 0) or U (offset 1) as a view of the frame, as Android's Image hands them over. */
    static ByteBuffer nv21Chroma(ByteBuffer frame, int width, int height, int offset) {
        return frame.duplicate().position(width * height + offset).slice();
    }

    /** Each FLOAT32 element as ModelInput defines it: the float nearest to (v - mean[c]) / std[c] in double. */
    static float[] elements(float[] meanStd) {
        float[] out = new float[3 * 256];
        for (int c = 0; c < 3; c++)
            for (int v = 0; v < 256; v++) out[c * 256 + v] = (float) ((v - (double) meanStd[c]) / meanStd[3 + c]);
        return out;
    }

    static byte[] contents(ByteBuffer b) {
        byte[] out = new byte[b.capacity()];
        b.duplicate().clear().get(out);
        return out;
    }

    /** ModelInput.fill of each bench job on the NV21 frame, against fillTensor in the native loop. */
    static void modelInputTable(Path framePath, int width, int height) throws IOException {
        byte[] frame = Files.readAllBytes(framePath);
        if (frame.length != width * height * 3 / 2)
            throw new IllegalArgumentException(framePath + " holds " + frame.length + " bytes, not a " + width + "x"
                    + height + " NV21 frame");
        ByteBuffer y = ByteBuffer.allocateDirect(frame.length).put(frame);
        ByteBuffer v = nv21Chroma(y, width, height, 0), u = nv21Chroma(y, width, height, 1);
        new ModelInput.Builder(1, 1).build();  // loads libondavel.so before the helper needs it
        System.loadLibrary("ondavel_jvm_bench_native");
        float[] meanStd = modelMeanStd();

        String vm = System.getProperty("java.vm.name") + " " + System.getProperty("java.version");
        System.out.printf(Locale.ROOT, "%-34s %10s %15s %14s  %s%n", vm, "Java ms", "native loop ms", "Java / native",
                "target");
        for (int k = 0; modelJob(k) != null; k++) modelInputRow(k, y, u, v, width, height, meanStd);
    }

    /** One row of the table: job {@code k} from Java against the native loop, after checking both fill alike. */
    static void modelInputRow(int k, ByteBuffer y, ByteBuffer u, ByteBuffer v, int width, int height, float[] meanStd) {
        int[] job = modelJob(k);
        int type = job[3], matrix = job[8], rotation = job[9];
        ModelInput.Builder builder = new ModelInput.Builder(job[0], job[1]).order(job[2]).type(type).layout(job[4])
                .filter(job[5]).fit(job[6]).pad(job[7]);
        if (type == ModelInput.FLOAT32)
            builder.normalize(Arrays.copyOfRange(meanStd, 0, 3), Arrays.copyOfRange(meanStd, 3, 6));
        float[] elements = type == ModelInput.FLOAT32 ? elements(meanStd) : null;
        ModelInput input = builder.build();
        ByteBuffer dst = ByteBuffer.allocateDirect(input.byteCount()).order(ByteOrder.nativeOrder());
        Runnable fromJava = () -> input.fill(y, width, u, v, width, 2, width, height, matrix, rotation, false, dst);
        IntToDoubleFunction nativeLoop = calls -> fillLoop(k, y, u, v, width, height, dst, elements, calls);

        // Both sides make the same tensor, or they are not the same call:
        // the native loop starts from every byte of the Java call's flipped.
        fromJava.run();
        byte[] java = contents(dst), flipped = java.clone();
        for (int i = 0; i < flipped.length; i++) flipped[i] = (byte) ~flipped[i];
        dst.duplicate().clear().put(flipped);
        nativeLoop.applyAsDouble(1);
        if (!Arrays.equals(java, contents(dst)))
            throw new AssertionError(modelJobKey(k) + ": the native loop fills another tensor than ModelInput.fill");

        double[] ms = javaAgainstNative(fromJava, nativeLoop);
        double ratio = ms[0] / ms[1];
        System.out.printf(Locale.ROOT, "%-34s %10.3f %15.3f %13.2fx  <= 1.1x %s%n", modelJobKey(k), ms[0], ms[1],
                ratio, ratio <= 1.1 ? "met" : "NOT met");
        System.out.flush();
    }
}
