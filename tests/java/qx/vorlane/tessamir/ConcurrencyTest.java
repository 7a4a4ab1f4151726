package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;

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
}
