package qx.vorlane.tessamir;

import java.nio.Buffer;
import java.nio.ByteBuffer;

/**
 * Turns a camera frame straight into the input tensor of a model, in one
 * pass: crop, fit, resize, turn, colour, element type and layout, from the
 * same planes {@link YuvConverter#convert} takes into the model's input
 * buffer, with exactly defined arithmetic and the same bytes on every ABI.
 *
 * <p>Build one per model input with {@link Builder} and reuse it, and the
 * buffer it fills, for every frame. It is immutable: any number of threads
 * may call {@code fill} at once, as long as no two concurrent calls share a
 * destination.
 *
 * <h2>The upright frame</h2>
 * The frame arguments mean exactly what they mean for
 * {@link YuvConverter#convert}: planes from index 0, strides, chroma pixel
 * stride 1 or 2, U and V as views one byte apart in either order, the three
 * matrices, the clockwise {@code rotation} and then {@code mirror}. Turned
 * that way the frame is an upright image of W&prime; &times; H&prime; pixels
 * (the frame's width and height, swapped at 90 and 270 degrees), each pixel
 * with the Y, U and V of its source pixel; U and V repeat over each 2 &times;
 * 2 block, as {@code convert} reads them.
 *
 * <h2>Crop and fit</h2>
 * The crop is a rectangle of the upright image, at least 1 &times; 1 and
 * inside it ({@code cropX}, {@code cropY}, {@code cropWidth},
 * {@code cropHeight}; the shorter {@code fill} takes the whole upright image).
 * The fit picks a source rectangle inside the crop and a destination
 * rectangle inside the W &times; H tensor, in integers, where {@code a &divide; b}
 * rounds half up, as {@code (2a + b) / (2b)}:
 * <ul>
 * <li>{@link #STRETCH}: the crop onto the whole tensor.</li>
 * <li>{@link #CENTER_CROP}: the largest centred part of the crop with the
 * tensor's aspect, onto the whole tensor. If {@code cw&middot;H > ch&middot;W}, width
 * {@code max(1, ch&middot;W &divide; H)} at {@code cx + (cw - width) / 2} (rounded down);
 * if {@code cw&middot;H < ch&middot;W}, height {@code max(1, cw&middot;H &divide; W)} at
 * {@code cy + (ch - height) / 2}; otherwise the whole crop.</li>
 * <li>{@link #LETTERBOX}: the whole crop onto the largest centred rectangle
 * of its aspect. If {@code cw&middot;H > ch&middot;W}, width W and height
 * {@code max(1, ch&middot;W &divide; cw)} at row {@code (H - height) / 2}; if
 * {@code cw&middot;H < ch&middot;W}, height H and width {@code max(1, cw&middot;H &divide; ch)} at column
 * {@code (W - width) / 2}; otherwise the whole tensor. Every tensor pixel
 * outside it has the {@link Builder#pad pad} value in R, G and B.</li>
 * </ul>
 * {@link #placement} returns both rectangles, so boxes a model finds map back
 * to the frame; {@code fill} uses exactly those.
 *
 * <h2>Filters</h2>
 * Y, U and V are resampled separately from the source rectangle (sx, sy, sw,
 * sh) to the destination rectangle (dw &times; dh), in upright coordinates
 * where pixel k covers [k, k + 1). Destination pixel (i, j) of the rectangle
 * sits at {@code x = sx + (j + &frac12;)&middot;sw / dw - &frac12;}, {@code y = sy + (i + &frac12;)&middot;sh / dh - &frac12;}
 * (half-pixel centres, as OpenCV's {@code INTER_LINEAR}, TensorFlow 2 and
 * PyTorch with {@code align_corners=False}).
 * <ul>
 * <li>{@link #NEAREST}: the pixel at column {@code sx + &lfloor;(2j + 1)&middot;sw / (2dw)&rfloor;}
 * and row {@code sy + &lfloor;(2i + 1)&middot;sh / (2dh)&rfloor;}, exactly, so its colour is
 * exactly {@code convert}'s colour of that pixel.</li>
 * <li>{@link #BILINEAR}: the 2 &times; 2 interpolation at (x, y), taps clamped
 * to the source rectangle.</li>
 * <li>{@link #AREA}: along an axis that shrinks or keeps its size, pixel j
 * averages the source interval {@code [sx + j&middot;sw / dw, sx + (j + 1)&middot;sw / dw)},
 * each pixel weighted by its overlap (OpenCV's {@code INTER_AREA} for
 * shrinking); along an axis that grows, {@code BILINEAR}'s weights. The two
 * axes' weights multiply.</li>
 * </ul>
 * Each filtered Y, U and V is the floor or the ceiling of the exact
 * real-valued result, and nearly always the nearest: each axis's weights
 * are whole numbers summing to 2^14, so the value before its one rounding
 * (half up) lies within 0.24 of the real one. Every path gives the same
 * bytes on every CPU. At equal sizes every filter gives the source pixels
 * exactly, so a {@code STRETCH} of the whole frame to its own size is byte
 * for byte {@code convert}'s output.
 *
 * <h2>Colour, elements and layout</h2>
 * The colour is the matrix's integer formula (see {@link YuvConverter})
 * applied to the filtered Y, U and V; for {@code YuvConverter.GRAY}, one
 * channel, only Y is filtered (no chroma sample is read) and the element is
 * the grey of (Y, 128, 128), as {@code convert}'s {@code GRAY}. Each channel value v (0..255) becomes
 * an element: {@link #UINT8} the byte v; {@link #INT8} the signed byte
 * {@code v - 128}; {@link #FLOAT32} the float nearest to
 * {@code (v - mean[c]) / std[c]} computed in double precision, written in the
 * platform's native byte order. {@code RGBA} and {@code BGRA} add alpha 255
 * and take {@code UINT8} and {@code NHWC} only. {@link #NHWC} puts element
 * (i, j, c) at {@code (i&middot;W + j)&middot;C + c}, {@link #NCHW} at
 * {@code (c&middot;H + i)&middot;W + j}, where C is 1, 3 or 4 (one channel: NHWC and NCHW are the same bytes) and c counts in the order's
 * sequence (channel 0 of {@code BGR} is blue). Elements count from index 0 of
 * {@code dst} (a {@code FloatBuffer} counts floats). Every element of the
 * tensor is written and nothing past {@link #byteCount()}. {@code dst}'s
 * position and limit are neither read nor moved: the tensor goes to its
 * first {@link #byteCount()} bytes whatever they say, also past a limit
 * below that; only the capacity is checked. {@code slice()} a buffer to fill
 * it from elsewhere.
 *
 * <h2>Errors</h2>
 * The builder refuses values out of range and combinations that cannot be
 * ({@link IllegalArgumentException} naming the method and value, e.g.
 * "filter is 7; it must be NEAREST, BILINEAR or AREA"). {@code fill} checks
 * everything before it writes, and writes nothing on an error: the frame as
 * {@code convert} checks it; the crop ("crop 0,0 1100x1080 is not inside the
 * 1080x1920 upright frame"); {@code dst}, which must be a direct, writable
 * {@code ByteBuffer} (or for {@code FLOAT32} also a {@code FloatBuffer}) in
 * the native byte order for {@code FLOAT32} ("dst is BIG_ENDIAN; FLOAT32
 * tensors are written in the native order, LITTLE_ENDIAN": call
 * {@code order(ByteOrder.nativeOrder())} on it), holding
 * {@link #byteCount()} bytes ("dst holds 602108 bytes; a 224x224x3 FLOAT32
 * tensor needs 602112") and sharing none with a plane. A {@code null} buffer
 * throws {@link NullPointerException}.
 */
