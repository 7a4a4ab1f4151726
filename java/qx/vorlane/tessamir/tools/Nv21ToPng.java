package qx.vorlane.tessamir.tools;

import java.awt.image.BufferedImage;
import java.awt.image.DataBufferInt;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import javax.imageio.ImageIO;
import qx.vorlane.tessamir.LumivexDrawer;

/**
 * Converts an NV21 frame to a PNG through the library, loaded as an app
 * loads it. Without an input it converts the built-in sample scene.
 */
public final class Nv21ToPng {
    static final String USAGE =
            "usage: Nv21ToPng [--rgb24] [--size WxH] [--save-nv21 FILE] [IN.nv21 WIDTH HEIGHT] [OUT.png]";
    static final int BAD_INPUT = 2;

    private Nv21ToPng() {}

    /** A message for the user; the tool prints it and exits with code 2. */
    static final class UsageException extends Exception {
        private static final long serialVersionUID = 1L;

        UsageException(String message) {
            super(message);
        }
    }

    public static void main(String[] args) {
        System.exit(run(args, System.out, System.err));
    }

    /** Runs the tool; returns its exit code. */
    static int run(String[] args, PrintStream out, PrintStream err) {
        try {
            convert(args, out);
            return 0;
        } catch (UsageException e) {
            err.println("Nv21ToPng: " + e.getMessage());
            return BAD_INPUT;
        }
    }

    private static void convert(String[] args, PrintStream out) throws UsageException {
        boolean rgb24 = false;
        int[] sceneSize = {1280, 720};
        Path saveNv21 = null;
        List<String> positional = new ArrayList<>();
        for (int i = 0; i < args.length; i++) {
            switch (args[i]) {
                case "--rgb24":
                    rgb24 = true;
                    break;
                case "--size":
                    sceneSize = parseSize(optionValue(args, ++i, "--size"));
                    break;
                case "--save-nv21":
                    saveNv21 = Paths.get(optionValue(args, ++i, "--save-nv21"));
                    break;
                case "-h":
                case "--help":
                    throw new UsageException(USAGE);
                default:
                    if (args[i].startsWith("--")) throw new UsageException("unknown option " + args[i] + "\n" + USAGE);
                    positional.add(args[i]);
            }
        }
        if (positional.size() != 0 && positional.size() != 1 && positional.size() != 3 && positional.size() != 4) {
            throw new UsageException(USAGE);
        }

        int width, height;
        byte[] frame;
        Path output;
        String source;
        if (positional.size() >= 3) {
            Path input = Paths.get(positional.get(0));
            width = parseDimension("WIDTH", positional.get(1));
            height = parseDimension("HEIGHT", positional.get(2));
            frame = readFrame(input, width, height);
            output = positional.size() == 4 ? Paths.get(positional.get(3)) : pngBeside(input);
            source = input.toString();
        } else {
            width = sceneSize[0];
            height = sceneSize[1];
            frame = SampleScene.nv21(width, height);
            output = Paths.get(positional.size() == 1 ? positional.get(0) : "sample.png");
            source = "the built-in scene";
        }

        loadLibrary();
        int type = rgb24 ? LumivexDrawer.TYPE_RGB24 : LumivexDrawer.TYPE_ARGB;
        int[] converted = new int[rgb24 ? (int) ((3L * width * height + 3) / 4) : width * height];
        long start = System.nanoTime();
        LumivexDrawer.decodeYUV420SP(converted, frame, width, height, type);
        long nanos = System.nanoTime() - start;

        BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
        int[] pixels = ((DataBufferInt) image.getRaster().getDataBuffer()).getData();
        if (rgb24) {
            unpackRgb24(converted, pixels);
        } else {
            System.arraycopy(converted, 0, pixels, 0, pixels.length);
        }
        writeReplacing(output, "PNG", target -> {
            if (!ImageIO.write(image, "png", target.toFile())) throw new IOException("no PNG writer");
        });
        if (saveNv21 != null) {
            byte[] bytes = frame;
            writeReplacing(saveNv21, "NV21 file", target -> Files.write(target, bytes));
        }
        out.printf(Locale.ROOT, "wrote %s: %dx%d from %s, %s output, converted in %.2f ms%n", output, width, height,
                source, rgb24 ? "24-bit" : "ARGB", nanos / 1e6);
    }

