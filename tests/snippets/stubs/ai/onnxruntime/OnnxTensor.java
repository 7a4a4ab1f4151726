package ai.onnxruntime;

import java.nio.FloatBuffer;

/** What the docs' snippets call of ONNX Runtime's OnnxTensor; compile-time only. */
public final class OnnxTensor implements AutoCloseable {
    private OnnxTensor() {}

    /** A direct FloatBuffer in the native order is used where it is, not copied. */
    public static OnnxTensor createTensor(OrtEnvironment env, FloatBuffer data, long[] shape) {
        return new OnnxTensor();
    }

    @Override
    public void close() {}
}
