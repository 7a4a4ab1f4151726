package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.function.IntSupplier;
import org.junit.jupiter.api.Test;

class YuvConverterBadCallsTest {
    static final String TABLE = "yuv_converter.tsv";

    /** One call of the table, its numbers as fields that a test may change. */
    static final class Call extends TableCall {
        ByteBuffer y, u, v, dst;
        int yRowStride, uvRowStride, uvPixelStride, width, height, matrix, dstRowStride, layout, rotation;
        boolean mirror;

        Call(ByteBuffer shared, Map<String, String> args, Random random) {
            super(shared, args, random);
            y = (ByteBuffer) buffer("y");
            u = (ByteBuffer) buffer("u");
            v = (ByteBuffer) buffer("v");
            dst = (ByteBuffer) buffer("dst");
            yRowStride = number("yRowStride");
            uvRowStride = number("uvRowStride");
            uvPixelStride = number("uvPixelStride");
            width = number("width");
            height = number("height");
            matrix = number("matrix");
            dstRowStride = number("dstRowStride");
            layout = number("layout");
            rotation = number("rotation");
            mirror = number("mirror") != 0;
        }

        @Override
        void run() {
            YuvConverter.convert(y, yRowStride, u, v, uvRowStride, uvPixelStride, width, height, matrix,
                    dst, dstRowStride, layout, rotation, mirror);
        }
    }

    /** The table's shared buffer size and its first base call. */
    static final class Table {
        int shared;
        final List<Map<String, String>> bases = new ArrayList<>();
    }

    static Table table() throws Exception {
        Table t = new Table();
        for (TestTable.Row row : TestTable.rows(TABLE)) {
            if (row.fields[0].equals("shared")) t.shared = Integer.parseInt(row.fields[1]);
            if (row.fields[0].equals("base")) t.bases.add(TestTable.settings(row.fields[1]));
        }
        return t;
    }

    /**
     * Each bad call throws its exception with its message and writes no byte
     * of any buffer; each base call it changes passes.
     */
    @Test
    void badCallsThrowAndWriteNothing() throws Exception {
        TableCall.expectBadCallsThrowAndWriteNothing(TABLE, 5, Call::new, (passed, where) -> { });
    }

    interface Change {
        void apply(Call c);
    }

    /** Sharing is judged on the bytes a frame needs, from each buffer's index 0. */
    @Test
    void buffersThatShareNoNeededByteAreAccepted() throws Exception {
        Table t = table();
        Change[] accepted = {
            // dst right after y, and right before it
            c -> { c.y = c.window(0, 14); c.dst = c.window(14, 50); },
            c -> { c.y = c.window(50, 14); c.dst = c.window(0, 50); },
            // dst in the spare capacity of y past its 14 bytes
            c -> { c.y = c.window(0, 100); c.dst = c.window(14, 50); },
            // u and v the very same bytes, or a semi-planar pair one byte apart
            c -> c.v = c.u,
            c -> { c.uvPixelStride = 2; c.u = c.window(100, 6); c.v = c.window(101, 6); },
            c -> { c.uvPixelStride = 2; c.v = c.window(100, 6); c.u = c.window(101, 6); },
        };
        Random random = new Random(9);
        ByteBuffer shared = ByteBuffer.allocateDirect(t.shared);
        for (int i = 0; i < accepted.length; i++) {
            // The table's first base: a 4x3 I420 frame, y 14 bytes, dst RGBA 50.
            Call c = new Call(shared, t.bases.get(0), random);
            accepted[i].apply(c);
            c.fill(shared);
            for (ByteBuffer b : new ByteBuffer[] {c.y, c.u, c.v, c.dst}) c.fill(b);
            byte[] y = Arrays.copyOf(YuvConverterTest.contents(c.y), 14), expected = YuvConverterTest.contents(c.dst);
            YuvReference.render(new YuvReference.Planes(c.y, c.yRowStride, c.u, c.v, c.uvRowStride, c.uvPixelStride),
                    c.width, c.height, c.matrix, expected, 0, c.dstRowStride, c.layout, c.rotation, c.mirror);
            c.run();
            assertArrayEquals(expected, YuvConverterTest.contents(c.dst), "case " + i);
            assertArrayEquals(y, Arrays.copyOf(YuvConverterTest.contents(c.y), 14), "case " + i + ": y unchanged");
        }
    }

    /** matrix_of.tsv, whose rows the native suite puts through the C API's two functions too. */
    @Test
    void matrixOfGivesItsTablesAnswers() throws Exception {
        for (TestTable.Row row : TestTable.rows("matrix_of.tsv")) {
            String[] f = row.fields;
            String where = row.where("matrix_of.tsv");
            assertEquals(5, f.length, where);
            Map<String, String> call = TestTable.settings(f[4]);
            IntSupplier matrixOf = call.containsKey("dataSpace")
                    ? () -> YuvConverter.matrixOf(Integer.parseInt(call.get("dataSpace")))
                    : () -> YuvConverter.matrixOf(Integer.parseInt(call.get("colorStandard")),
                            Integer.parseInt(call.get("colorRange")));
            if (f[1].equals("-")) {
                assertEquals(YuvConverter.class.getField(f[0]).getInt(null), matrixOf.getAsInt(), where);
                continue;
            }
            RuntimeException thrown = assertThrows(TestTable.exception(f[0]), matrixOf::getAsInt, where);
            assertEquals(f[2], thrown.getMessage(), where);
        }
    }
}
