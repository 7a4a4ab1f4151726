package qx.vorlane.tessamir.tools;

import java.awt.image.BufferedImage;
import java.awt.image.DataBufferInt;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import javax.imageio.ImageIO;
import qx.vorlane.tessamir.LumivexDrawer;
import qx.vorlane.tessamir.ModelInput;
import qx.vorlane.tessamir.YuvConverter;

/**
 * Converts a YUV 4:2:0 frame to a PNG through the library, loaded as an app
 * loads it. Without an input it converts the built-in sample scene. Plain
 * NV21 goes through LumivexDrawer; --format, --matrix, --rotate or --mirror
 * go through YuvConverter. --model also writes what a model's ModelInput
 * makes of the frame, as UINT8 RGB, beside the full conversion.
 */
public final class Nv21ToPng {
    static final int WARM_CALLS = 9;
    static final int SIZE_MAX = 32768;  // --size, WIDTH and HEIGHT
    static final int MODEL_SIDE_MAX = 16384;  // ModelInput's largest side
    static final String USAGE = String.join("\n",
            "usage: Nv21ToPng [OPTIONS] [IN WIDTH HEIGHT] [OUT.png]",
            "  IN                an NV21 frame (or --format); without it, the built-in scene of --size",
            "  OUT.png           the PNG to write, never IN (default: IN's name with .png added, as photo.nv21.png,",
            "                    or sample.png); the tool says when it replaces a file",
            "  -h, --help        print this text",
            "  --rgb24           LumivexDrawer's 24-bit output, unpacked (plain NV21 only)",
            "  --size WxH        the built-in scene's size (default 1280x720)",
            "  --save-nv21 FILE  also write the built-in scene as NV21",
            "through YuvConverter, BGRA output:",
            "  --format F        IN is i420 (Y, U, V planes), nv12 (Y, then U V pairs) or nv21 (Y, then V U pairs);",
            "                    an odd width has chroma rows of WIDTH + 1 bytes, as ffmpeg writes them,",
            "                    or, for the size --save-nv21 writes, of WIDTH bytes and one more at the end",
            "  --matrix M        bt601-video (default; LumivexDrawer's arithmetic), bt601-full (camera, JFIF), bt709",
            "                    (HD video), bt709-full, bt2020 (UHD video) or bt2020-full",
            "  --rotate DEGREES  turn clockwise by 0, 90, 180 or 270",
            "  --mirror          then flip left to right",
            "  --model WxH       also write OUT-model.png, the UINT8 RGB tensor ModelInput fills for a WxH model",
            "  --fit F           the model's fit: stretch (default), center-crop or letterbox",
            "  --filter F        the model's filter: bilinear (default), nearest or area",
            "  --pad N           letterbox's grey, 0 to 255 (default 0); only with --fit letterbox",
            "Prints the time of the first call (cold) and the median of " + WARM_CALLS + " more (warm).");
    static final int BAD_INPUT = 2;
    static final String SEE_HELP = "; see --help";
    static final String REPLACED = " (replacing the file there)";
    static final String[] FORMATS = {"i420", "nv12", "nv21"};
    // YuvConverter's codes 0 to 5.
    static final String[] MATRICES = {"bt601-video", "bt601-full", "bt709", "bt709-full", "bt2020", "bt2020-full"};
    static final String[] FITS = {"stretch", "center-crop", "letterbox"};  // ModelInput's codes 0, 1, 2
    static final String[] FILTERS = {"nearest", "bilinear", "area"};  // ModelInput's codes 0, 1, 2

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
        boolean rgb24 = false, mirror = false;
        int[] sceneSize = {1280, 720};
        Path saveNv21 = null;
        String format = null;
        int matrix = -1, rotation = -1;
        int[] modelSize = null;
        int fit = -1, filter = -1, pad = -1;
        List<String> positional = new ArrayList<>();
        for (int i = 0; i < args.length; i++) {
            switch (args[i]) {
                case "--rgb24":
                    rgb24 = true;
                    break;
                case "--size":
                    sceneSize = parseSize("--size", optionValue(args, ++i, "--size"), SIZE_MAX);
                    break;
                case "--save-nv21":
                    saveNv21 = Paths.get(optionValue(args, ++i, "--save-nv21"));
                    break;
                case "--format":
                    format = FORMATS[choice("--format", optionValue(args, ++i, "--format"), FORMATS)];
                    break;
                case "--matrix":
                    matrix = choice("--matrix", optionValue(args, ++i, "--matrix"), MATRICES);
                    break;
                case "--rotate":
                    String degrees = optionValue(args, ++i, "--rotate");
                    rotation = Arrays.asList("0", "90", "180", "270").indexOf(degrees) * 90;
                    if (rotation < 0) throw new UsageException("--rotate wants 0, 90, 180 or 270, got '" + degrees + "'");
                    break;
                case "--mirror":
                    mirror = true;
                    break;
                case "--model":
                    modelSize = parseSize("--model", optionValue(args, ++i, "--model"), MODEL_SIDE_MAX);
                    break;
                case "--fit":
                    fit = choice("--fit", optionValue(args, ++i, "--fit"), FITS);
                    break;
                case "--filter":
                    filter = choice("--filter", optionValue(args, ++i, "--filter"), FILTERS);
                    break;
                case "--pad":
                    String value = optionValue(args, ++i, "--pad");
                    pad = value.matches("[0-9]{1,3}") ? Integer.parseInt(value) : 256;
                    if (pad > 255) throw new UsageException("--pad wants 0 to 255, got '" + value + "'");
                    break;
                case "-h":
                case "--help":
                    out.println(USAGE);
                    return;
                default:
                    if (isOption(args[i])) throw new UsageException("unknown option " + args[i] + SEE_HELP);
                    positional.add(args[i]);
            }
        }
        if (positional.size() != 0 && positional.size() != 1 && positional.size() != 3 && positional.size() != 4) {
            throw new UsageException("wants [IN WIDTH HEIGHT] [OUT.png], got " + positional.size() + " arguments"
                    + SEE_HELP);
        }
        if (modelSize == null && (fit >= 0 || filter >= 0 || pad >= 0)) {
            throw new UsageException("--fit, --filter and --pad describe --model's input; give --model WxH");
        }
        if (pad >= 0 && fit != ModelInput.LETTERBOX) {
            throw new UsageException("--pad is letterbox's grey; give --fit letterbox");
        }
        boolean converter = format != null || matrix >= 0 || rotation >= 0 || mirror || modelSize != null;
        if (converter && rgb24) {
            throw new UsageException("--rgb24 is LumivexDrawer's output; it does not go with --format, --matrix, "
                    + "--rotate, --mirror or --model");
        }
        if (format != null && positional.size() < 3) {
            throw new UsageException("--format describes IN; the built-in scene is NV21");
        }

