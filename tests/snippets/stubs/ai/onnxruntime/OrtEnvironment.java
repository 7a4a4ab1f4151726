package ai.onnxruntime;

/** What the docs' snippets call of ONNX Runtime's OrtEnvironment; compile-time only. */
public final class OrtEnvironment {
    private OrtEnvironment() {}

    public static OrtEnvironment getEnvironment() {
        return new OrtEnvironment();
    }
}
