package qx.vorlane.tessamir;

/**
 * Converts NV21 (YUV420SP) camera frames to RGB pixels in native code, with
 * integer BT.601 video-range arithmetic.
 *
 * <h2>Frame layout</h2>
 * A {@code width} &times; {@code height} frame holds a luma plane of
 * {@code width * height} bytes, one Y per pixel row by row, followed by one
 * chroma row per two pixel rows. Each chroma row is {@code width} bytes of
 * interleaved pairs, V (Cr) first, then U (Cb); one pair serves a 2 &times; 2
 * block of pixels. Samples are unsigned bytes.
 *
 * <h2>Output layouts</h2>
 * <ul>
 * <li>{@link #TYPE_ARGB} (2): one opaque colour int per pixel, row-major,
 * {@code 0xFF000000 | r << 16 | g << 8 | b}, ready for
 * {@code Bitmap.setPixels} or {@code Bitmap.createBitmap(int[], ...)}.</li>
 * <li>{@link #TYPE_RGB24} (1, and any other code): packed 24-bit pixels, three
 * bytes per pixel in the order B, G, R with no gaps, also across row ends.
 * Int {@code k} of the array holds bytes {@code 4k .. 4k + 3} of that byte
 * stream, byte {@code 4k} in its lowest 8 bits. Ints past the last pixel's
 * bytes are left as they were.</li>
 * </ul>
 *
 * <h2>Array sizes</h2>
 * <ul>
 * <li>{@code yuv420sp}: at least {@code width * height + width * ((height + 1) / 2)}
 * bytes, plus one more when {@code width} is odd.</li>
 * <li>{@code rgb}: at least {@code width * height} ints for {@link #TYPE_ARGB},
 * {@code (3 * width * height + 3) / 4} ints otherwise.</li>
 * </ul>
 * A {@code width} or {@code height} of zero or less converts nothing and needs
 * no room.
 *
 * <h2>Errors</h2>
 * A {@code null} array throws {@link NullPointerException}, and an array
 * shorter than the sizes above throws {@link IllegalArgumentException} whose
 * message names the array, its length and the length the frame needs, such
 * as "yuv420sp holds 460799 bytes; a 640x480 frame needs 460800". Either way
 * the call writes nothing. If the VM cannot give the library access to the
 * arrays it throws its own {@link OutOfMemoryError}, again with nothing
 * written.
 *
 * <p>The call is synchronous, keeps no state and may run on any number of
 * threads at once, as long as no two concurrent calls share a destination
 * array.
 */
public final class LumivexDrawer {
    /** Packed 24-bit output: bytes B, G, R per pixel. Any code but 2 does the same. */
    public static final int TYPE_RGB24 = 1;
    /** Opaque 32-bit ARGB colour ints, one per pixel. */
    public static final int TYPE_ARGB = 2;

    static {
        System.loadLibrary("ondavel");
    }

    private LumivexDrawer() {}

    /**
     * Converts one NV21 frame into {@code rgb}.
     *
     * @param rgb destination, see the class documentation for its layout and size
     * @param yuv420sp the NV21 frame
     * @param width frame width in pixels
     * @param height frame height in pixels
     * @param type {@link #TYPE_ARGB} for colour ints, anything else for packed 24-bit pixels
     * @throws NullPointerException if {@code rgb} or {@code yuv420sp} is null
     * @throws IllegalArgumentException if either array is too short for the frame
     */
    public static native void decodeYUV420SP(int[] rgb, byte[] yuv420sp, int width, int height, int type);
}