public final class ModelInput {
    /** Unsigned bytes 0..255. */
    public static final int UINT8 = 0;
    /** Signed bytes {@code v - 128}: int8-quantised models whose zero point is -128. */
    public static final int INT8 = 1;
    /** Floats {@code (v - mean) / std}, in the native byte order. */
    public static final int FLOAT32 = 2;

    /** Channels last: element (i, j, c) at {@code (i&middot;W + j)&middot;C + c}. */
    public static final int NHWC = 0;
    /** Channels first, in planes: element (i, j, c) at {@code (c&middot;H + i)&middot;W + j}. */
    public static final int NCHW = 1;

    /** The pixel whose centre is nearest: exactly a source pixel's colour. */
    public static final int NEAREST = 0;
    /** Two-by-two interpolation at half-pixel centres. */
    public static final int BILINEAR = 1;
    /** The average of the pixels each output pixel covers; BILINEAR along an axis that grows. */
    public static final int AREA = 2;

    /** The crop onto the whole tensor, its aspect changed. */
    public static final int STRETCH = 0;
    /** The largest centred part of the crop with the tensor's aspect. */
    public static final int CENTER_CROP = 1;
    /** The whole crop, its aspect kept, centred; the rest is the pad value. */
    public static final int LETTERBOX = 2;

