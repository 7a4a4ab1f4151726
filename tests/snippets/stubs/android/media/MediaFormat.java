package android.media;

/** What the docs' snippets call of MediaFormat; compile-time only. */
public final class MediaFormat {
    public static final String KEY_COLOR_STANDARD = "color-standard";
    public static final String KEY_COLOR_RANGE = "color-range";

    public boolean containsKey(String name) {
        return false;
    }

    public int getInteger(String name) {
        return 0;
    }
}
