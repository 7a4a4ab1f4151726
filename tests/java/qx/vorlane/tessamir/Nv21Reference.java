package qx.vorlane.tessamir;

/** The conversion written out plainly in Java, as an independent reference. */
final class Nv21Reference {
    private Nv21Reference() {}

    static int clampShift(int sum) {
        if (sum < 0) return 0;
        if (sum > 262143) return 255;
        return sum >> 10;
    }

    /** The colour int of one pixel: 0xFF000000 | r << 16 | g << 8 | b. */
    static int argb(int y, int u, int v) {
        int luma = y < 16 ? 0 : 1192 * (y - 16);
        int cu = u - 128, cv = v - 128;
        int r = clampShift(luma + 1634 * cv);
        int g = clampShift(luma - 833 * cv - 400 * cu);
        int b = clampShift(luma + 2066 * cu);
        return 0xFF000000 | r << 16 | g << 8 | b;
    }

    /** What a call writes into {@code out} (left untouched past the frame's pixels). */
    static void render(int[] out, byte[] frame, int width, int height, int type) {
        int chromaStart = width * height;
        for (int row = 0; row < height; row++) {
            for (int col = 0; col < width; col++) {
                int v = frame[chromaStart + (row / 2) * width + (col / 2) * 2] & 0xFF;
                int u = frame[chromaStart + (row / 2) * width + (col / 2) * 2 + 1] & 0xFF;
                int pixel = argb(frame[row * width + col] & 0xFF, u, v);
                int index = row * width + col;
                if (type == LumivexDrawer.TYPE_ARGB) {
                    out[index] = pixel;
                } else {
                    for (int k = 0; k < 3; k++) {  // B, G, R: the colour int's low three bytes
                        int at = 3 * index + k;
                        int shift = 8 * (at % 4);
                        int value = (pixel >>> (8 * k)) & 0xFF;
                        out[at / 4] = (out[at / 4] & ~(0xFF << shift)) | value << shift;
                    }
                }
            }
        }
    }

    static int frameBytes(int width, int height) {
        return width * height + width * ((height + 1) / 2) + (width & 1);
    }

    static int outputInts(int width, int height, int type) {
        return type == LumivexDrawer.TYPE_ARGB ? width * height : (3 * width * height + 3) / 4;
    }
}