    /** The largest width or height of a tensor. */
    static final int SIDE_MAX = 16384;
    static final String[] TYPE_NAMES = {"UINT8", "INT8", "FLOAT32"};
    static final String[] ORDER_NAMES = {"BGRA", "RGBA", "RGB", "BGR", "GRAY"};

    static {
        System.loadLibrary("ondavel");
    }

    /** Sets up a {@link ModelInput}; each setter checks its value. Not thread-safe; the result is. */
    public static final class Builder {
        final int width, height;
        int order = YuvConverter.RGB, type = UINT8, layout = NHWC, filter = BILINEAR, fit = STRETCH, pad;
        float[] mean, std;

        /**
         * @param width the model's input width in pixels, 1 to 16384
         * @param height the model's input height in pixels, 1 to 16384
         * @throws IllegalArgumentException if a size is out of range
         */
        public Builder(int width, int height) {
            this.width = inRange("width", width, 1, SIDE_MAX);
            this.height = inRange("height", height, 1, SIDE_MAX);
        }

        /**
         * Takes {@link YuvConverter}'s byte-order constants, not this class's
         * tensor layouts: {@link #NHWC} and {@link #NCHW} share their values
         * with {@code YuvConverter.BGRA} and {@code RGBA}, so
         * {@code order(ModelInput.NCHW)} sets {@code RGBA}. The layout is
         * {@link #layout(int)}'s.
         *
         * @param order the channel order, a constant of {@link YuvConverter}: {@code YuvConverter.RGB} (the
         *     default), {@code BGR}, {@code RGBA}, {@code BGRA}, or {@code GRAY} for one channel, the grey of the
         *     filtered Y alone (no chroma read)
         * @return this builder
         * @throws IllegalArgumentException if the value is none of those
         */
        public Builder order(int order) {
            this.order = oneOf("order", order, ORDER_NAMES);
            return this;
        }

        /**
         * @param type the element type: {@link #UINT8} (the default), {@link #INT8} or {@link #FLOAT32}
         * @return this builder
         * @throws IllegalArgumentException if the value is none of those
         */
        public Builder type(int type) {
            this.type = oneOf("type", type, TYPE_NAMES);
            return this;
        }

        /**
         * @param layout the tensor layout: {@link #NHWC} (the default) or {@link #NCHW}
         * @return this builder
         * @throws IllegalArgumentException if the value is neither
         */
        public Builder layout(int layout) {
            this.layout = oneOf("layout", layout, "NHWC", "NCHW");
            return this;
        }

