package qx.vorlane.tessamir.tools;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.stream.Stream;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import qx.vorlane.tessamir.LumivexDrawer;

class Nv21ToPngTest {
    @TempDir Path dir;

    static final class Result {
        final int code;
        final String out, err;

        Result(int code, String out, String err) {
            this.code = code;
            this.out = out;
            this.err = err;
        }
    }

    static Result run(String... args) {
        ByteArrayOutputStream out = new ByteArrayOutputStream(), err = new ByteArrayOutputStream();
        int code = Nv21ToPng.run(args, new PrintStream(out, true), new PrintStream(err, true));
        return new Result(code, new String(out.toByteArray(), StandardCharsets.UTF_8),
                new String(err.toByteArray(), StandardCharsets.UTF_8));
    }

    static int[] pngPixels(Path png) throws IOException {
        BufferedImage image = ImageIO.read(png.toFile());
        return image.getRGB(0, 0, image.getWidth(), image.getHeight(), null, 0, image.getWidth());
    }

    static int[] libraryPixels(byte[] frame, int width, int height) {
        int[] argb = new int[width * height];
        LumivexDrawer.decodeYUV420SP(argb, frame, width, height, LumivexDrawer.TYPE_ARGB);
        return argb;  // opaque, as ImageIO reads an RGB PNG back
    }

    @Test
    void pngHoldsTheLibrarysPixelsInBothFormats() throws IOException {
        for (int[] size : new int[][] {{64, 48}, {33, 17}}) {
            int width = size[0], height = size[1];
            Path nv21 = dir.resolve("scene.nv21"), argbPng = dir.resolve("argb.png"), rgb24Png = dir.resolve("rgb24.png");
            Result scene = run("--size", width + "x" + height, "--save-nv21", nv21.toString(), argbPng.toString());
            assertEquals(0, scene.code, scene.err);
            assertTrue(scene.out.startsWith("wrote " + argbPng + ": " + width + "x" + height), scene.out);
            Result file = run("--rgb24", nv21.toString(), "" + width, "" + height, rgb24Png.toString());
            assertEquals(0, file.code, file.err);

            int[] expected = libraryPixels(Files.readAllBytes(nv21), width, height);
            assertArrayEquals(expected, pngPixels(argbPng), "ARGB " + width + "x" + height);
            assertArrayEquals(expected, pngPixels(rgb24Png), "24-bit " + width + "x" + height);
        }
    }

    @Test
    void badInputExitsTwoWithOneLineAndWritesNothing() throws IOException {
        Path frame = dir.resolve("frame.nv21");
        Files.write(frame, new byte[6 * 4 * 3 / 2 - 1]);
        Path out = dir.resolve("out.png");
        String missing = dir.resolve("missing.nv21").toString();
        String[][] cases = {
            {"no such file: " + missing, missing, "6", "4", out.toString()},
            {frame + " holds 35 bytes; a 6x4 NV21 frame is 36 bytes", frame.toString(), "6", "4", out.toString()},
            {"WIDTH must be a whole number from 1 to 32768, got 'six'", frame.toString(), "six", "4", out.toString()},
            {"HEIGHT must be a whole number from 1 to 32768, got '0'", frame.toString(), "6", "0", out.toString()},
            {"height must be a whole number from 1 to 32768, got '-3'", "--size", "8x-3", out.toString()},
            {"cannot write PNG " + dir.resolve("no/such/dir/out.png"), "--size", "8x8",
                dir.resolve("no/such/dir/out.png").toString()},
            {"unknown option --fast", "--fast"},
            {Nv21ToPng.USAGE, "a", "b"},
        };
        for (String[] c : cases) {
            String[] args = java.util.Arrays.copyOfRange(c, 1, c.length);
            Result result = run(args);
            assertEquals(2, result.code, c[0]);
            assertTrue(result.err.startsWith("Nv21ToPng: " + c[0]), result.err);
            assertTrue(!result.err.contains("\tat "), "no stack trace: " + result.err);
            assertEquals("", result.out);
        }
        try (Stream<Path> left = Files.list(dir)) {
            assertArrayEquals(new Object[] {frame}, left.toArray(), "only the input remains");
        }
    }

    @Test
    void commandExitsTwoOnBadInput() throws Exception {
        String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
        Process process = new ProcessBuilder(java, "-cp", System.getProperty("ondavel.classpath"),
                "-Djava.library.path=" + System.getProperty("java.library.path"),
                "qx.vorlane.tessamir.tools.Nv21ToPng", dir.resolve("missing.nv21").toString(), "4", "4")
                .redirectErrorStream(true).start();
        String output = new String(readAll(process), StandardCharsets.UTF_8);
        assertEquals(2, process.waitFor());
        assertEquals("Nv21ToPng: no such file: " + dir.resolve("missing.nv21") + "\n", output);
    }

    private static byte[] readAll(Process process) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        byte[] buffer = new byte[4096];
        for (int n; (n = process.getInputStream().read(buffer)) > 0; ) bytes.write(buffer, 0, n);
        return bytes.toByteArray();
    }
}
