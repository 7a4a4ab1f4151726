package qx.vorlane.tessamir;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The tables of test cases under testing/ (the bad calls of each entry point,
 * the drawn turn map), which the native suite reads too, packed into the test
 * jar: rows of tab-separated fields; blank lines and lines starting with #
 * are skipped.
 */
final class TestTable {
    private TestTable() {}

    static final class Row {
        final int line;
        final String[] fields;

        Row(int line, String[] fields) {
            this.line = line;
            this.fields = fields;
        }

        String where(String table) {
            return table + " line " + line;
        }
    }

    static List<Row> rows(String table) throws IOException {
        InputStream in = TestTable.class.getResourceAsStream("tables/" + table);
        if (in == null) throw new IllegalStateException(table + " is not in the test jar");
        List<Row> rows = new ArrayList<>();
        try (BufferedReader reader = new BufferedReader(new InputStreamReader(in, StandardCharsets.UTF_8))) {
            int line = 0;
            for (String text; (text = reader.readLine()) != null; ) {
                ++line;
                if (text.isEmpty() || text.startsWith("#")) continue;
                rows.add(new Row(line, text.split("\t", -1)));
            }
        }
        if (rows.isEmpty()) throw new IllegalStateException(table + " has no rows");
        return rows;
    }

    /** "a=1 b=2" as {a: 1, b: 2}. */
    static Map<String, String> settings(String text) {
        Map<String, String> out = new LinkedHashMap<>();
        for (String pair : text.split(" ")) {
            if (pair.isEmpty()) continue;
            int eq = pair.indexOf('=');
            out.put(eq < 0 ? pair : pair.substring(0, eq), eq < 0 ? "" : pair.substring(eq + 1));
        }
        return out;
    }

    static Class<? extends RuntimeException> exception(String name) throws ClassNotFoundException {
        return Class.forName(name).asSubclass(RuntimeException.class);
    }
}