        int width, height;
        byte[] frame;
        Path output;
        String source;
        if (positional.size() >= 3) {
            Path input = Paths.get(positional.get(0));
            width = parseDimension("WIDTH", positional.get(1));
            height = parseDimension("HEIGHT", positional.get(2));
            output = positional.size() == 4 ? pngPath(positional.get(3)) : pngBeside(input);
            if (Files.exists(input) && sameFile(input, output)) {
                throw new UsageException("OUT " + output + " is IN; name another PNG to write");
            }
            frame = converter ? readFile(input, width, height, format == null ? "nv21" : format)
                    : readFrame(input, width, height);
            source = input.toString();
        } else {
            // A lone argument is OUT; pngPath refuses a frame's name there rather than overwrite the frame.
            output = positional.size() == 1 ? pngPath(positional.get(0)) : Paths.get("sample.png");
            width = sceneSize[0];
            height = sceneSize[1];
            frame = SampleScene.nv21(width, height);
            source = "the built-in scene";
        }
        Path modelOutput = modelSize == null ? null : beside(output, "-model.png");
        if (saveNv21 != null && sameFile(saveNv21, output)) {
            throw new UsageException("--save-nv21 and OUT both name " + output + "; give two names");
        }

        loadLibrary();
        BufferedImage image;
        long[] nanos = new long[1 + WARM_CALLS];
        String how;
        if (converter) {
            if (format == null) format = "nv21";
            if (matrix < 0) matrix = YuvConverter.BT601_VIDEO;
            if (rotation < 0) rotation = 0;
            image = throughConverter(frame, width, height, format, matrix, rotation, mirror, nanos);
            if (modelSize != null) {
                if (fit < 0) fit = ModelInput.STRETCH;
                if (filter < 0) filter = ModelInput.BILINEAR;
                if (pad < 0) pad = 0;
                ModelInput model = new ModelInput.Builder(modelSize[0], modelSize[1]).fit(fit).filter(filter)
                        .pad(pad).build();
                BufferedImage tensor = throughModel(frame, width, height, format, matrix, rotation, mirror, model);
                boolean replaced = writeReplacing(modelOutput, "PNG", target -> {
                    if (!ImageIO.write(tensor, "png", target.toFile())) throw new IOException("no PNG writer");
                });
                out.printf(Locale.ROOT, "wrote %s%s: the %dx%d UINT8 RGB input of ModelInput, %s, %s%s%n", modelOutput,
                        replaced ? REPLACED : "", modelSize[0], modelSize[1], FITS[fit], FILTERS[filter],
                        fit == ModelInput.LETTERBOX ? ", pad " + pad : "");
            }
            how = format + " " + width + "x" + height + " in " + MATRICES[matrix] + ", turned " + rotation
                    + (mirror ? " and mirrored" : "") + ", BGRA output of YuvConverter";
        } else {
            image = throughDrawer(frame, width, height, rgb24, nanos);
            how = rgb24 ? "24-bit output" : "ARGB output";
        }
        boolean replaced = writeReplacing(output, "PNG", target -> {
            if (!ImageIO.write(image, "png", target.toFile())) throw new IOException("no PNG writer");
        });
        if (saveNv21 != null) {
            byte[] bytes = frame;
            writeReplacing(saveNv21, "NV21 file", target -> Files.write(target, bytes));
        }
        long[] warm = Arrays.copyOfRange(nanos, 1, nanos.length);
        Arrays.sort(warm);
        out.printf(Locale.ROOT, "wrote %s%s: %dx%d from %s, %s, converted in %.2f ms on the first call (cold), "
                + "%.2f ms warm (median of %d more)%n", output, replaced ? REPLACED : "", image.getWidth(),
                image.getHeight(), source, how,
                nanos[0] / 1e6, warm[warm.length / 2] / 1e6, warm.length);
    }

    /** LumivexDrawer's call; nanos gets each call's time, the first one cold. */
    private static BufferedImage throughDrawer(byte[] frame, int width, int height, boolean rgb24, long[] nanos) {
        int type = rgb24 ? LumivexDrawer.TYPE_RGB24 : LumivexDrawer.TYPE_ARGB;
        int[] converted = new int[rgb24 ? (int) ((3L * width * height + 3) / 4) : width * height];
        for (int i = 0; i < nanos.length; i++) {
            long start = System.nanoTime();
            LumivexDrawer.decodeYUV420SP(converted, frame, width, height, type);
            nanos[i] = System.nanoTime() - start;
        }
        BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
        int[] pixels = ((DataBufferInt) image.getRaster().getDataBuffer()).getData();
        if (rgb24) {
            unpackRgb24(converted, pixels);
        } else {
            System.arraycopy(converted, 0, pixels, 0, pixels.length);
        }
        return image;
    }

    /** A frame's planes as direct buffers, as Camera2 hands them over. */
    static final class Planes {
        final ByteBuffer y, u, v;
        final int uvRowStride, uvPixelStride;

        Planes(byte[] frame, int width, int height, String format) {
            ByteBuffer data = ByteBuffer.allocateDirect(frame.length);
            data.put(frame);
            int lumaBytes = width * height, chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
            y = view(data, 0, lumaBytes);
            if (format.equals("i420")) {
                int plane = chromaWidth * chromaHeight;
                u = view(data, lumaBytes, plane);
                v = view(data, lumaBytes + plane, plane);
                uvRowStride = chromaWidth;
                uvPixelStride = 1;
            } else {
                int pairs = frame.length - lumaBytes;  // the two sizes readFile takes tell the row stride
                uvRowStride = pairs == 2 * chromaWidth * chromaHeight ? 2 * chromaWidth : width;
                uvPixelStride = 2;
                ByteBuffer first = view(data, lumaBytes, pairs), second = view(data, lumaBytes + 1, pairs - 1);
                u = format.equals("nv12") ? first : second;
                v = format.equals("nv12") ? second : first;
            }
        }
    }

    /** ModelInput's UINT8 RGB tensor of the frame, as an image of the model's size. */
    private static BufferedImage throughModel(byte[] frame, int width, int height, String format, int matrix,
                                              int rotation, boolean mirror, ModelInput model) {
        Planes p = new Planes(frame, width, height, format);
        ByteBuffer tensor = ByteBuffer.allocateDirect(model.byteCount());
        model.fill(p.y, width, p.u, p.v, p.uvRowStride, p.uvPixelStride, width, height, matrix, rotation, mirror,
                tensor);
        BufferedImage image = new BufferedImage(model.width(), model.height(), BufferedImage.TYPE_INT_RGB);
        int[] pixels = ((DataBufferInt) image.getRaster().getDataBuffer()).getData();
        for (int i = 0; i < pixels.length; i++) {
            pixels[i] = (tensor.get(3 * i) & 0xFF) << 16 | (tensor.get(3 * i + 1) & 0xFF) << 8 | tensor.get(3 * i + 2) & 0xFF;
        }
        return image;
    }

    /** YuvConverter's call on direct buffers, into BGRA: little-endian ARGB ints. */
    private static BufferedImage throughConverter(byte[] frame, int width, int height, String format, int matrix,
                                                  int rotation, boolean mirror, long[] nanos) {
        Planes p = new Planes(frame, width, height, format);
        ByteBuffer y = p.y, u = p.u, v = p.v;
        int uvRowStride = p.uvRowStride, uvPixelStride = p.uvPixelStride;
        boolean across = rotation == 90 || rotation == 270;
        int outWidth = across ? height : width, outHeight = across ? width : height;
        ByteBuffer dst = ByteBuffer.allocateDirect(4 * outWidth * outHeight);
        for (int i = 0; i < nanos.length; i++) {
            long start = System.nanoTime();
            YuvConverter.convert(y, width, u, v, uvRowStride, uvPixelStride, width, height, matrix,
                    dst, 4 * outWidth, YuvConverter.BGRA, rotation, mirror);
            nanos[i] = System.nanoTime() - start;
        }
        BufferedImage image = new BufferedImage(outWidth, outHeight, BufferedImage.TYPE_INT_RGB);
        int[] pixels = ((DataBufferInt) image.getRaster().getDataBuffer()).getData();
        dst.order(ByteOrder.LITTLE_ENDIAN).asIntBuffer().get(pixels);
        return image;
    }

    private static ByteBuffer view(ByteBuffer whole, int offset, int length) {
        ByteBuffer window = whole.duplicate();
        window.limit(offset + length);
        window.position(offset);
        return window.slice();
    }

    private static int choice(String option, String value, String[] choices) throws UsageException {
        int index = Arrays.asList(choices).indexOf(value);
        if (index < 0) {
            throw new UsageException(option + " wants " + String.join(", ", Arrays.copyOf(choices, choices.length - 1))
                    + " or " + choices[choices.length - 1] + ", got '" + value + "'");
        }
        return index;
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
        if (i >= args.length) throw new UsageException(option + " needs a value" + SEE_HELP);
        return args[i];
    }

    /** "-x" and "--xyz" are options; "-" alone and "-3" are values, left for their own checks. */
    private static boolean isOption(String arg) {
        return arg.startsWith("--") || arg.length() > 1 && arg.charAt(0) == '-' && !Character.isDigit(arg.charAt(1));
    }

    /** OUT as given, if it names a PNG: a frame named there by mistake is never overwritten. */
    private static Path pngPath(String name) throws UsageException {
        if (!name.toLowerCase(Locale.ROOT).endsWith(".png")) {
            throw new UsageException("OUT must end in .png, got '" + name + "'; a frame to convert comes as "
                    + "IN WIDTH HEIGHT");
        }
        return Paths.get(name);
    }

    /** Real paths where both exist (links, "./", "a/../"), else the normalized absolute paths. */
    private static boolean sameFile(Path a, Path b) throws UsageException {
        try {
            if (Files.exists(a) && Files.exists(b)) return Files.isSameFile(a, b);
        } catch (IOException e) {
            throw new UsageException("cannot compare " + a + " with " + b + ": " + e.getMessage());
        }
        return a.toAbsolutePath().normalize().equals(b.toAbsolutePath().normalize());
    }

    /** WxH, each side a whole number from 1 to max. */
    private static int[] parseSize(String option, String text, int max) throws UsageException {
        String[] parts = text.split("x", -1);
        if (parts.length != 2) throw new UsageException(option + " wants WxH, such as 640x480, got '" + text + "'");
        int width = wholeNumber(parts[0], max), height = wholeNumber(parts[1], max);
        if (width < 0 || height < 0) {
            throw new UsageException(option + " wants sides of 1 to " + max + ", got '" + text + "'");
        }
        return new int[] {width, height};
    }

    private static int parseDimension(String name, String text) throws UsageException {
        int value = wholeNumber(text, SIZE_MAX);
        if (value < 0) {
            throw new UsageException(name + " must be a whole number from 1 to " + SIZE_MAX + ", got '" + text + "'");
        }
        return value;
    }

    /** The number 1 to max that text spells, else -1. */
    private static int wholeNumber(String text, int max) {
        try {
            int value = Integer.parseInt(text);
            return value > 0 && value <= max ? value : -1;
        } catch (NumberFormatException e) {
            return -1;
        }
    }

    private static byte[] readFrame(Path input, int width, int height) throws UsageException {
        long needed = SampleScene.frameBytes(width, height);
        try {
            long size = Files.size(input);
            if (size != needed && width % 2 == 1) {
                // ffmpeg pads each chroma row to whole pairs; LumivexDrawer's byte[] does not.
                long padded = (long) width * height + (width + 1L) * ((height + 1) / 2);
                throw new UsageException(String.format(Locale.ROOT, "%s holds %d bytes; a %dx%d NV21 frame is %d bytes "
                        + "as LumivexDrawer takes it, %d with chroma rows of %d bytes as ffmpeg writes it: "
                        + "read that with --format nv21", input, size, width, height, needed, padded, width + 1));
            }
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

    /** A frame in one of FORMATS; an odd-width nv12 or nv21 file may also have chroma rows of WIDTH bytes. */
    private static byte[] readFile(Path input, int width, int height, String format) throws UsageException {
        long chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
        long needed = (long) width * height + 2 * chromaWidth * chromaHeight;
        long alsoTaken = format.equals("i420") ? needed : (long) width * height + (long) width * chromaHeight + 1;
        try {
            long size = Files.size(input);
            if (size != needed && size != alsoTaken) {
                throw new UsageException(String.format(Locale.ROOT, "%s holds %d bytes; a %dx%d %s frame is %d bytes",
                        input, size, width, height, format, needed));
            }
            if (size > Integer.MAX_VALUE - 8) throw new UsageException(input + " is too large for one array");
            return Files.readAllBytes(input);
        } catch (NoSuchFileException e) {
            throw new UsageException("no such file: " + input);
        } catch (IOException e) {
            throw new UsageException("cannot read " + input + ": " + e.getMessage());
        }
    }

    /** sample.png as sample-model.png. */
    private static Path beside(Path png, String suffix) {
        String name = png.getFileName().toString();
        return png.resolveSibling(name.substring(0, name.length() - ".png".length()) + suffix);
    }

    /** photo.nv21 as photo.nv21.png: frames of one name in two formats get a PNG each. */
    private static Path pngBeside(Path input) {
        return input.resolveSibling(input.getFileName() + ".png");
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

    /**
     * Writes beside the target and renames, so a failure leaves no half-written
     * file; returns whether it replaced a file of that name.
     */
    private static boolean writeReplacing(Path target, String what, Writer writer) throws UsageException {
        Path dir = target.toAbsolutePath().getParent();
        Path temporary = null;
        boolean replaced = Files.exists(target);
        try {
            temporary = Files.createTempFile(dir, "." + target.getFileName(), ".part");
            writer.write(temporary);
            try {
                Files.move(temporary, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
            } catch (AtomicMoveNotSupportedException e) {
                Files.move(temporary, target, StandardCopyOption.REPLACE_EXISTING);
            }
            temporary = null;
            return replaced;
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
