package android.graphics;

import java.nio.Buffer;

/** What the docs' snippets call of Android's Bitmap; compile-time only. */
public final class Bitmap {
    public enum Config { ARGB_8888 }

    private Bitmap() {}

    public static Bitmap createBitmap(int width, int height, Config config) {
        throw new UnsupportedOperationException("stub");
    }

    public int getWidth() {
        throw new UnsupportedOperationException("stub");
    }

    public int getHeight() {
        throw new UnsupportedOperationException("stub");
    }

    public void setPixels(int[] pixels, int offset, int stride, int x, int y, int width, int height) {
        throw new UnsupportedOperationException("stub");
    }

    public void copyPixelsFromBuffer(Buffer src) {
        throw new UnsupportedOperationException("stub");
    }
}
