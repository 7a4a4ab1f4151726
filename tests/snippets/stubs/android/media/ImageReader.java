package android.media;

/** What the docs' snippets call of Camera2's ImageReader; compile-time only. */
public abstract class ImageReader implements AutoCloseable {
    /** Null when no new image is there. */
    public abstract Image acquireLatestImage();

    @Override
    public abstract void close();
}
