package androidx.camera.core;

import java.nio.ByteBuffer;

/** What the docs' snippets call of CameraX's ImageProxy; compile-time only. */
public interface ImageProxy extends AutoCloseable {
    interface PlaneProxy {
        ByteBuffer getBuffer();

        int getRowStride();

        int getPixelStride();
    }

    PlaneProxy[] getPlanes();

    int getWidth();

    int getHeight();

    ImageInfo getImageInfo();

    @Override
    void close();
}
