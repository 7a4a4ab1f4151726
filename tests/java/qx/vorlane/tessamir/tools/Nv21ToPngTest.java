package qx.vorlane.tessamir.tools;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashSet;
import java.util.List;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import qx.vorlane.tessamir.LumivexDrawer;
import qx.vorlane.tessamir.ModelInput;
import qx.vorlane.tessamir.YuvConverter;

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
            String replacing = width == 64 ? "" : Nv21ToPng.REPLACED;  // the second size writes over the first
            assertTrue(scene.out.startsWith("wrote " + argbPng + replacing + ": " + width + "x" + height), scene.out);
            Result file = run("--rgb24", nv21.toString(), "" + width, "" + height, rgb24Png.toString());
            assertEquals(0, file.code, file.err);

            int[] expected = libraryPixels(Files.readAllBytes(nv21), width, height);
            assertArrayEquals(expected, pngPixels(argbPng), "ARGB " + width + "x" + height);
            assertArrayEquals(expected, pngPixels(rgb24Png), "24-bit " + width + "x" + height);
        }
    }

    /** The frame's planes in another file layout: chroma rows of 2 * ceil(W / 2) bytes, as ffmpeg writes them. */
    static byte[] repack(byte[] nv21, int width, int height, String format) {
        int luma = width * height, cw = (width + 1) / 2, ch = (height + 1) / 2;
        byte[] file = Arrays.copyOf(nv21, luma + 2 * cw * ch);
        for (int r = 0; r < ch; r++) {
            for (int c = 0; c < cw; c++) {
                byte v = nv21[luma + r * width + 2 * c], u = nv21[luma + r * width + 2 * c + 1];
                int pair = luma + r * 2 * cw + 2 * c;
                if (format.equals("i420")) {
                    file[luma + r * cw + c] = u;
                    file[luma + cw * ch + r * cw + c] = v;
                } else {
                    file[pair] = format.equals("nv12") ? u : v;
                    file[pair + 1] = format.equals("nv12") ? v : u;
                }
            }
        }
        return file;
    }

    /** What YuvConverter makes of the library's NV21 frame, as opaque ARGB ints. */
    static int[] converterPixels(byte[] nv21, int width, int height, int matrix, int rotation, boolean mirror) {
        ByteBuffer frame = ByteBuffer.allocateDirect(nv21.length);
        frame.put(nv21);
        ByteBuffer v = frame.duplicate(), u = frame.duplicate();
        v.position(width * height);
        u.position(width * height + 1);
        int outWidth = rotation % 180 == 0 ? width : height, pixels = width * height;
        ByteBuffer rgb = ByteBuffer.allocateDirect(3 * pixels);
        YuvConverter.convert(frame, width, u.slice(), v.slice(), width, 2, width, height, matrix,
                rgb, 3 * outWidth, YuvConverter.RGB, rotation, mirror);
        int[] argb = new int[pixels];
        for (int i = 0; i < pixels; i++)
            argb[i] = 0xFF000000 | (rgb.get(3 * i) & 0xFF) << 16 | (rgb.get(3 * i + 1) & 0xFF) << 8 | rgb.get(3 * i + 2) & 0xFF;
        return argb;
    }

    @Test
    void everyFormatMatrixAndTurnGoesThroughTheConverter() throws IOException {
        int width = 33, height = 17;  // odd: the layouts' chroma rows differ
        Path nv21 = dir.resolve("scene.nv21");
        assertEquals(0, run("--size", width + "x" + height, "--save-nv21", nv21.toString(),
                dir.resolve("scene.png").toString()).code);
        byte[] frame = Files.readAllBytes(nv21);
        Object[][] cases = {  // file, format or null, matrix, rotation, mirror
            {"i420", "i420", YuvConverter.BT601_FULL, 90, true},
            {"nv12", "nv12", YuvConverter.BT709_VIDEO, 270, false},
            {"i420", "i420", YuvConverter.BT2020_FULL, 0, true},
            {"nv21", "nv21", YuvConverter.BT601_VIDEO, 180, true},
            {"scene.nv21", "nv21", YuvConverter.BT601_FULL, 0, false},  // the library's own odd-width NV21
            {"scene.nv21", null, YuvConverter.BT601_VIDEO, 0, true},
        };
        String[] matrices = {"bt601-video", "bt601-full", "bt709", "bt709-full", "bt2020", "bt2020-full"};
        boolean first = true;
        for (Object[] c : cases) {
            String name = (String) c[0], format = (String) c[1];
            int matrix = (Integer) c[2], rotation = (Integer) c[3];
            boolean mirror = (Boolean) c[4];
            Path in = dir.resolve(name), png = dir.resolve("out.png");
            if (!Files.exists(in)) Files.write(in, repack(frame, width, height, name));
            List<String> args = new ArrayList<>();
            if (format != null) Collections.addAll(args, "--format", format);
            Collections.addAll(args, "--matrix", matrices[matrix], "--rotate", "" + rotation);
            if (mirror) args.add("--mirror");
            Collections.addAll(args, in.toString(), "" + width, "" + height, png.toString());
            Result result = run(args.toArray(new String[0]));
            assertEquals(0, result.code, result.err);
            String size = rotation % 180 == 0 ? width + "x" + height : height + "x" + width;
            // Each case after the first writes over out.png, and says so.
            String replacing = first ? "" : Pattern.quote(Nv21ToPng.REPLACED);
            first = false;
            assertTrue(result.out.matches("wrote " + Pattern.quote(png.toString()) + replacing + ": " + size
                    + " from .*, converted in [0-9.]+ ms on the first call \\(cold\\), [0-9.]+ ms warm \\(median of "
                    + Nv21ToPng.WARM_CALLS + " more\\)\\s*"), result.out);
            assertArrayEquals(converterPixels(frame, width, height, matrix, rotation, mirror), pngPixels(png),
                    String.join(" ", args));
        }
        // Turning the built-in scene needs no file.
        Path turned = dir.resolve("turned.png");
        assertEquals(0, run("--size", width + "x" + height, "--rotate", "90", turned.toString()).code);
        assertArrayEquals(converterPixels(frame, width, height, YuvConverter.BT601_VIDEO, 90, false), pngPixels(turned));
    }

    /**
     * --model writes ModelInput's UINT8 RGB tensor beside the full conversion:
     * a letterbox with its grey bars, and a stretch to the frame's own size,
     * which is the full conversion itself.
     */
    @Test
    void modelInputIsWrittenBesideTheConversion() throws IOException {
        int width = 33, height = 17;
        Path nv21 = dir.resolve("scene.nv21"), png = dir.resolve("out.png"), model = dir.resolve("out-model.png");
        assertEquals(0, run("--size", width + "x" + height, "--save-nv21", nv21.toString(),
                dir.resolve("scene.png").toString()).code);
        byte[] frame = Files.readAllBytes(nv21);

        Result boxed = run("--matrix", "bt601-full", "--rotate", "90", "--model", "12x10", "--fit", "letterbox",
                "--filter", "area", "--pad", "114", nv21.toString(), "" + width, "" + height, png.toString());
        assertEquals(0, boxed.code, boxed.err);
        assertTrue(boxed.out.contains("wrote " + model + ": the 12x10 UINT8 RGB input of ModelInput, letterbox, area, "
                + "pad 114"), boxed.out);
        ByteBuffer whole = ByteBuffer.allocateDirect(frame.length);
        whole.put(frame);
        ByteBuffer v = whole.duplicate(), u = whole.duplicate();
        v.position(width * height);
        u.position(width * height + 1);
        ModelInput input = new ModelInput.Builder(12, 10).fit(ModelInput.LETTERBOX).filter(ModelInput.AREA).pad(114)
                .build();
        ByteBuffer tensor = ByteBuffer.allocateDirect(input.byteCount());
        input.fill(whole, width, u.slice(), v.slice(), width, 2, width, height, YuvConverter.BT601_FULL, 90, false,
                tensor);
        int[] expected = new int[12 * 10];
        for (int i = 0; i < expected.length; i++) {
            expected[i] = 0xFF000000 | (tensor.get(3 * i) & 0xFF) << 16 | (tensor.get(3 * i + 1) & 0xFF) << 8
                    | tensor.get(3 * i + 2) & 0xFF;
        }
        int[] placed = input.placement(height, width, 0, 0, height, width);
        assertTrue(placed[4] > 0, "a 17x33 upright frame leaves bars in a 12x10 tensor");
        assertEquals(0xFF727272, expected[0], "the bar is grey 114");
        assertArrayEquals(expected, pngPixels(model));

        Result same = run("--rotate", "90", "--model", height + "x" + width, nv21.toString(), "" + width,
                "" + height, png.toString());
        assertEquals(0, same.code, same.err);
        assertArrayEquals(pngPixels(png), pngPixels(model), "a stretch to the frame's own size is the conversion");
    }

    /**
     * Without OUT, the PNG is IN's whole name with .png: photo.nv21 and
     * photo.i420 of one scene get a PNG each, and writing one again says it
     * replaces it.
     */
    @Test
    void defaultOutKeepsTheInputsExtension() throws IOException {
        int width = 32, height = 18;
        Path nv21 = dir.resolve("photo.nv21"), i420 = dir.resolve("photo.i420");
        assertEquals(0, run("--size", width + "x" + height, "--save-nv21", nv21.toString(),
                dir.resolve("scene.png").toString()).code);
        byte[] frame = Files.readAllBytes(nv21);
        Files.write(i420, repack(frame, width, height, "i420"));
        Path nv21Png = dir.resolve("photo.nv21.png"), i420Png = dir.resolve("photo.i420.png");

        Result drawer = run(nv21.toString(), "" + width, "" + height);
        assertEquals(0, drawer.code, drawer.err);
        assertTrue(drawer.out.startsWith("wrote " + nv21Png + ": "), drawer.out);
        Result converter = run("--format", "i420", "--rotate", "90", i420.toString(), "" + width, "" + height);
        assertEquals(0, converter.code, converter.err);
        assertTrue(converter.out.startsWith("wrote " + i420Png + ": "), converter.out);
        assertArrayEquals(libraryPixels(frame, width, height), pngPixels(nv21Png));
        assertArrayEquals(converterPixels(frame, width, height, YuvConverter.BT601_VIDEO, 90, false), pngPixels(i420Png));

        Result again = run("--format", "i420", "--model", "8x8", i420.toString(), "" + width, "" + height);
        assertEquals(0, again.code, again.err);
        assertTrue(again.out.contains("wrote " + dir.resolve("photo.i420-model.png") + ": "), again.out);
        assertTrue(again.out.contains("wrote " + i420Png + Nv21ToPng.REPLACED + ": "), again.out);
        assertArrayEquals(libraryPixels(frame, width, height), pngPixels(nv21Png), "the other PNG is untouched");
    }

    @Test
    void badInputExitsTwoWithOneLineAndWritesNothing() throws IOException {
        Path frame = dir.resolve("frame.nv21");
        byte[] frameBytes = new byte[6 * 4 * 3 / 2 - 1];
        Arrays.fill(frameBytes, (byte) 0x5A);
        Files.write(frame, frameBytes);
        // 5x4 as ffmpeg writes NV21: chroma rows of 6 bytes, not LumivexDrawer's 5 and one more at the end.
        Path padded = dir.resolve("padded.nv21");
        Files.write(padded, new byte[5 * 4 + 6 * 2]);
        Path link = dir.resolve("link.png");  // another name of frame.nv21
        Files.createSymbolicLink(link, frame);
        Path out = dir.resolve("out.png");
        String missing = dir.resolve("missing.nv21").toString();
        String jpg = dir.resolve("out.jpg").toString();
        String notPng = "; a frame to convert comes as IN WIDTH HEIGHT";
        String[][] cases = {
            // A lone frame name would be OUT: refused, so the frame is not overwritten.
            {"OUT must end in .png, got '" + frame + "'" + notPng, frame.toString()},
            {"OUT must end in .png, got '" + jpg + "'", "--size", "8x8", jpg},
            {"OUT must end in .png, got '" + missing + "'", frame.toString(), "6", "4", missing},
            {"OUT " + link + " is IN", frame.toString(), "6", "4", link.toString()},
            {"--save-nv21 and OUT both name " + out, "--save-nv21", out.toString(), out.toString()},
            {padded + " holds 32 bytes; a 5x4 NV21 frame is 31 bytes as LumivexDrawer takes it, 32 with chroma rows"
                + " of 6 bytes as ffmpeg writes it: read that with --format nv21", padded.toString(), "5", "4", out.toString()},
            {"no such file: " + missing, missing, "6", "4", out.toString()},
            {frame + " holds 35 bytes; a 6x4 NV21 frame is 36 bytes", frame.toString(), "6", "4", out.toString()},
            {"WIDTH must be a whole number from 1 to 32768, got 'six'", frame.toString(), "six", "4", out.toString()},
            {"HEIGHT must be a whole number from 1 to 32768, got '0'", frame.toString(), "6", "0", out.toString()},
            {"--size wants sides of 1 to 32768, got '8x-3'", "--size", "8x-3", out.toString()},
            {"--size wants sides of 1 to 32768, got '32769x8'", "--size", "32769x8", out.toString()},
            {"cannot write PNG " + dir.resolve("no/such/dir/out.png"), "--size", "8x8",
                dir.resolve("no/such/dir/out.png").toString()},
            {"unknown option --fast; see --help", "--fast"},
            {"unknown option -v; see --help", "-v", out.toString()},
            {frame + " holds 35 bytes; a 6x4 i420 frame is 36 bytes", "--format", "i420", frame.toString(), "6", "4"},
            {"--format wants i420, nv12 or nv21, got 'yuy2'", "--format", "yuy2", frame.toString(), "6", "4"},
            {"--format describes IN; the built-in scene is NV21", "--format", "nv12", out.toString()},
            {"--matrix wants bt601-video, bt601-full, bt709, bt709-full, bt2020 or bt2020-full, got 'bt2100'", "--matrix",
                "bt2100"},
            {"--rotate wants 0, 90, 180 or 270, got '45'", "--rotate", "45"},
            {"--rotate needs a value", "--rotate"},
            {"--rgb24 is LumivexDrawer's output; it does not go with", "--rgb24", "--mirror"},
            {"wants [IN WIDTH HEIGHT] [OUT.png], got 2 arguments; see --help", "a", "b"},
            {"--model wants WxH, such as 640x480, got '224'", "--model", "224"},
            {"--model wants sides of 1 to 16384, got '16385x8'", "--model", "16385x8"},
            {"--model wants sides of 1 to 16384, got '0x10'", "--model", "0x10"},
            {"--model wants sides of 1 to 16384, got '8xten'", "--model", "8xten"},
            {"--fit wants stretch, center-crop or letterbox, got 'fill'", "--model", "8x8", "--fit", "fill"},
            {"--filter wants nearest, bilinear or area, got 'cubic'", "--model", "8x8", "--filter", "cubic"},
            {"--pad wants 0 to 255, got '256'", "--model", "8x8", "--pad", "256"},
            {"--fit, --filter and --pad describe --model's input; give --model WxH", "--pad", "114"},
            // The pad is the letterbox's bars: without them it would be ignored.
            {"--pad is letterbox's grey; give --fit letterbox", "--model", "8x8", "--pad", "114"},
            {"--pad is letterbox's grey; give --fit letterbox", "--model", "8x8", "--fit", "center-crop", "--pad", "0"},
        };
        for (String[] c : cases) {
            String[] args = Arrays.copyOfRange(c, 1, c.length);
            Result result = run(args);
            assertEquals(2, result.code, c[0]);
            assertTrue(result.err.startsWith("Nv21ToPng: " + c[0]), result.err);
            assertEquals(1, result.err.split("\n", -1).length - 1, "one line: " + result.err);
            assertTrue(result.err.endsWith("\n"), result.err);
            assertTrue(!result.err.contains("\tat "), "no stack trace: " + result.err);
            assertEquals("", result.out);
        }
        try (Stream<Path> left = Files.list(dir)) {
            assertEquals(new HashSet<>(Arrays.asList(frame, padded, link)), left.collect(Collectors.toSet()),
                    "only the inputs remain");
        }
        assertArrayEquals(frameBytes, Files.readAllBytes(frame), "the frame is intact");
        assertTrue(Files.isSymbolicLink(link));
    }

    @Test
    void helpGoesToStandardOutput() {
        for (String help : new String[] {"--help", "-h"}) {
            Result result = run("--size", "8x8", help, "--frob");  // help wins over what follows it
            assertEquals(0, result.code, result.err);
            assertEquals(Nv21ToPng.USAGE + System.lineSeparator(), result.out);
            assertEquals("", result.err);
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

    /** The jar alone, as the README runs it: its manifest finds the library's jar beside it. */
    @Test
    void toolsJarRunsWithJavaJar() throws Exception {
        String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
        Path png = dir.resolve("scene.png"), nv21 = dir.resolve("scene.nv21");
        Process process = new ProcessBuilder(java, "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-jar", System.getProperty("ondavel.toolsJar"), "--size", "24x16", "--save-nv21", nv21.toString(),
                png.toString()).redirectErrorStream(true).start();
        String output = new String(readAll(process), StandardCharsets.UTF_8);
        assertEquals(0, process.waitFor(), output);
        assertTrue(output.startsWith("wrote " + png + ": 24x16"), output);
        assertArrayEquals(libraryPixels(Files.readAllBytes(nv21), 24, 16), pngPixels(png));
    }

    private static byte[] readAll(Process process) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        byte[] buffer = new byte[4096];
        for (int n; (n = process.getInputStream().read(buffer)) > 0; ) bytes.write(buffer, 0, n);
        return bytes.toByteArray();
    }
}
