package android.media;

import java.nio.ByteBuffer;

/** What the docs' snippets call of Camera2's Image; compile-time only. */
public abstract class Image implements AutoCloseable {
    public abstract static class Plane {
        public abstract ByteBuffer getBuffer();

        public abstract int getRowStride();

        public abstract int getPixelStride();
    }

    public abstract Plane[] getPlanes();

    public abstract int getWidth();

    public abstract int getHeight();

    public abstract int getDataSpace();

    @Override
    public abstract void close();
}
