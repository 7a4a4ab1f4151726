package qx.vorlane.tessamir;

import java.nio.ByteBuffer;

/**
 * Converts YUV 4:2:0 frames as Camera2 and CameraX deliver them
 * ({@code ImageFormat.YUV_420_888}: three planes in direct buffers, padded row
 * strides, chroma pixel stride 1 or 2) into RGB pixels in a direct buffer, in
 * the colour matrix the frame was made in, turned upright.
 *
 * <h2>Source</h2>
 * For the pixel at ({@code row}, {@code col}), Y is byte
 * {@code row * yRowStride + col} of {@code y}; U is byte
 * {@code (row >> 1) * uvRowStride + (col >> 1) * uvPixelStride} of {@code u},
 * and V the byte at the same index of {@code v}. Indices count from each
 * buffer's first byte (index 0) whatever its position, and its capacity
 * bounds them. With pixel stride 2 the {@code u} and {@code v} planes may be
 * views one byte apart into one buffer, in either order. Samples are unsigned
 * bytes.
 *
 * <h2>Output</h2>
 * The frame is turned clockwise by {@code rotation} (0, 90, 180 or 270, as
 * {@code ImageInfo.getRotationDegrees()} reports it), then, if
 * {@code mirror}, flipped left to right. The output is {@code width} &times;
 * {@code height} pixels at 0 and 180 degrees and {@code height} &times;
 * {@code width} at 90 and 270. Output row {@code r} starts at byte
 * {@code r * dstRowStride} of {@code dst}; each pixel takes 4 bytes
 * ({@link #BGRA}, {@link #RGBA}), 3 ({@link #RGB}, {@link #BGR}), alpha
 * 255, or 1 ({@link #GRAY}: the matrix's colour of (Y, 128, 128), whose R, G
 * and B are equal; for {@link #BT601_FULL} the Y itself). A {@code GRAY}
 * conversion reads no chroma sample (the planes are still checked as for
 * any layout). Bytes between the rows and after the last pixel are left as
 * they were.
 *
 * <h2>Colour matrices</h2>
 * Integers with 10 fractional bits, each channel clamped to 0..255, with
 * {@code v = V - 128}, {@code u = U - 128} and, in video range,
 * {@code L = 1192 (Y - 16)} (0 when {@code Y < 16}), in full range
 * {@code L = 1024 Y}:
 * <ul>
 * <li>{@link #BT601_VIDEO}: {@code R = L + 1634 v}, {@code G = L - 833 v - 400 u},
 * {@code B = L + 2066 u}, truncated: exactly {@link LumivexDrawer}'s arithmetic.</li>
 * <li>{@link #BT601_FULL}: {@code R = L + 1436 v}, {@code G = L - 352 u - 731 v},
 * {@code B = L + 1815 u}, rounded to nearest: camera frames (JFIF).</li>
 * <li>{@link #BT709_VIDEO}: {@code R = L + 1836 v}, {@code G = L - 218 u - 546 v},
 * {@code B = L + 2163 u}, rounded: HD video.</li>
 * <li>{@link #BT709_FULL}: {@code R = L + 1613 v}, {@code G = L - 192 u - 479 v},
 * {@code B = L + 1900 u}, rounded.</li>
 * <li>{@link #BT2020_VIDEO}: {@code R = L + 1719 v}, {@code G = L - 192 u - 666 v},
 * {@code B = L + 2193 u}, rounded: UHD and HDR video.</li>
 * <li>{@link #BT2020_FULL}: {@code R = L + 1510 v}, {@code G = L - 169 u - 585 v},
 * {@code B = L + 1927 u}, rounded.</li>
 * </ul>
 * The matrix gives the non-linear R'G'B' the frame was coded in: no
 * transfer function (HLG, PQ) is applied. {@link #matrixOf(int)} and
 * {@link #matrixOf(int, int)} pick the matrix a frame's data space or a
 * decoder's format names.
 *
 * <h2>Errors</h2>
 * Every argument is checked before any byte of {@code dst} is written; on an
 * error nothing is written. A {@code null} buffer throws
 * {@link NullPointerException} ("u is null"). A buffer that is not direct, a
 * read-only {@code dst}, a size or stride out of range, an unknown matrix,
 * layout or rotation, a buffer smaller than the frame needs ("y holds 100
 * bytes; a 640x480 frame needs 307200") or a {@code dst} that shares bytes
 * with a source ("dst overlaps y") throws {@link IllegalArgumentException}
 * naming the parameter. The planes need: {@code y}
 * {@code (height - 1) * yRowStride + width} bytes; {@code u} and {@code v}
 * each {@code (ceil(height / 2) - 1) * uvRowStride + (ceil(width / 2) - 1) *
 * uvPixelStride + 1}; {@code dst} {@code (H' - 1) * dstRowStride + W' * bpp}
 * for an output of W' &times; H' pixels.
 *
 * <p>The call is synchronous, keeps no state, copies nothing and may run on
 * any number of threads at once, as long as no two concurrent calls share a
 * destination.
 */
