package android.os;

/** What the docs' snippets read of Build; compile-time only. */
public final class Build {
    private Build() {}

    public static final class VERSION {
        private VERSION() {}

        public static final int SDK_INT = 0;
    }
}
