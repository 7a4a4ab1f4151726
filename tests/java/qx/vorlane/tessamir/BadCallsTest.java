package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.Arrays;
import org.junit.jupiter.api.Test;

class BadCallsTest {
    static final int UNTOUCHED = 0xA5A5A5A5;

    static final class BadCall {
        final int rgbInts, yuvBytes, width, height, type;  // -1 length: null array
        final Class<? extends RuntimeException> exception;
        final String message;

        BadCall(int rgbInts, int yuvBytes, int width, int height, int type,
                Class<? extends RuntimeException> exception, String message) {
            this.rgbInts = rgbInts;
            this.yuvBytes = yuvBytes;
            this.width = width;
            this.height = height;
            this.type = type;
            this.exception = exception;
            this.message = message;
        }
    }

    static final BadCall[] BAD_CALLS = {
        new BadCall(4, -1, 2, 2, 2, NullPointerException.class, "yuv420sp is null"),
        new BadCall(-1, 6, 2, 2, 2, NullPointerException.class, "rgb is null"),
        new BadCall(-1, -1, 0, 0, 1, NullPointerException.class, "rgb is null"),
        new BadCall(307200, 460799, 640, 480, 2, IllegalArgumentException.class,
                "yuv420sp holds 460799 bytes; a 640x480 frame needs 460800"),
        new BadCall(9, 15, 3, 3, 2, IllegalArgumentException.class,
                "yuv420sp holds 15 bytes; a 3x3 frame needs 16"),
        new BadCall(3, 6, 2, 2, 2, IllegalArgumentException.class,
                "rgb holds 3 ints; a 2x2 frame of ARGB ints needs 4"),
        new BadCall(2, 6, 2, 2, 1, IllegalArgumentException.class,
                "rgb holds 2 ints; a 2x2 frame of 24-bit pixels needs 3"),
        new BadCall(4, 6, 65536, 65536, 2, IllegalArgumentException.class,
                "yuv420sp holds 6 bytes; a 65536x65536 frame needs 6442450944"),
    };

    @Test
    void badCallsThrowAndTouchNothing() {
        for (BadCall c : BAD_CALLS) {
            int[] rgb = c.rgbInts < 0 ? null : new int[c.rgbInts];
            byte[] yuv = c.yuvBytes < 0 ? null : new byte[c.yuvBytes];
            if (rgb != null) Arrays.fill(rgb, UNTOUCHED);
            if (yuv != null) Arrays.fill(yuv, (byte) 7);
            RuntimeException thrown = assertThrows(c.exception,
                    () -> LumivexDrawer.decodeYUV420SP(rgb, yuv, c.width, c.height, c.type), c.message);
            assertEquals(c.message, thrown.getMessage());
            if (rgb != null) {
                int[] expected = new int[rgb.length];
                Arrays.fill(expected, UNTOUCHED);
                assertArrayEquals(expected, rgb, c.message);
            }
            if (yuv != null) {
                byte[] expected = new byte[yuv.length];
                Arrays.fill(expected, (byte) 7);
                assertArrayEquals(expected, yuv, c.message);
            }
        }
    }

    @Test
    void emptyFramesNeedNoRoom() {
        int[] rgb = {UNTOUCHED};
        LumivexDrawer.decodeYUV420SP(rgb, new byte[0], 0, 480, LumivexDrawer.TYPE_ARGB);
        LumivexDrawer.decodeYUV420SP(rgb, new byte[0], 640, -1, LumivexDrawer.TYPE_RGB24);
        assertArrayEquals(new int[] {UNTOUCHED}, rgb);
    }
}
