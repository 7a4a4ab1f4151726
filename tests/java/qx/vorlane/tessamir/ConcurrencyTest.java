package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;

import java.nio.ByteBuffer;

import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;
import qx.vorlane.tessamir.YuvReference.Planes;

class ConcurrencyTest {
    static final int THREADS = 8;
    static final int ROUNDS = 40;

    @Test
    void concurrentCallsOnDistinctFramesMatchSingleThreaded() throws Exception {
        int width = 97, height = 61;
        byte[][] frames = new byte[THREADS][];
        int[][] expected = new int[THREADS][];
        for (int t = 0; t < THREADS; t++) {
            frames[t] = LumivexDrawerTest.frame(width, height, 1000 + t);
            int type = t % 2 == 0 ? LumivexDrawer.TYPE_ARGB : LumivexDrawer.TYPE_RGB24;
            expected[t] = new int[Nv21Reference.outputInts(width, height, type)];
            LumivexDrawer.decodeYUV420SP(expected[t], frames[t], width, height, type);
        }
        ExecutorService pool = Executors.newFixedThreadPool(THREADS);
        try {
            List<Future<?>> results = new ArrayList<>();
            for (int t = 0; t < THREADS; t++) {
                final int thread = t;
                final int type = t % 2 == 0 ? LumivexDrawer.TYPE_ARGB : LumivexDrawer.TYPE_RGB24;
                results.add(pool.submit(() -> {
                    for (int round = 0; round < ROUNDS; round++) {
                        int[] out = new int[expected[thread].length];
                        LumivexDrawer.decodeYUV420SP(out, frames[thread], width, height, type);
                        assertArrayEquals(expected[thread], out, "thread " + thread + " round " + round);
                    }
                    return null;
                }));
            }
            for (Future<?> result : results) result.get();
        } finally {
            pool.shutdownNow();
        }
    }

    /** Each thread its own frame, arrangement, matrix, layout and turn, all converting at once. */
    @Test
    void concurrentConvertsOnDistinctFramesMatchTheReference() throws Exception {
        int width = 37, height = 23;
        YuvConverterTest.Arrangement[] arrangements = YuvConverterTest.Arrangement.values();
        Planes[] planes = new Planes[THREADS];
        byte[][] expected = new byte[THREADS][];
        int[] layouts = new int[THREADS], rotations = new int[THREADS], strides = new int[THREADS];
        for (int t = 0; t < THREADS; t++) {
            planes[t] = arrangements[t % arrangements.length].make(width, height, new Random(t));
            layouts[t] = YuvConverterTest.LAYOUTS[t % YuvConverterTest.LAYOUTS.length];
            rotations[t] = YuvConverterTest.ROTATIONS[t / 2 % YuvConverterTest.ROTATIONS.length];
            int outWidth = YuvReference.across(rotations[t]) ? height : width;
            int outHeight = YuvReference.across(rotations[t]) ? width : height;
            strides[t] = outWidth * YuvReference.bytesPerPixel(layouts[t]) + t;
            expected[t] = new byte[(outHeight - 1) * strides[t] + outWidth * YuvReference.bytesPerPixel(layouts[t])];
            YuvReference.render(planes[t], width, height, YuvConverterTest.MATRICES[t % YuvConverterTest.MATRICES.length], expected[t], 0, strides[t],
                    layouts[t], rotations[t], t % 3 == 1);
        }
        ExecutorService pool = Executors.newFixedThreadPool(THREADS);
        try {
            List<Future<?>> results = new ArrayList<>();
            for (int t = 0; t < THREADS; t++) {
                final int thread = t;
                final Planes p = planes[t];
                results.add(pool.submit(() -> {
                    ByteBuffer dst = ByteBuffer.allocateDirect(expected[thread].length);
                    for (int round = 0; round < ROUNDS; round++) {
                        for (int i = 0; i < dst.capacity(); i++) dst.put(i, (byte) 0);
                        YuvConverter.convert(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.uvPixelStride, width, height,
                                YuvConverterTest.MATRICES[thread % YuvConverterTest.MATRICES.length], dst, strides[thread], layouts[thread],
                                rotations[thread], thread % 3 == 1);
                        assertArrayEquals(expected[thread], YuvConverterTest.contents(dst),
                                "thread " + thread + " round " + round);
                    }
                    return null;
                }));
            }
            for (Future<?> result : results) result.get();
        } finally {
            pool.shutdownNow();
        }
    }
}