        /**
         * Each FLOAT32 element is {@code (v - mean[c]) / std[c]} for channel
         * c = R, G, B, or for {@code GRAY} its one channel; without this call,
         * mean 0 and std 1. The arrays are copied; {@link #build()} checks
         * that they hold as many values as the order has channels.
         *
         * @param mean three finite values, R, G, B; or one, for {@code GRAY}
         * @param std as many finite values other than 0
         * @return this builder
         * @throws NullPointerException if an array is null
         * @throws IllegalArgumentException if an array holds neither 1 nor 3 values, the two differ in length, or
         *     a value is not allowed
         */
        public Builder normalize(float[] mean, float[] std) {
            float[] m = channels("mean", mean), s = channels("std", std);
            if (m.length != s.length)
                throw new IllegalArgumentException("mean holds " + m.length + " and std " + s.length
                        + " values; they must hold as many");
            for (int c = 0; c < m.length; c++) {
                if (Float.isNaN(m[c]) || Float.isInfinite(m[c]))
                    throw new IllegalArgumentException("mean[" + c + "] is " + m[c] + "; it must be finite");
                if (Float.isNaN(s[c]) || Float.isInfinite(s[c]) || s[c] == 0)
                    throw new IllegalArgumentException("std[" + c + "] is " + s[c] + "; it must be finite and not 0");
            }
            this.mean = m;
            this.std = s;
            return this;
        }

        /**
         * @param filter the filter: {@link #BILINEAR} (the default), {@link #NEAREST} or {@link #AREA}
         * @return this builder
         * @throws IllegalArgumentException if the value is none of those
         */
        public Builder filter(int filter) {
            this.filter = oneOf("filter", filter, "NEAREST", "BILINEAR", "AREA");
            return this;
        }

        /**
         * @param fit the fit: {@link #STRETCH} (the default), {@link #CENTER_CROP} or {@link #LETTERBOX}
         * @return this builder
         * @throws IllegalArgumentException if the value is none of those
         */
        public Builder fit(int fit) {
            this.fit = oneOf("fit", fit, "STRETCH", "CENTER_CROP", "LETTERBOX");
            return this;
        }

        /**
         * The pad serves {@link #LETTERBOX} alone, the one fit that leaves
         * part of the tensor uncovered; with {@link #STRETCH} or
         * {@link #CENTER_CROP} it is kept but fills nothing.
         *
         * @param value LETTERBOX's value in R, G and B around the fitted crop, 0 to 255 (default 0)
         * @return this builder
         * @throws IllegalArgumentException if the value is out of range
         */
        public Builder pad(int value) {
            this.pad = inRange("pad", value, 0, 255);
            return this;
        }

        /**
         * @return the ModelInput, which keeps no reference to this builder
         * @throws IllegalArgumentException if {@code RGBA} or {@code BGRA} is
         *     set with a type other than UINT8 or with NCHW, {@code normalize}
         *     with a type other than FLOAT32 or with a count of values other
         *     than the order's channels ("normalize has 3 values; GRAY takes
         *     1"), the tensor takes more than 2^31 - 1 bytes, or
         *     {@code normalize}'s values make an element
         *     {@code (v - mean[c]) / std[c]} that is not a finite float (a std
         *     of 1e-45, say)
         */
        public ModelInput build() {
            boolean alpha = order == YuvConverter.RGBA || order == YuvConverter.BGRA;
            int channels = colourChannels(order), pixelBytes = alpha ? 4 : channels;
            if (alpha && type != UINT8)
                throw new IllegalArgumentException("order " + ORDER_NAMES[order] + " takes type UINT8 only, not "
                        + TYPE_NAMES[type]);
            if (alpha && layout != NHWC)
                throw new IllegalArgumentException("order " + ORDER_NAMES[order] + " takes layout NHWC only, not NCHW");
            if (mean != null && type != FLOAT32)
                throw new IllegalArgumentException("normalize takes type FLOAT32 only, not " + TYPE_NAMES[type]);
            if (mean != null && mean.length != channels)
                throw new IllegalArgumentException("normalize has " + mean.length + (mean.length == 1 ? " value; " : " values; ")
                        + ORDER_NAMES[order] + " takes " + channels);
            long bytes = (long) width * height * pixelBytes * (type == FLOAT32 ? 4 : 1);
            if (bytes > Integer.MAX_VALUE)
                throw new IllegalArgumentException("a " + width + "x" + height + "x" + pixelBytes + " " + TYPE_NAMES[type]
                        + " tensor takes " + bytes + " bytes; one ByteBuffer holds at most " + Integer.MAX_VALUE);
            return new ModelInput(this, (int) bytes, type == FLOAT32 ? elements(channels) : null);
        }