    /** The packed B, G, R bytes of pixel i are bytes 3i .. 3i + 2 of the ints, low byte first. */
    static void unpackRgb24(int[] packed, int[] pixels) {
        for (int i = 0; i < pixels.length; i++) {
            int b = byteAt(packed, 3L * i), g = byteAt(packed, 3L * i + 1), r = byteAt(packed, 3L * i + 2);
            pixels[i] = r << 16 | g << 8 | b;
        }
    }

    private static int byteAt(int[] ints, long index) {
        return ints[(int) (index >>> 2)] >>> (8 * (int) (index & 3)) & 0xFF;
    }

    private static String optionValue(String[] args, int i, String option) throws UsageException {
        if (i >= args.length) throw new UsageException(option + " needs a value\n" + USAGE);
        return args[i];
    }

    private static int[] parseSize(String text) throws UsageException {
        String[] parts = text.split("x", -1);
        if (parts.length != 2) throw new UsageException("--size wants WxH, such as 640x480, got '" + text + "'");
        return new int[] {parseDimension("width", parts[0]), parseDimension("height", parts[1])};
    }

    private static int parseDimension(String name, String text) throws UsageException {
        try {
            int value = Integer.parseInt(text);
            if (value > 0 && value <= 32768) return value;
        } catch (NumberFormatException e) {
            // reported below
        }
        throw new UsageException(name + " must be a whole number from 1 to 32768, got '" + text + "'");
    }

    private static byte[] readFrame(Path input, int width, int height) throws UsageException {
        long needed = SampleScene.frameBytes(width, height);
        try {
            long size = Files.size(input);
            if (size != needed) {
                throw new UsageException(String.format(Locale.ROOT,
                        "%s holds %d bytes; a %dx%d NV21 frame is %d bytes", input, size, width, height, needed));
            }
            return Files.readAllBytes(input);
        } catch (NoSuchFileException e) {
            throw new UsageException("no such file: " + input);
        } catch (IOException e) {
            throw new UsageException("cannot read " + input + ": " + e.getMessage());
        }
    }

    private static Path pngBeside(Path input) {
        String name = input.getFileName().toString();
        int dot = name.lastIndexOf('.');
        return input.resolveSibling((dot > 0 ? name.substring(0, dot) : name) + ".png");
    }

    private static void loadLibrary() throws UsageException {
        try {
            Class.forName(LumivexDrawer.class.getName());
        } catch (ClassNotFoundException | UnsatisfiedLinkError | ExceptionInInitializerError e) {
            throw new UsageException("cannot load libondavel.so from java.library.path ("
                    + System.getProperty("java.library.path") + "): " + e);
        }
    }

    interface Writer {
        void write(Path target) throws IOException;
    }

    /** Writes beside the target and renames, so a failure leaves no half-written file. */
    private static void writeReplacing(Path target, String what, Writer writer) throws UsageException {
        Path dir = target.toAbsolutePath().getParent();
        Path temporary = null;
        try {
            temporary = Files.createTempFile(dir, "." + target.getFileName(), ".part");
            writer.write(temporary);
            try {
                Files.move(temporary, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
            } catch (AtomicMoveNotSupportedException e) {
                Files.move(temporary, target, StandardCopyOption.REPLACE_EXISTING);
            }
            temporary = null;
        } catch (NoSuchFileException e) {
            throw new UsageException("cannot write " + what + " " + target + ": its folder does not exist");
        } catch (IOException e) {
            throw new UsageException("cannot write " + what + " " + target + ": " + e.getMessage());
        } finally {
            if (temporary != null) {
                try {
                    Files.deleteIfExists(temporary);
                } catch (IOException ignored) {
                    // nothing more to do; the target was never touched
                }
            }
        }
    }
}
