package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.Random;
import org.junit.jupiter.api.Test;

class YuvConverterBadCallsTest {
    /**
     * One call's arguments. The base is a valid 4x3 I420 frame with padded
     * strides, each buffer exactly as large as it needs: y 2 * 5 + 4 = 14
     * bytes, u and v 1 * 3 + 1 + 1 = 5, dst RGBA 2 * 17 + 16 = 50.
     */
    static final class Call {
        ByteBuffer y = ByteBuffer.allocateDirect(14), u = ByteBuffer.allocateDirect(5), v = ByteBuffer.allocateDirect(5);
        ByteBuffer dst = ByteBuffer.allocateDirect(50);
        int yRowStride = 5, uvRowStride = 3, uvPixelStride = 1, width = 4, height = 3;
        int matrix = YuvConverter.BT601_FULL, dstRowStride = 17, layout = YuvConverter.RGBA, rotation = 0;
        boolean mirror = true;

        void run() {
            YuvConverter.convert(y, yRowStride, u, v, uvRowStride, uvPixelStride, width, height, matrix,
                    dst, dstRowStride, layout, rotation, mirror);
        }
    }

    interface Change {
        void apply(Call c);
    }

    static final class BadCall {
        final Class<? extends RuntimeException> exception;
        final String message;
        final Change change;

        BadCall(Class<? extends RuntimeException> exception, String message, Change change) {
            this.exception = exception;
            this.message = message;
            this.change = change;
        }
    }

    static BadCall npe(String message, Change change) {
        return new BadCall(NullPointerException.class, message, change);
    }

    static BadCall iae(String message, Change change) {
        return new BadCall(IllegalArgumentException.class, message, change);
    }

    /** A window of one direct buffer; windows of SHARED may share bytes. */
    static ByteBuffer window(ByteBuffer whole, int offset, int length) {
        return YuvConverterTest.view(whole, offset, length);
    }

    static final ByteBuffer SHARED = ByteBuffer.allocateDirect(200);

    static final BadCall[] BAD_CALLS = {
        npe("y is null", c -> c.y = null),
        npe("u is null", c -> c.u = null),
        npe("v is null", c -> c.v = null),
        npe("dst is null", c -> c.dst = null),
        iae("y is not a direct buffer", c -> c.y = ByteBuffer.allocate(14)),
        iae("u is not a direct buffer", c -> c.u = ByteBuffer.allocate(5)),
        iae("v is not a direct buffer", c -> c.v = ByteBuffer.wrap(new byte[5])),
        iae("dst is not a direct buffer", c -> c.dst = ByteBuffer.allocate(50)),
        iae("dst is read-only", c -> c.dst = c.dst.asReadOnlyBuffer()),

        iae("width is 0; it must be at least 1", c -> c.width = 0),
        iae("width is -4; it must be at least 1", c -> c.width = -4),
        iae("height is 0; it must be at least 1", c -> c.height = 0),
        iae("height is -2147483648; it must be at least 1", c -> c.height = Integer.MIN_VALUE),
        iae("yRowStride is 3; it must be at least width, 4", c -> c.yRowStride = 3),
        iae("uvPixelStride is 0; it must be 1 or 2", c -> c.uvPixelStride = 0),
        iae("uvPixelStride is 3; it must be 1 or 2", c -> c.uvPixelStride = 3),
        iae("uvRowStride is 1; it must be at least 2", c -> c.uvRowStride = 1),
        iae("uvRowStride is 2; it must be at least 3", c -> { c.uvPixelStride = 2; c.uvRowStride = 2; }),
        iae("uvRowStride is 3; it must be at least 5", c -> { c.width = 5; c.uvPixelStride = 2; }),
        iae("matrix is -1; it must be BT601_VIDEO (0), BT601_FULL (1) or BT709_VIDEO (2)", c -> c.matrix = -1),
        iae("matrix is 3; it must be BT601_VIDEO (0), BT601_FULL (1) or BT709_VIDEO (2)", c -> c.matrix = 3),
        iae("layout is -1; it must be BGRA (0), RGBA (1), RGB (2) or BGR (3)", c -> c.layout = -1),
        iae("layout is 4; it must be BGRA (0), RGBA (1), RGB (2) or BGR (3)", c -> c.layout = 4),
        iae("rotation is 45; it must be 0, 90, 180 or 270", c -> c.rotation = 45),
        iae("rotation is -90; it must be 0, 90, 180 or 270", c -> c.rotation = -90),
        iae("rotation is 360; it must be 0, 90, 180 or 270", c -> c.rotation = 360),
        iae("dstRowStride is 15; it must be at least 16", c -> c.dstRowStride = 15),
        iae("dstRowStride is 11; it must be at least 12", c -> { c.layout = YuvConverter.BGR; c.dstRowStride = 11; }),
        // Turned, the output rows are height pixels long.
        iae("dstRowStride is 8; it must be at least 9",
                c -> { c.layout = YuvConverter.RGB; c.rotation = 270; c.dstRowStride = 8; }),
        // Checked in 64 bits: 2^30 pixels of 4 bytes do not fit an int.
        iae("dstRowStride is 2147483647; it must be at least 4294967296",
                c -> { c.width = 1 << 30; c.yRowStride = 1 << 30; c.uvRowStride = 1 << 29; c.dstRowStride = Integer.MAX_VALUE; }),

        iae("y holds 13 bytes; a 4x3 frame needs 14", c -> c.y = ByteBuffer.allocateDirect(13)),
        iae("u holds 4 bytes; a 4x3 frame needs 5", c -> c.u = ByteBuffer.allocateDirect(4)),
        iae("v holds 4 bytes; a 4x3 frame needs 5", c -> c.v = ByteBuffer.allocateDirect(4)),
        iae("dst holds 49 bytes; a 4x3 frame needs 50", c -> c.dst = ByteBuffer.allocateDirect(49)),
        // Capacity counts, not position or limit; a slice's capacity is its own.
        iae("y holds 13 bytes; a 4x3 frame needs 14", c -> c.y = window(ByteBuffer.allocateDirect(20), 7, 13)),
        // Turned 4x3 RGBA: 4 rows of 12 bytes.
        iae("dst holds 47 bytes; a 4x3 frame needs 48",
                c -> { c.rotation = 90; c.dstRowStride = 12; c.dst = ByteBuffer.allocateDirect(47); }),
        // Odd width with pixel stride 2: the last U sits at (3 - 1) * 2 past the row start.
        iae("u holds 10 bytes; a 5x3 frame needs 11", c -> {
            c.width = 5; c.yRowStride = 5; c.uvPixelStride = 2; c.uvRowStride = 6; c.y = ByteBuffer.allocateDirect(15);
            c.u = ByteBuffer.allocateDirect(10); c.v = ByteBuffer.allocateDirect(11);
            c.dst = ByteBuffer.allocateDirect(60); c.dstRowStride = 20;
        }),
        iae("y holds 14 bytes; a 65536x65536 frame needs 4294967296",
                c -> {
            c.width = 65536; c.height = 65536; c.yRowStride = 65536; c.uvRowStride = 32768; c.dstRowStride = 262144;
        }),

        // Windows of one buffer: y 0..13, u 14..18, v 19..23, dst from 24 on.
        iae("dst overlaps y", c -> { c.y = window(SHARED, 0, 14); c.dst = window(SHARED, 13, 50); }),
        iae("dst overlaps y", c -> { c.y = window(SHARED, 60, 14); c.dst = window(SHARED, 11, 50); }),
        iae("dst overlaps u", c -> { c.u = window(SHARED, 14, 5); c.dst = window(SHARED, 18, 50); }),
        iae("dst overlaps v", c -> { c.v = window(SHARED, 19, 5); c.dst = window(SHARED, 23, 50); }),
        iae("dst overlaps v", c -> c.dst = c.v = window(SHARED, 100, 50)),
        // dst over both chroma planes of a semi-planar frame: u is reported first.
        iae("dst overlaps u", c -> {
            c.uvPixelStride = 2; c.uvRowStride = 4; c.u = window(SHARED, 100, 8); c.v = window(SHARED, 101, 7);
            c.dst = window(SHARED, 102, 50);
        }),
    };