        /** FLOAT32's elements of R for v = 0..255, then G, then B (GRAY: its one), each a finite float. */
        private float[] elements(int channels) {
            float[] elements = new float[channels * 256];
            for (int c = 0; c < channels; c++) {
                double m = mean == null ? 0 : mean[c], s = std == null ? 1 : std[c];
                for (int v = 0; v < 256; v++) elements[c * 256 + v] = (float) ((v - m) / s);
                // |v - m| is largest at the end farther from m, and so is the element if one is infinite.
                int far = m < 127.5 ? 255 : 0;
                float end = elements[c * 256 + far];
                if (Float.isInfinite(end))
                    throw new IllegalArgumentException("normalize's mean[" + c + "] and std[" + c + "] make element ("
                            + far + " - mean[" + c + "]) / std[" + c + "] infinite as a float; every element must be finite");
            }
            return elements;
        }

        private static int inRange(String name, int value, int low, int high) {
            if (value < low || value > high)
                throw new IllegalArgumentException(name + " is " + value + "; it must be " + low + " to " + high);
            return value;
        }

        private static int oneOf(String name, int value, String... names) {
            if (value >= 0 && value < names.length) return value;
            StringBuilder rule = new StringBuilder();
            for (int i = 0; i < names.length; i++)
                rule.append(i == 0 ? "" : i == names.length - 1 ? " or " : ", ").append(names[i]);
            throw new IllegalArgumentException(name + " is " + value + "; it must be " + rule);
        }

        private static float[] channels(String name, float[] values) {
            if (values == null) throw new NullPointerException(name + " is null");
            if (values.length != 1 && values.length != 3)
                throw new IllegalArgumentException(name + " holds " + values.length
                        + " values; it must hold 3 (R, G, B) or 1 (GRAY)");
            return values.clone();
        }
    }

    /** The colour channels of a tensor pixel in an order: R, G and B (beside any alpha), or GRAY's one. */
    static int colourChannels(int order) {
        return order == YuvConverter.GRAY ? 1 : 3;
    }

    private final int width, height, order, type, layout, filter, fit, pad, byteCount;
    /** FLOAT32: the elements of R for v = 0..255, then G, then B (GRAY: its one channel's); null otherwise. Never exposed. */
    private final float[] elements;

    ModelInput(Builder b, int byteCount, float[] elements) {
        width = b.width;
        height = b.height;
        order = b.order;
        type = b.type;
        layout = b.layout;
        filter = b.filter;
        fit = b.fit;
        pad = b.pad;
        this.byteCount = byteCount;
        this.elements = elements;
    }

    /** @return the tensor's width in pixels */
    public int width() {
        return width;
    }

    /** @return the tensor's height in pixels */
    public int height() {
        return height;
    }

    /** @return the bytes one tensor takes: width &times; height &times; channels &times; bytes per element */
    public int byteCount() {
        return byteCount;
    }

