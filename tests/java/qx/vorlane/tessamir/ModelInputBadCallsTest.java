package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.nio.Buffer;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.Arrays;
import java.util.Map;
import java.util.Random;
import org.junit.jupiter.api.Test;

/** testing/bad_calls/model_input.tsv through the native method behind both fills. */
class ModelInputBadCallsTest {
    static final String TABLE = "model_input.tsv";

    /** One call of the table, with its float elements (the number of them, each 0.5, or null). */
    static final class Call extends TableCall {
        final ByteBuffer y, u, v;
        final Buffer dst;
        final float[] elements;

        Call(ByteBuffer shared, Map<String, String> args, Random random) {
            super(shared, args, random);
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

        @Override
        void run() {
            ModelInput.fillTensor(y, number("yRowStride"), u, v, number("uvRowStride"), number("uvPixelStride"),
                    number("width"), number("height"), number("matrix"), number("rotation"), number("mirror") != 0,
                    number("cropX"), number("cropY"), number("cropWidth"), number("cropHeight"), dst,
                    number("tensorWidth"), number("tensorHeight"), number("order"), number("type"),
                    number("layout"), number("filter"), number("fit"), number("pad"), elements);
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
        TableCall.expectBadCallsThrowAndWriteNothing(TABLE, 5, Call::new, (passed, where) -> {
            // Every element is the table's 0.5, the pad's too; dst is the last buffer of its own.
            ByteBuffer tensor = passed.backings.get(passed.backings.size() - 1).duplicate().order(ByteOrder.nativeOrder());
            for (int e = 0; e < 12; e++) assertEquals(0.5f, tensor.getFloat(4 * e), where + ": element " + e);
        });
    }

    /** model_input_builder.tsv, whose rows the native suite puts through ondavel_model_input_setup too. */
    @Test
    void builderRefusesWhatItsTableRefuses() throws Exception {
        for (TestTable.Row row : TestTable.rows("model_input_builder.tsv")) {
            String[] f = row.fields;
            String where = row.where("model_input_builder.tsv");
            assertEquals(5, f.length, where);
            Map<String, String> s = TestTable.settings(f[4]);
            RuntimeException thrown = assertThrows(TestTable.exception(f[0]), () -> {
                ModelInput.Builder b = new ModelInput.Builder(number(s, "width", 224), number(s, "height", 224))
                        .order(number(s, "order", YuvConverter.RGB)).type(number(s, "type", ModelInput.UINT8))
                        .layout(number(s, "layout", ModelInput.NHWC))
                        .filter(number(s, "filter", ModelInput.BILINEAR))
                        .fit(number(s, "fit", ModelInput.STRETCH)).pad(number(s, "pad", 0));
                if (s.containsKey("mean")) b.normalize(floats(s.get("mean")), floats(s.get("std")));
                b.build();
            }, where);
            assertEquals(f[2], thrown.getMessage(), where);
        }
    }

    static int number(Map<String, String> settings, String name, int otherwise) {
        return settings.containsKey(name) ? Integer.parseInt(settings.get(name)) : otherwise;
    }

    static float[] floats(String text) {
        String[] parts = text.split(",");
        float[] out = new float[parts.length];
        for (int i = 0; i < parts.length; i++) out[i] = Float.parseFloat(parts[i]);
        return out;
    }
}
