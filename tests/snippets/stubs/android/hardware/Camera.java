package android.hardware;

/** What the docs' snippets use of the old camera API; compile-time only. */
public class Camera {
    public interface PreviewCallback {
        void onPreviewFrame(byte[] data, Camera camera);
    }
}
