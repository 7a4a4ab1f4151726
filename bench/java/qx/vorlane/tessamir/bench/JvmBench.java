package qx.vorlane.tessamir.bench;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.IntBuffer;
import java.util.Locale;
import qx.vorlane.tessamir.LumivexDrawer;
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
 * <p>And YuvConverter.convert, NV21 in direct buffers to BGRA (the same
 * conversion, without arrays to copy), against its yardstick: the same entry
 * point called from C++ in a loop inside this JVM (libondavel_jvm_bench_native,
 * with the JVM's own JNIEnv and the same buffers), so the ratio is what the
 * Java call costs on top of the native one. The two run in alternating blocks,
 * nine rounds, and each figure is its median.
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
    static native double nativeLoop(ByteBuffer y, ByteBuffer u, ByteBuffer v, int width, int height, ByteBuffer dst,
                                    int calls);

    static void convertDirect(ByteBuffer y, ByteBuffer u, ByteBuffer v, int width, int height, ByteBuffer dst) {
        YuvConverter.convert(y, width, u, v, width, 2, width, height, YuvConverter.BT601_VIDEO, dst, 4 * width,
                YuvConverter.BGRA, 0, false);
    }

    /** {Java call, native loop} in ms per frame, medians of interleaved rounds. */
    static double[] directMillis(ByteBuffer y, ByteBuffer u, ByteBuffer v, int width, int height, ByteBuffer dst) {
        int calls = 0;
        for (long end = System.nanoTime() + 1_000_000_000L; System.nanoTime() < end; calls++) {
            convertDirect(y, u, v, width, height, dst);
        }
        nativeLoop(y, u, v, width, height, dst, calls);
        calls = Math.max(1, calls * 3 / 10);  // blocks of about 0.3 s
        double[] inJava = new double[9], natively = new double[9];
        for (int round = 0; round < inJava.length; round++) {
            long start = System.nanoTime();
            for (int i = 0; i < calls; i++) convertDirect(y, u, v, width, height, dst);
            inJava[round] = (System.nanoTime() - start) / 1e6 / calls;
            natively[round] = nativeLoop(y, u, v, width, height, dst, calls) / 1e6 / calls;
        }
        java.util.Arrays.sort(inJava);
        java.util.Arrays.sort(natively);
        return new double[] {inJava[inJava.length / 2], natively[natively.length / 2]};
    }

    interface Conversion {
        void run();
    }

    static double millisPerFrame(Conversion conversion) {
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
        java.util.Arrays.sort(rounds);
        return rounds[rounds.length / 2];
    }

    public static void main(String[] args) {
        int width = 1920, height = 1080;
        byte[] frame = SampleScene.nv21(width, height);
        int[] library = new int[width * height], plain = new int[width * height];
        double lib = millisPerFrame(() -> LumivexDrawer.decodeYUV420SP(library, frame, width, height, 2));
        double copying = millisPerFrame(() -> LumivexDrawer.decodeYUV420SP(library, frame, 0, height, 2));
        double plainMs = millisPerFrame(() -> plainJava(plain, frame, width, height));
        if (!java.util.Arrays.equals(library, plain)) throw new AssertionError("plain Java loop disagrees");

        ByteBuffer y = ByteBuffer.allocateDirect(frame.length).put(frame);
        ByteBuffer v = y.duplicate().position(width * height).slice();
        ByteBuffer u = y.duplicate().position(width * height + 1).slice();
        ByteBuffer dst = ByteBuffer.allocateDirect(4 * width * height);
        convertDirect(y, u, v, width, height, dst);  // loads libondavel.so before the helper needs it
        System.loadLibrary("ondavel_jvm_bench_native");
        double[] direct = directMillis(y, u, v, width, height, dst);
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
}
