package qx.vorlane.tessamir.tools;

/**
 * A natural-looking test scene rendered straight into NV21: sky and a soft
 * sun, a face in skin tones, a textured field, 75% colour bars with sharp
 * chroma edges, a zone plate of fine detail, and a luma ramp from 0 to 255.
 */
public final class SampleScene {
    private SampleScene() {}

    /** The bytes of a width x height NV21 frame: an odd width needs one U past the last chroma row. */
    static long frameBytes(int width, int height) {
        return (long) width * height + (long) width * ((height + 1) / 2) + (width & 1);
    }

    /** The scene at any size, as an NV21 frame of exactly the size the library needs. */
    public static byte[] nv21(int width, int height) {
        int[] rgb = new int[width * height];
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                rgb[y * width + x] = pixel((x + 0.5) / width, (y + 0.5) / height, x, y);
            }
        }
        byte[] frame = new byte[(int) frameBytes(width, height)];
        for (int i = 0; i < rgb.length; i++) {
            int r = rgb[i] >> 16 & 0xFF, g = rgb[i] >> 8 & 0xFF, b = rgb[i] & 0xFF;
            frame[i] = (byte) clamp(Math.round(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256));
        }
        // One V, U pair per 2 x 2 block, from the block's mean colour.
        for (int y = 0; y < height; y += 2) {
            for (int x = 0; x < width; x += 2) {
                double r = 0, g = 0, b = 0;
                int n = 0;
                for (int dy = 0; dy < 2 && y + dy < height; dy++) {
                    for (int dx = 0; dx < 2 && x + dx < width; dx++) {
                        int c = rgb[(y + dy) * width + x + dx];
                        r += c >> 16 & 0xFF;
                        g += c >> 8 & 0xFF;
                        b += c & 0xFF;
                        n++;
                    }
                }
                r /= n;
                g /= n;
                b /= n;
                int at = width * height + (y / 2) * width + x;
                frame[at] = (byte) clamp(Math.round(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256));
                frame[at + 1] = (byte) clamp(Math.round(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256));
            }
        }
        lumaRamp(frame, width, height);
        return frame;
    }

    /** The bottom tenth: luma from 0 at the left to 255 at the right, no colour. */
    private static void lumaRamp(byte[] frame, int width, int height) {
        int top = (int) (height * 0.9) & ~1;
        for (int y = top; y < height; y++) {
            for (int x = 0; x < width; x++) {
                frame[y * width + x] = (byte) Math.round(255.0 * x / Math.max(width - 1, 1));
            }
        }
        for (int y = top; y < height; y += 2) {
            for (int x = 0; x < width; x++) {
                frame[width * height + (y / 2) * width + x] = (byte) 128;
            }
        }
    }

    private static int pixel(double u, double v, int x, int y) {
        if (u > 0.45 && u < 0.98 && v > 0.72 && v < 0.86) return colourBar(u);
        if (u > 0.45 && u < 0.98 && v > 0.5 && v < 0.68) return zonePlate(u - 0.715, v - 0.59);
        double fx = (u - 0.22) / 0.1, fy = (v - 0.5) / 0.17;
        double face = fx * fx + fy * fy;
        if (face < 1) return skin(face, fx, fy);
        if (v < 0.45) return sky(u, v);
        return field(u, v, x, y);
    }

    private static int sky(double u, double v) {
        double t = v / 0.45;
        double r = 90 + 110 * t, g = 150 + 80 * t, b = 235 - 10 * t;
        double d = Math.hypot(u - 0.8, (v - 0.15) * 0.5625);
        double sun = Math.max(0, 1 - d / 0.07);
        sun = sun * sun;
        return rgb(mix(r, 255, sun), mix(g, 246, sun), mix(b, 215, sun));
    }

    private static int skin(double face, double fx, double fy) {
        if (fy < -0.55 && face > 0.45) return rgb(60, 40, 30);  // hair
        double shade = 1 - 0.35 * face + 0.1 * fx;
        double r = 226 * shade, g = 170 * shade, b = 138 * shade;
        if (Math.abs(fx - 0.35) < 0.12 && Math.abs(fy + 0.15) < 0.06) return rgb(70, 50, 45);  // eyes
        if (Math.abs(fx + 0.35) < 0.12 && Math.abs(fy + 0.15) < 0.06) return rgb(70, 50, 45);
        if (Math.abs(fx) < 0.3 && Math.abs(fy - 0.45) < 0.05) return rgb(170, 80, 80);  // mouth
        return rgb(r, g, b);
    }

    private static int field(double u, double v, int x, int y) {
        int h = (x * 73856093) ^ (y * 19349663);
        h ^= h >>> 13;
        h *= 0x5bd1e995;
        double noise = ((h >>> 24) - 128) / 128.0;
        double stripes = 0.5 + 0.5 * Math.sin(u * 90 + Math.sin(v * 20) * 3);
        double depth = (v - 0.45) / 0.55;
        double r = 60 + 40 * depth + 18 * noise + 10 * stripes;
        double g = 100 + 50 * depth + 22 * noise + 25 * stripes;
        double b = 35 + 15 * depth + 10 * noise;
        return rgb(r, g, b);
    }

    private static int zonePlate(double dx, double dy) {
        double k = 2200;
        double level = 128 + 96 * Math.cos(k * (dx * dx + dy * dy));
        return rgb(level, level, level);
    }

    private static final int[] BARS = {
        0xBFBFBF, 0xBFBF00, 0x00BFBF, 0x00BF00, 0xBF00BF, 0xBF0000, 0x0000BF,
    };

    private static int colourBar(double u) {
        int bar = (int) ((u - 0.45) / 0.53 * BARS.length);
        return BARS[Math.min(bar, BARS.length - 1)];
    }

    private static double mix(double a, double b, double t) {
        return a + (b - a) * t;
    }

    private static int clamp(long value) {
        return (int) Math.max(0, Math.min(255, value));
    }

    private static int rgb(double r, double g, double b) {
        return clamp(Math.round(r)) << 16 | clamp(Math.round(g)) << 8 | clamp(Math.round(b));
    }
}
