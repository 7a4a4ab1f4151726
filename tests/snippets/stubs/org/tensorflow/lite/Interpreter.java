package org.tensorflow.lite;

import java.io.File;

/** What the docs' snippets call of TensorFlow Lite's Interpreter; compile-time only. */
public class Interpreter implements AutoCloseable {
    public Interpreter(File model) {}

    public void run(Object input, Object output) {}

    @Override
    public void close() {}
}