    static void fill(ByteBuffer b, Random random) {
        if (b == null) return;
        for (int i = 0; i < b.capacity(); i++) b.put(i, (byte) random.nextInt(256));
    }

    @Test
    void badCallsThrowAndWriteNothing() {
        Random random = new Random(5);
        new Call().run();  // the base is valid
        for (BadCall bad : BAD_CALLS) {
            Call c = new Call();
            ByteBuffer target = c.dst;  // what a read-only dst views
            bad.change.apply(c);
            if (c.dst != null && !c.dst.isReadOnly()) target = c.dst;
            fill(SHARED, random);
            fill(target, random);
            byte[] shared = YuvConverterTest.contents(SHARED), before = YuvConverterTest.contents(target);
            RuntimeException thrown = assertThrows(bad.exception, c::run, bad.message);
            assertEquals(bad.message, thrown.getMessage());
            assertArrayEquals(shared, YuvConverterTest.contents(SHARED), bad.message);
            assertArrayEquals(before, YuvConverterTest.contents(target), bad.message);
        }
    }

    /** Sharing is judged on the bytes a frame needs, from each buffer's index 0. */
    @Test
    void buffersThatShareNoNeededByteAreAccepted() {
        Change[] accepted = {
            // dst right after y, and right before it
            c -> { c.y = window(SHARED, 0, 14); c.dst = window(SHARED, 14, 50); },
            c -> { c.y = window(SHARED, 50, 14); c.dst = window(SHARED, 0, 50); },
            // dst in the spare capacity of y past its 14 bytes
            c -> { c.y = window(SHARED, 0, 100); c.dst = window(SHARED, 14, 50); },
            // u and v the very same bytes, or a semi-planar pair one byte apart
            c -> c.v = c.u,
            c -> { c.uvPixelStride = 2; c.u = window(SHARED, 100, 6); c.v = window(SHARED, 101, 6); },
            c -> { c.uvPixelStride = 2; c.v = window(SHARED, 100, 6); c.u = window(SHARED, 101, 6); },
        };
        Random random = new Random(9);
        for (int i = 0; i < accepted.length; i++) {
            Call c = new Call();
            accepted[i].apply(c);
            fill(SHARED, random);
            for (ByteBuffer b : new ByteBuffer[] {c.y, c.u, c.v, c.dst}) fill(b, random);
            byte[] y = Arrays.copyOf(YuvConverterTest.contents(c.y), 14), expected = YuvConverterTest.contents(c.dst);
            YuvReference.render(new YuvReference.Planes(c.y, c.yRowStride, c.u, c.v, c.uvRowStride, c.uvPixelStride),
                    c.width, c.height, c.matrix, expected, 0, c.dstRowStride, c.layout, c.rotation, c.mirror);
            c.run();
            assertArrayEquals(expected, YuvConverterTest.contents(c.dst), "case " + i);
            assertArrayEquals(y, Arrays.copyOf(YuvConverterTest.contents(c.y), 14), "case " + i + ": y unchanged");
        }
    }
}
