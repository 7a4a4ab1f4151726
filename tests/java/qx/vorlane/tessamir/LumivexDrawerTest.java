package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;

import java.util.Arrays;
import java.util.Random;
import org.junit.jupiter.api.Test;

class LumivexDrawerTest {
    static final int UNTOUCHED = 0xA5A5A5A5;

    /** A frame of smooth gradients with random detail and a few saturated patches. */
    static byte[] frame(int width, int height, long seed) {
        Random random = new Random(seed);
        byte[] frame = new byte[Nv21Reference.frameBytes(width, height)];
        for (int i = 0; i < frame.length; i++) {
            int smooth = (i * 7 + (i / Math.max(width, 1)) * 3) & 0xFF;
            frame[i] = (byte) (random.nextInt(4) == 0 ? random.nextInt(256) : smooth);
        }
        return frame;
    }

    @Test
    void workedExampleReadsAsColourInts() {
        byte[] frame = {0, 15, 16, (byte) 255, (byte) 255, 0};
        int[] argb = new int[4];
        LumivexDrawer.decodeYUV420SP(argb, frame, 2, 2, LumivexDrawer.TYPE_ARGB);
        assertArrayEquals(new int[] {0xFFCA0000, 0xFFCA0000, 0xFFCA0000, 0xFFFFE013}, argb);

        int[] packed = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
        LumivexDrawer.decodeYUV420SP(packed, frame, 2, 2, LumivexDrawer.TYPE_RGB24);
        assertArrayEquals(new int[] {0x00CA0000, 0x0000CA00, 0xFFE013CA, UNTOUCHED}, packed);
    }

    @Test
    void wholeFramesMatchTheReference() {
        int[][] sizes = {{1, 1}, {2, 2}, {3, 5}, {5, 3}, {16, 9}, {17, 11}, {64, 48}, {176, 144}, {321, 241}};
        for (int[] size : sizes) {
            int width = size[0], height = size[1];
            byte[] frame = frame(width, height, 31L * width + height);
            for (int type : new int[] {LumivexDrawer.TYPE_ARGB, LumivexDrawer.TYPE_RGB24, 0, -7}) {
                // One spare int shows that nothing is written past the frame.
                int[] expected = new int[Nv21Reference.outputInts(width, height, type) + 1];
                Arrays.fill(expected, UNTOUCHED);
                int[] actual = expected.clone();
                Nv21Reference.render(expected, frame, width, height, type);
                LumivexDrawer.decodeYUV420SP(actual, frame, width, height, type);
                assertArrayEquals(expected, actual, width + "x" + height + " type " + type);
            }
        }
    }
}