    /**
     * The rectangles {@code fill} uses for this crop of an upright frame of
     * {@code uprightWidth} &times; {@code uprightHeight} pixels:
     * {@code {srcX, srcY, srcW, srcH, dstX, dstY, dstW, dstH}}, the source in
     * upright-frame pixels and the destination in tensor pixels. A point
     * (x, y) of the tensor maps back to {@code srcX + (x - dstX)&middot;srcW / dstW},
     * {@code srcY + (y - dstY)&middot;srcH / dstH} of the upright frame.
     *
     * @param uprightWidth the upright frame's width: the frame's width, or its height at 90 and 270 degrees
     * @param uprightHeight the upright frame's height
     * @param cropX the crop's left column in the upright frame
     * @param cropY the crop's top row in the upright frame
     * @param cropWidth the crop's width, at least 1
     * @param cropHeight the crop's height, at least 1
     * @return {@code {srcX, srcY, srcW, srcH, dstX, dstY, dstW, dstH}}
     * @throws IllegalArgumentException if a size is below 1 or the crop is not inside the frame
     */
    public int[] placement(int uprightWidth, int uprightHeight, int cropX, int cropY, int cropWidth, int cropHeight) {
        if (uprightWidth < 1) throw new IllegalArgumentException("uprightWidth is " + uprightWidth + "; it must be at least 1");
        if (uprightHeight < 1)
            throw new IllegalArgumentException("uprightHeight is " + uprightHeight + "; it must be at least 1");
        if (cropWidth < 1) throw new IllegalArgumentException("cropWidth is " + cropWidth + "; it must be at least 1");
        if (cropHeight < 1) throw new IllegalArgumentException("cropHeight is " + cropHeight + "; it must be at least 1");
        if (cropX < 0 || cropY < 0 || (long) cropX + cropWidth > uprightWidth || (long) cropY + cropHeight > uprightHeight)
            throw new IllegalArgumentException("crop " + cropX + "," + cropY + " " + cropWidth + "x" + cropHeight
                    + " is not inside the " + uprightWidth + "x" + uprightHeight + " upright frame");
        long cw = cropWidth, ch = cropHeight, w = width, h = height;
        int[] whole = {0, 0, width, height};
        if (fit == CENTER_CROP && cw * h > ch * w) {
            int part = atLeastOne(halfUp(ch * w, h));
            return rects(cropX + (cropWidth - part) / 2, cropY, part, cropHeight, whole);
        }
        if (fit == CENTER_CROP && cw * h < ch * w) {
            int part = atLeastOne(halfUp(cw * h, w));
            return rects(cropX, cropY + (cropHeight - part) / 2, cropWidth, part, whole);
        }
        if (fit == LETTERBOX && cw * h > ch * w) {
            int part = atLeastOne(halfUp(ch * w, cw));
            return rects(cropX, cropY, cropWidth, cropHeight, new int[] {0, (height - part) / 2, width, part});
        }
        if (fit == LETTERBOX && cw * h < ch * w) {
            int part = atLeastOne(halfUp(cw * h, ch));
            return rects(cropX, cropY, cropWidth, cropHeight, new int[] {(width - part) / 2, 0, part, height});
        }
        return rects(cropX, cropY, cropWidth, cropHeight, whole);
    }

    private static long halfUp(long a, long b) {
        return (2 * a + b) / (2 * b);
    }

    private static int atLeastOne(long n) {
        return n < 1 ? 1 : (int) n;
    }

    private static int[] rects(int x, int y, int w, int h, int[] dst) {
        return new int[] {x, y, w, h, dst[0], dst[1], dst[2], dst[3]};
    }