public final class YuvConverter {
    /** BT.601 video range, truncated: exactly {@link LumivexDrawer}'s arithmetic. */
    public static final int BT601_VIDEO = 0;
    /** BT.601 full range (JFIF), rounded: what camera frames are made in. */
    public static final int BT601_FULL = 1;
    /** BT.709 video range, rounded: HD video. */
    public static final int BT709_VIDEO = 2;
    /** BT.709 full range, rounded. */
    public static final int BT709_FULL = 3;
    /** BT.2020 video range, rounded: UHD and HDR video. */
    public static final int BT2020_VIDEO = 4;
    /** BT.2020 full range, rounded. */
    public static final int BT2020_FULL = 5;

    /** Bytes B, G, R, A: little-endian ARGB colour ints, {@link LumivexDrawer}'s type 2. */
    public static final int BGRA = 0;
    /** Bytes R, G, B, A: the memory of an {@code ARGB_8888} Bitmap, for {@code copyPixelsFromBuffer}. */
    public static final int RGBA = 1;
    /** Bytes R, G, B: ML input tensors. */
    public static final int RGB = 2;
    /** Bytes B, G, R: {@link LumivexDrawer}'s 24-bit layout, and OpenCV's. */
    public static final int BGR = 3;
    /** One byte a pixel, the grey of (Y, 128, 128) in the matrix: single-channel models, luma images. */
    public static final int GRAY = 4;

    static {
        System.loadLibrary("ondavel");
    }

    private YuvConverter() {}

    /**
     * The matrix of a frame in an Android data space, as {@code Image.getDataSpace()}
     * reports it: its standard (bits 16 to 21: 1 BT.709; 2, 3, 4 and 5 BT.601; 6
     * BT.2020) and its range (bits 27 to 29: 1 full, 2 limited). The transfer
     * function it names plays no part.
     *
     * @param dataSpace a data space, such as {@code DataSpace.DATASPACE_JFIF} (BT.601 full range)
     * @return {@link #BT601_VIDEO}, {@link #BT601_FULL}, {@link #BT709_VIDEO}, {@link #BT709_FULL},
     *     {@link #BT2020_VIDEO} or {@link #BT2020_FULL}
     * @throws IllegalArgumentException if the standard or the range is another or unspecified (0),
     *     naming it: "dataSpace 0 has standard 0 (unspecified); it must be 1 (BT.709), 2 to 5
     *     (BT.601) or 6 (BT.2020)"
     */
    public static int matrixOf(int dataSpace) {
        int standard = (dataSpace >>> 16) & 63, range = (dataSpace >>> 27) & 7;
        if (standard < 1 || standard > 6) {
            throw new IllegalArgumentException("dataSpace " + dataSpace + " has standard " + named(standard)
                    + "; it must be 1 (BT.709), 2 to 5 (BT.601) or 6 (BT.2020)");
        }
        if (range < 1 || range > 2) {
            throw new IllegalArgumentException("dataSpace " + dataSpace + " has range " + named(range)
                    + "; it must be " + RANGES);
        }
        return matrix(standard == 1 ? BT709_VIDEO : standard == 6 ? BT2020_VIDEO : BT601_VIDEO, range);
    }

