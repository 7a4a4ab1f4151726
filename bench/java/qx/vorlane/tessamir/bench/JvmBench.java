package qx.vorlane.tessamir.bench;

import java.util.Locale;
import qx.vorlane.tessamir.LumivexDrawer;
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
        String vm = System.getProperty("java.vm.name") + " " + System.getProperty("java.version");
        System.out.printf(Locale.ROOT, "%-44s %10s %12s%n", vm, "ms/frame", "vs library");
        System.out.printf(Locale.ROOT, "%-44s %10.2f %12s%n", "decodeYUV420SP", lib, "1.00x");
        System.out.printf(Locale.ROOT, "%-44s %10.2f %11.0f%%%n", "  of which the VM copying (width 0)", copying,
                100 * copying / lib);
        System.out.printf(Locale.ROOT, "%-44s %10.2f %11.2fx%n", "plain Java loop", plainMs, plainMs / lib);
    }
}
