package androidx.camera.core;

/** What the docs' snippets use of CameraX's ImageAnalysis; compile-time only. */
public final class ImageAnalysis {
    private ImageAnalysis() {}

    public interface Analyzer {
        void analyze(ImageProxy image);
    }
}
