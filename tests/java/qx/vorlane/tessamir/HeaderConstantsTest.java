package qx.vorlane.tessamir;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import java.nio.charset.StandardCharsets;
import java.util.Map;
import java.util.TreeMap;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;

/**
 * The C header, include/ondavel.h, names each public constant of the three
 * classes once, as ONDAVEL_ and its Java name, with its Java value; its
 * status codes are its own.
 */
class HeaderConstantsTest {
    @Test
    void headerConstantsAreTheJavaConstants() throws Exception {
        Map<String, Integer> header = new TreeMap<>();
        Matcher m = Pattern.compile("\\bONDAVEL_([A-Z0-9_]+) = (-?\\d+)").matcher(headerText());
        while (m.find()) {
            if (m.group(1).equals("OK") || m.group(1).startsWith("ERROR_")) continue;
            assertEquals(null, header.put(m.group(1), Integer.valueOf(m.group(2))), "ONDAVEL_" + m.group(1) + " twice");
        }
        assertFalse(header.isEmpty());
        Map<String, Integer> java = new TreeMap<>();
        for (Class<?> c : new Class<?>[] {LumivexDrawer.class, YuvConverter.class, ModelInput.class}) {
            for (Field f : c.getFields()) {
                int mods = f.getModifiers();
                if (!Modifier.isStatic(mods) || !Modifier.isFinal(mods) || f.getType() != int.class) continue;
                assertEquals(null, java.put(f.getName(), f.getInt(null)), f.getName() + " in two classes");
            }
        }
        assertEquals(java, header);
    }

    static String headerText() throws Exception {
        InputStream in = HeaderConstantsTest.class.getResourceAsStream("header/ondavel.h");
        assertNotNull(in, "ondavel.h is not in the test jar");
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] chunk = new byte[4096];
        for (int n; (n = in.read(chunk)) > 0; ) out.write(chunk, 0, n);
        in.close();
        return new String(out.toByteArray(), StandardCharsets.UTF_8);
    }
}
