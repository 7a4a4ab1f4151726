package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.Buffer;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;

/**
 * One call of an entry point's bad-call table (testing/bad_calls/*.tsv): its
 * settings and its buffers, every byte of them random. A buffer is written
 * {@code null}, {@code [ro:][be:]KIND:N[@O+L]} or {@code [ro:][be:]@O+L}: KIND is
 * direct, heap or array (N bytes), float or short (a direct FloatBuffer or
 * ShortBuffer of N elements); {@code @O+L} views L elements from byte O, and
 * alone is a slice of the shared buffer; {@code ro:} is read-only,
 * {@code be:} big-endian.
 */
abstract class TableCall {
    final ByteBuffer shared;
    final Random random;
    final Map<String, String> args;
    /** Every writable buffer whose bytes the call can reach, the shared one first. */
    final List<ByteBuffer> backings = new ArrayList<>();

    TableCall(ByteBuffer shared, Map<String, String> args, Random random) {
        this.shared = shared;
        this.args = args;
        this.random = random;
        fill(shared);
        backings.add(shared);
    }

    abstract void run();

    int number(String name) {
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

    /** The buffer the table writes for name. */
    Buffer buffer(String name) {
        String written = args.get(name);
        assertNotNull(written, name + " missing");
        boolean readOnly = false, big = false;
        for (boolean prefixed = true; prefixed; ) {
            prefixed = false;
            if (written.startsWith("ro:")) { readOnly = prefixed = true; written = written.substring(3); }
            if (written.startsWith("be:")) { big = prefixed = true; written = written.substring(3); }
        }
        if (written.equals("null")) return null;
        ByteOrder order = big ? ByteOrder.BIG_ENDIAN : ByteOrder.nativeOrder();
        int at = written.indexOf('@'), offset = 0, length = -1;
        if (at >= 0) {
            int plus = written.indexOf('+', at);
            offset = Integer.parseInt(written.substring(at + 1, plus));
            length = Integer.parseInt(written.substring(plus + 1));
        }
        if (at == 0) {
            ByteBuffer made = window(offset, length).order(order);
            return readOnly ? made.asReadOnlyBuffer().order(order) : made;
        }
        int colon = written.indexOf(':');
        String kind = written.substring(0, colon);
        int whole = Integer.parseInt(written.substring(colon + 1, at < 0 ? written.length() : at));
        ByteBuffer own;
        if (kind.equals("direct")) {
            own = ByteBuffer.allocateDirect(whole);
        } else if (kind.equals("heap")) {
            own = ByteBuffer.allocate(whole);
        } else if (kind.equals("array")) {
            own = ByteBuffer.wrap(new byte[whole]);
        } else if (kind.equals("float")) {
            own = ByteBuffer.allocateDirect(4 * whole);
        } else if (kind.equals("short")) {
            own = ByteBuffer.allocateDirect(2 * whole);
        } else {
            throw new IllegalArgumentException(name + "=" + written);
        }
        fill(own);
        backings.add(own);
        ByteBuffer bytes = (length < 0 ? own : YuvConverterTest.view(own, offset, length)).order(order);
        if (kind.equals("float")) return readOnly ? bytes.asFloatBuffer().asReadOnlyBuffer() : bytes.asFloatBuffer();
        if (kind.equals("short")) return bytes.asShortBuffer();
        return readOnly ? bytes.asReadOnlyBuffer().order(order) : bytes;
    }

    byte[][] bytes() {
        byte[][] all = new byte[backings.size()][];
        for (int i = 0; i < all.length; i++) all[i] = YuvConverterTest.contents(backings.get(i));
        return all;
    }

    interface Maker {
        TableCall make(ByteBuffer shared, Map<String, String> args, Random random);
    }

    interface BaseCheck {
        void check(TableCall passed, String where);
    }

    /**
     * Each bad call of the table throws its exception with its message and
     * writes no byte of any buffer; each base call it changes passes, and
     * then meets afterBase.
     */
    static void expectBadCallsThrowAndWriteNothing(String table, long seed, Maker maker, BaseCheck afterBase)
            throws Exception {
        Random random = new Random(seed);
        ByteBuffer shared = null;
        Map<String, String> base = null;
        int bad = 0;
        for (TestTable.Row row : TestTable.rows(table)) {
            String[] f = row.fields;
            String where = row.where(table);
            if (f[0].equals("shared")) {
                shared = ByteBuffer.allocateDirect(Integer.parseInt(f[1]));
                continue;
            }
            assertNotNull(shared, where + ": no shared line yet");
            if (f[0].equals("base")) {
                base = TestTable.settings(f[1]);
                TableCall c = maker.make(shared, base, random);
                c.run();
                afterBase.check(c, where);
                continue;
            }
            assertNotNull(base, where + ": no base line yet");
            // exception, the C API's status, Java's message, C's (both the native suite's), changes
            assertEquals(5, f.length, where);
            Map<String, String> args = new HashMap<>(base);
            args.putAll(TestTable.settings(f[4]));
            TableCall c = maker.make(shared, args, random);
            byte[][] before = c.bytes();
            RuntimeException thrown = assertThrows(TestTable.exception(f[0]), c::run, where + ": " + f[2]);
            assertEquals(f[2], thrown.getMessage(), where);
            byte[][] after = c.bytes();
            for (int i = 0; i < before.length; i++) assertArrayEquals(before[i], after[i], where + ": bytes changed");
            ++bad;
        }
        assertTrue(bad > 0);
    }
}