    /**
     * Fills {@code dst} with the tensor of the whole upright frame; see the
     * class documentation. The frame arguments are {@link YuvConverter#convert}'s.
     *
     * @param y the luma plane, a direct buffer
     * @param yRowStride bytes from one luma row to the next, at least {@code width}
     * @param u the U (Cb) plane, a direct buffer
     * @param v the V (Cr) plane, a direct buffer; may share bytes with {@code u}
     * @param uvRowStride bytes from one chroma row to the next
     * @param uvPixelStride bytes from one chroma sample to the next in a row: 1 or 2
     * @param width frame width in pixels, at least 1
     * @param height frame height in pixels, at least 1
     * @param matrix one of {@code YuvConverter}'s matrices, such as {@code YuvConverter.BT601_FULL}
     * @param rotation clockwise degrees: 0, 90, 180 or 270
     * @param mirror whether to flip the turned frame left to right
     * @param dst a direct {@code ByteBuffer}, or for FLOAT32 also a direct
     *     {@code FloatBuffer}, writable, of at least {@link #byteCount()} bytes
     *     of capacity; for FLOAT32 in the native byte order. Its first
     *     {@link #byteCount()} bytes are written, whatever its position and
     *     limit, which stay as they are
     * @throws NullPointerException if a buffer is null
     * @throws IllegalArgumentException if any other argument is wrong; nothing is written
     */
    public void fill(ByteBuffer y, int yRowStride, ByteBuffer u, ByteBuffer v, int uvRowStride, int uvPixelStride,
                     int width, int height, int matrix, int rotation, boolean mirror, Buffer dst) {
        boolean across = rotation == 90 || rotation == 270;
        fill(y, yRowStride, u, v, uvRowStride, uvPixelStride, width, height, matrix, rotation, mirror,
                0, 0, across ? height : width, across ? width : height, dst);
    }

    /**
     * Fills {@code dst} with the tensor of a crop of the upright frame; see
     * the class documentation. The frame arguments are
     * {@link YuvConverter#convert}'s.
     *
     * @param y the luma plane, a direct buffer
     * @param yRowStride bytes from one luma row to the next, at least {@code width}
     * @param u the U (Cb) plane, a direct buffer
     * @param v the V (Cr) plane, a direct buffer; may share bytes with {@code u}
     * @param uvRowStride bytes from one chroma row to the next
     * @param uvPixelStride bytes from one chroma sample to the next in a row: 1 or 2
     * @param width frame width in pixels, at least 1
     * @param height frame height in pixels, at least 1
     * @param matrix one of {@code YuvConverter}'s matrices, such as {@code YuvConverter.BT601_FULL}
     * @param rotation clockwise degrees: 0, 90, 180 or 270
     * @param mirror whether to flip the turned frame left to right
     * @param cropX the crop's left column in the upright frame
     * @param cropY the crop's top row in the upright frame
     * @param cropWidth the crop's width, at least 1
     * @param cropHeight the crop's height, at least 1
     * @param dst a direct {@code ByteBuffer}, or for FLOAT32 also a direct
     *     {@code FloatBuffer}, writable, of at least {@link #byteCount()} bytes
     *     of capacity; for FLOAT32 in the native byte order. Its first
     *     {@link #byteCount()} bytes are written, whatever its position and
     *     limit, which stay as they are
     * @throws NullPointerException if a buffer is null
     * @throws IllegalArgumentException if any other argument is wrong; nothing is written
     */
    public void fill(ByteBuffer y, int yRowStride, ByteBuffer u, ByteBuffer v, int uvRowStride, int uvPixelStride,
                     int width, int height, int matrix, int rotation, boolean mirror,
                     int cropX, int cropY, int cropWidth, int cropHeight, Buffer dst) {
        fillTensor(y, yRowStride, u, v, uvRowStride, uvPixelStride, width, height, matrix, rotation, mirror,
                cropX, cropY, cropWidth, cropHeight, dst,
                this.width, this.height, order, type, layout, filter, fit, pad, elements);
    }

    /** The entry point behind both {@code fill}s: the builder's values as ints, and for FLOAT32 the elements. */
    static native void fillTensor(ByteBuffer y, int yRowStride, ByteBuffer u, ByteBuffer v,
                                  int uvRowStride, int uvPixelStride, int width, int height, int matrix,
                                  int rotation, boolean mirror, int cropX, int cropY, int cropWidth,
                                  int cropHeight, Buffer dst, int tensorWidth, int tensorHeight, int order,
                                  int type, int layout, int filter, int fit, int pad, float[] elements);
}
