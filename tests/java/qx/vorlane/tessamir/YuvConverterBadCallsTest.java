package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;
import org.junit.jupiter.api.Test;

class YuvConverterBadCallsTest {
    static final String TABLE = "yuv_converter.tsv";

    /** One call of the table: its arguments and buffers, every byte of them random. */
    static final class Call {
        final ByteBuffer shared;
        final Random random;
        /** Every writable buffer whose bytes the call can reach, the shared one first. */
        final List<ByteBuffer> backings = new ArrayList<>();
        ByteBuffer y, u, v, dst;
        int yRowStride, uvRowStride, uvPixelStride, width, height, matrix, dstRowStride, layout, rotation;
        boolean mirror;

        Call(ByteBuffer shared, Map<String, String> args, Random random) {
            this.shared = shared;
            this.random = random;
            fill(shared);
            backings.add(shared);
            y = buffer(args, "y");
            u = buffer(args, "u");
            v = buffer(args, "v");
            dst = buffer(args, "dst");
            yRowStride = number(args, "yRowStride");
            uvRowStride = number(args, "uvRowStride");
            uvPixelStride = number(args, "uvPixelStride");
            width = number(args, "width");
            height = number(args, "height");
            matrix = number(args, "matrix");
            dstRowStride = number(args, "dstRowStride");
            layout = number(args, "layout");
            rotation = number(args, "rotation");
            mirror = number(args, "mirror") != 0;
        }

        static int number(Map<String, String> args, String name) {
            String value = args.get(name);
            assertNotNull(value, name + " missing");
            return Integer.parseInt(value);
        }

        void fill(ByteBuffer b) {
            for (int i = 0; i < b.capacity(); i++) b.put(i, (byte) random.nextInt(256));
        }

        /** A slice of the shared buffer: slices may share bytes. */
        ByteBuffer window(int offset, int length) {
            return YuvConverterTest.view(shared, offset, length);
        }

        /** The buffer the table spells, as its header describes. */
        ByteBuffer buffer(Map<String, String> args, String name) {
            String spec = args.get(name);
            assertNotNull(spec, name + " missing");
            boolean readOnly = spec.startsWith("ro:");
            if (readOnly) spec = spec.substring(3);
            if (spec.equals("null")) return null;
            int at = spec.indexOf('@'), offset = 0, length = -1;
            if (at >= 0) {
                int plus = spec.indexOf('+', at);
                offset = Integer.parseInt(spec.substring(at + 1, plus));
                length = Integer.parseInt(spec.substring(plus + 1));
            }
            ByteBuffer made;
            if (at == 0) {
                made = window(offset, length);
            } else {
                int colon = spec.indexOf(':');
                String kind = spec.substring(0, colon);
                int whole = Integer.parseInt(spec.substring(colon + 1, at < 0 ? spec.length() : at));
                ByteBuffer own;
                if (kind.equals("direct")) {
                    own = ByteBuffer.allocateDirect(whole);
                } else if (kind.equals("heap")) {
                    own = ByteBuffer.allocate(whole);
                } else if (kind.equals("array")) {
                    own = ByteBuffer.wrap(new byte[whole]);
                } else {
                    throw new IllegalArgumentException(name + "=" + spec);
                }
                fill(own);
                backings.add(own);
                made = length < 0 ? own : YuvConverterTest.view(own, offset, length);
            }
            return readOnly ? made.asReadOnlyBuffer() : made;
        }

        void run() {
            YuvConverter.convert(y, yRowStride, u, v, uvRowStride, uvPixelStride, width, height, matrix,
                    dst, dstRowStride, layout, rotation, mirror);
        }

        byte[][] bytes() {
            byte[][] all = new byte[backings.size()][];
            for (int i = 0; i < all.length; i++) all[i] = YuvConverterTest.contents(backings.get(i));
            return all;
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
        Random random = new Random(5);
        ByteBuffer shared = null;
        Map<String, String> base = null;
        int bad = 0;
        for (TestTable.Row row : TestTable.rows(TABLE)) {
            String[] f = row.fields;
            String where = row.where(TABLE);
            if (f[0].equals("shared")) {
                shared = ByteBuffer.allocateDirect(Integer.parseInt(f[1]));
                continue;
            }
            assertNotNull(shared, where + ": no shared line yet");
            if (f[0].equals("base")) {
                base = TestTable.settings(f[1]);
                new Call(shared, base, random).run();
                continue;
            }
            assertNotNull(base, where + ": no base line yet");
            assertEquals(3, f.length, where);
            Map<String, String> args = new HashMap<>(base);
            args.putAll(TestTable.settings(f[2]));
            Call c = new Call(shared, args, random);
            byte[][] before = c.bytes();
            RuntimeException thrown = assertThrows(TestTable.exception(f[0]), c::run, where + ": " + f[1]);
            assertEquals(f[1], thrown.getMessage(), where);
            byte[][] after = c.bytes();
            for (int i = 0; i < before.length; i++) assertArrayEquals(before[i], after[i], where + ": bytes changed");
            ++bad;
        }
        assertTrue(bad > 0);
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
}
