package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.Arrays;
import org.junit.jupiter.api.Test;

class BadCallsTest {
    static final int UNTOUCHED = 0xA5A5A5A5;

    /**
     * lumivex_drawer.tsv: rgb ints or null, yuv420sp bytes or null, width, height, type, exception, the C API's
     * status (the native suite's), message.
     */
    @Test
    void badCallsThrowAndTouchNothing() throws Exception {
        for (TestTable.Row row : TestTable.rows("lumivex_drawer.tsv")) {
            String[] f = row.fields;
            String where = row.where("lumivex_drawer.tsv");
            assertEquals(8, f.length, where);
            String message = f[7];
            int[] rgb = f[0].equals("null") ? null : new int[Integer.parseInt(f[0])];
            byte[] yuv = f[1].equals("null") ? null : new byte[Integer.parseInt(f[1])];
            int width = Integer.parseInt(f[2]), height = Integer.parseInt(f[3]), type = Integer.parseInt(f[4]);
            if (rgb != null) Arrays.fill(rgb, UNTOUCHED);
            if (yuv != null) Arrays.fill(yuv, (byte) 7);
            RuntimeException thrown = assertThrows(TestTable.exception(f[5]),
                    () -> LumivexDrawer.decodeYUV420SP(rgb, yuv, width, height, type), where);
            assertEquals(message, thrown.getMessage(), where);
            if (rgb != null) {
                int[] expected = new int[rgb.length];
                Arrays.fill(expected, UNTOUCHED);
                assertArrayEquals(expected, rgb, where);
            }
            if (yuv != null) {
                byte[] expected = new byte[yuv.length];
                Arrays.fill(expected, (byte) 7);
                assertArrayEquals(expected, yuv, where);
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
