package ai.onnxruntime;

import java.util.Map;

/** What the docs' snippets call of ONNX Runtime's OrtSession; compile-time only. */
public final class OrtSession implements AutoCloseable {
    private OrtSession() {}

    public Result run(Map<String, OnnxTensor> inputs) {
        return new Result();
    }

    @Override
    public void close() {}

    public static final class Result implements AutoCloseable {
        @Override
        public void close() {}
    }
}
