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
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;
import org.junit.jupiter.api.Test;

/** testing/bad_calls/model_input.tsv through the native method behind both fills. */
class ModelInputBadCallsTest {
    static final String TABLE = "model_input.tsv";

    /** One call of the table: its arguments and buffers, every byte of them random. */
    static final class Call {
        final ByteBuffer shared;
        final Random random;
        /** Every writable buffer whose bytes the call can reach, the shared one first. */
        final List<ByteBuffer> backings = new ArrayList<>();
        final Map<String, String> args;
        final ByteBuffer y, u, v;
        final Buffer dst;
        final float[] elements;

        Call(ByteBuffer shared, Map<String, String> args, Random random) {
            this.shared = shared;
            this.random = random;
            this.args = args;
            fill(shared);
            backings.add(shared);
            y = (ByteBuffer) buffer("y");
            u = (ByteBuffer) buffer("u");
            v = (ByteBuffer) buffer("v");
            dst = buffer("dst");
            String count = args.get("elements");
            assertNotNull(count, "elements missing");
            if (count.equals("null")) {
                elements = null;
            } else {
                elements = new float[Integer.parseInt(count)];
                Arrays.fill(elements, 0.5f);
            }
        }

        int number(String name) {
            String value = args.get(name);
            assertNotNull(value, name + " missing");
            return Integer.parseInt(value);
        }

        void fill(ByteBuffer b) {
            for (int i = 0; i < b.capacity(); i++) b.put(i, (byte) random.nextInt(256));
        }

        /** The buffer the table spells, as its header describes. */
        Buffer buffer(String name) {
            String spec = args.get(name);
            assertNotNull(spec, name + " missing");
            boolean readOnly = false, big = false;
            for (boolean prefixed = true; prefixed; ) {
                prefixed = false;
                if (spec.startsWith("ro:")) { readOnly = prefixed = true; spec = spec.substring(3); }
                if (spec.startsWith("be:")) { big = prefixed = true; spec = spec.substring(3); }
            }
            if (spec.equals("null")) return null;
            ByteOrder order = big ? ByteOrder.BIG_ENDIAN : ByteOrder.nativeOrder();
            int at = spec.indexOf('@'), offset = 0, length = -1;
            if (at >= 0) {
                int plus = spec.indexOf('+', at);
                offset = Integer.parseInt(spec.substring(at + 1, plus));
                length = Integer.parseInt(spec.substring(plus + 1));
            }
            if (at == 0) {
                ByteBuffer made = YuvConverterTest.view(shared, offset, length).order(order);
                return readOnly ? made.asReadOnlyBuffer().order(order) : made;
            }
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
            } else if (kind.equals("float")) {
                own = ByteBuffer.allocateDirect(4 * whole);
            } else if (kind.equals("short")) {
                own = ByteBuffer.allocateDirect(2 * whole);
            } else {
                throw new IllegalArgumentException(name + "=" + spec);
            }
            fill(own);
            backings.add(own);
            ByteBuffer bytes = (length < 0 ? own : YuvConverterTest.view(own, offset, length)).order(order);
            if (kind.equals("float")) {
                return readOnly ? bytes.asFloatBuffer().asReadOnlyBuffer() : bytes.asFloatBuffer();
            }
            if (kind.equals("short")) return bytes.asShortBuffer();
            return readOnly ? bytes.asReadOnlyBuffer().order(order) : bytes;
        }

        void run() {
            ModelInput.fillTensor(y, number("yRowStride"), u, v, number("uvRowStride"), number("uvPixelStride"),
                    number("width"), number("height"), number("matrix"), number("rotation"), number("mirror") != 0,
                    number("cropX"), number("cropY"), number("cropWidth"), number("cropHeight"), dst,
                    number("tensorWidth"), number("tensorHeight"), number("order"), number("type"),
                    number("layout"), number("filter"), number("fit"), number("pad"), elements);
        }

        byte[][] bytes() {
            byte[][] all = new byte[backings.size()][];
            for (int i = 0; i < all.length; i++) all[i] = YuvConverterTest.contents(backings.get(i));
            return all;
        }
    }

    /**
     * Each bad call throws its exception with its message and writes no byte
     * of any buffer; each base call it changes passes and writes every element.
     */
    @Test
    void badCallsThrowAndWriteNothing() throws Exception {
        // The table's messages name the order a little-endian VM, as every ABI's, calls native.
        assertEquals(ByteOrder.LITTLE_ENDIAN, ByteOrder.nativeOrder());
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
                Call c = new Call(shared, base, random);
                c.run();
                // Every element is the table's 0.5, the pad's too; dst is the last buffer of its own.
                ByteBuffer tensor = c.backings.get(c.backings.size() - 1).duplicate().order(ByteOrder.nativeOrder());
                for (int e = 0; e < 12; e++) assertEquals(0.5f, tensor.getFloat(4 * e), where + ": element " + e);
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
}
