package qx.vorlane.tessamir;

import java.nio.ByteBuffer;

/** YuvConverter's conversion written out plainly in Java, as an independent reference. */
final class YuvReference {
    private YuvReference() {}

    /** A frame's three planes as the converter takes them. */
    static final class Planes {
        final ByteBuffer y, u, v;
        final int yRowStride, uvRowStride, uvPixelStride;

        Planes(ByteBuffer y, int yRowStride, ByteBuffer u, ByteBuffer v, int uvRowStride, int uvPixelStride) {
            this.y = y;
            this.yRowStride = yRowStride;
            this.u = u;
            this.v = v;
            this.uvRowStride = uvRowStride;
            this.uvPixelStride = uvPixelStride;
        }
    }

    /** The buffer's bytes 0 .. capacity - 1, whatever its position and limit. */
    static ByteBuffer whole(ByteBuffer buffer) {
        ByteBuffer all = buffer.duplicate();
        all.clear();
        return all;
    }

    static int bytesPerPixel(int layout) {
        if (layout == YuvConverter.GRAY) return 1;
        return layout == YuvConverter.RGB || layout == YuvConverter.BGR ? 3 : 4;
    }

    static boolean across(int rotation) {
        return rotation == 90 || rotation == 270;
    }

    static int clamp(int value) {
        return value < 0 ? 0 : value > 255 ? 255 : value;
    }

    /**
     * Each matrix's integers as YuvConverter documents them, by its code: the
     * luma gain, black, V's factor for red, U's and V's for green, U's for
     * blue, and the rounding (0: truncated).
     */
    static final int[][] MATRICES = {
        {1192, 16, 1634, 400, 833, 2066, 0},    // BT601_VIDEO
        {1024, 0, 1436, 352, 731, 1815, 512},   // BT601_FULL
        {1192, 16, 1836, 218, 546, 2163, 512},  // BT709_VIDEO
        {1024, 0, 1613, 192, 479, 1900, 512},   // BT709_FULL
        {1192, 16, 1719, 192, 666, 2193, 512},  // BT2020_VIDEO
        {1024, 0, 1510, 169, 585, 1927, 512},   // BT2020_FULL
    };

    /** A sum with 10 fraction bits as a channel: clamped, then its whole part. */
    static int channel(int sum) {
        return sum < 0 ? 0 : sum > 262143 ? 255 : sum >> 10;
    }

    /** One pixel as r << 16 | g << 8 | b. */
    static int rgb(int matrix, int y, int u, int v) {
        if (matrix < 0 || matrix >= MATRICES.length) throw new IllegalArgumentException("matrix " + matrix);
        int[] m = MATRICES[matrix];
        int cu = u - 128, cv = v - 128;
        int l = (y < m[1] ? 0 : m[0] * (y - m[1])) + m[6];
        return channel(l + m[2] * cv) << 16 | channel(l - m[3] * cu - m[4] * cv) << 8 | channel(l + m[5] * cu);
    }

    /** Stores one pixel's bytes at out[at..] in the layout's order. */
    static void put(byte[] out, int at, int layout, int rgb) {
        byte r = (byte) (rgb >> 16), g = (byte) (rgb >> 8), b = (byte) rgb;
        switch (layout) {
            case YuvConverter.BGRA:
                out[at] = b; out[at + 1] = g; out[at + 2] = r; out[at + 3] = (byte) 255;
                break;
            case YuvConverter.RGBA:
                out[at] = r; out[at + 1] = g; out[at + 2] = b; out[at + 3] = (byte) 255;
                break;
            case YuvConverter.RGB:
                out[at] = r; out[at + 1] = g; out[at + 2] = b;
                break;
            case YuvConverter.BGR:
                out[at] = b; out[at + 1] = g; out[at + 2] = r;
                break;
            case YuvConverter.GRAY:  // rendered from (Y, 128, 128): r, g and b are one grey
                if (r != g || g != b) throw new IllegalArgumentException("grey " + Integer.toHexString(rgb));
                out[at] = r;
                break;
            default:
                throw new IllegalArgumentException("layout " + layout);
        }
    }

    /**
     * Writes the converted frame into out, output row r starting at
     * out[offset + r * dstRowStride]; every other byte is left as it was.
     */
    static void render(Planes p, int width, int height, int matrix,
                       byte[] out, int offset, int dstRowStride, int layout, int rotation, boolean mirror) {
        int outWidth = across(rotation) ? height : width, outHeight = across(rotation) ? width : height;
        int bpp = bytesPerPixel(layout);
        ByteBuffer y = whole(p.y), u = whole(p.u), v = whole(p.v);
        for (int r = 0; r < outHeight; r++) {
            for (int c = 0; c < outWidth; c++) {
                int turned = mirror ? outWidth - 1 - c : c;  // the column the rotation alone fills
                int row, col;
                switch (rotation) {
                    case 0: row = r; col = turned; break;
                    case 90: row = height - 1 - turned; col = r; break;
                    case 180: row = height - 1 - r; col = width - 1 - turned; break;
                    case 270: row = turned; col = width - 1 - r; break;
                    default: throw new IllegalArgumentException("rotation " + rotation);
                }
                int chroma = (row >> 1) * p.uvRowStride + (col >> 1) * p.uvPixelStride;
                int luma = y.get(row * p.yRowStride + col) & 0xFF;
                // GRAY is the colour of (Y, 128, 128): no chroma sample counts.
                int pixel = layout == YuvConverter.GRAY ? rgb(matrix, luma, 128, 128)
                        : rgb(matrix, luma, u.get(chroma) & 0xFF, v.get(chroma) & 0xFF);
                put(out, offset + r * dstRowStride + c * bpp, layout, pixel);
            }
        }
    }
}