    /**
     * The matrix of a decoder's frames, by its {@code MediaFormat}'s
     * {@code KEY_COLOR_STANDARD} and {@code KEY_COLOR_RANGE}.
     *
     * @param colorStandard {@code COLOR_STANDARD_BT709} (1), {@code COLOR_STANDARD_BT601_PAL} (2),
     *     {@code COLOR_STANDARD_BT601_NTSC} (4) or {@code COLOR_STANDARD_BT2020} (6)
     * @param colorRange {@code COLOR_RANGE_FULL} (1) or {@code COLOR_RANGE_LIMITED} (2)
     * @return one of the six matrices, as {@link #matrixOf(int)}
     * @throws IllegalArgumentException if either is another value or unspecified (0), naming it:
     *     "colorRange is 0 (unspecified); it must be 1 (full) or 2 (limited)"
     */
    public static int matrixOf(int colorStandard, int colorRange) {
        if (colorStandard != 1 && colorStandard != 2 && colorStandard != 4 && colorStandard != 6) {
            throw new IllegalArgumentException("colorStandard is " + named(colorStandard)
                    + "; it must be 1 (BT.709), 2 (BT.601 PAL), 4 (BT.601 NTSC) or 6 (BT.2020)");
        }
        if (colorRange != 1 && colorRange != 2) {
            throw new IllegalArgumentException("colorRange is " + named(colorRange) + "; it must be " + RANGES);
        }
        return matrix(colorStandard == 1 ? BT709_VIDEO : colorStandard == 6 ? BT2020_VIDEO : BT601_VIDEO,
                colorRange);
    }

    private static final String RANGES = "1 (full) or 2 (limited)";

    private static String named(int value) {
        return value == 0 ? "0 (unspecified)" : Integer.toString(value);
    }

    /** A standard's video matrix, or the full one beside it (range 1). */
    private static int matrix(int video, int range) {
        if (range == 2) return video;
        return video == BT601_VIDEO ? BT601_FULL : video == BT709_VIDEO ? BT709_FULL : BT2020_FULL;
    }

    /**
     * Converts one frame into {@code dst}; see the class documentation.
     *
     * @param y the luma plane, a direct buffer
     * @param yRowStride bytes from one luma row to the next, at least {@code width}
     * @param u the U (Cb) plane, a direct buffer
     * @param v the V (Cr) plane, a direct buffer; may share bytes with {@code u}
     * @param uvRowStride bytes from one chroma row to the next
     * @param uvPixelStride bytes from one chroma sample to the next in a row: 1 or 2
     * @param width frame width in pixels, at least 1
     * @param height frame height in pixels, at least 1
     * @param matrix {@link #BT601_VIDEO}, {@link #BT601_FULL}, {@link #BT709_VIDEO}, {@link #BT709_FULL},
     *     {@link #BT2020_VIDEO} or {@link #BT2020_FULL}
     * @param dst the destination, a writable direct buffer sharing no byte with a source
     * @param dstRowStride bytes from one output row to the next
     * @param layout {@link #BGRA}, {@link #RGBA}, {@link #RGB}, {@link #BGR} or {@link #GRAY}
     * @param rotation clockwise degrees: 0, 90, 180 or 270
     * @param mirror whether to flip the turned frame left to right
     * @throws NullPointerException if a buffer is null
     * @throws IllegalArgumentException if any other argument is wrong; nothing is written
     */
    public static native void convert(ByteBuffer y, int yRowStride,
                                      ByteBuffer u, ByteBuffer v, int uvRowStride, int uvPixelStride,
                                      int width, int height, int matrix,
                                      ByteBuffer dst, int dstRowStride, int layout,
                                      int rotation, boolean mirror);
}
