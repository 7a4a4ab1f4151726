import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import qx.vorlane.tessamir.LumivexDrawer;
import qx.vorlane.tessamir.ModelInput;
import qx.vorlane.tessamir.YuvConverter;
import qx.vorlane.tessamir.tools.SampleScene;

/**
 * What the JNI path gives for the calls consumer.c makes through the C API:
 * the built-in scene as NV21 (scene.nv21), LumivexDrawer's ARGB ints
 * (decode.bin), YuvConverter's RGBA of the scene turned 90 degrees and
 * mirrored (convert.bin), and a FLOAT32 NCHW ModelInput tensor of a crop of
 * it turned 270 degrees (tensor.bin), each in the little-endian bytes a
 * native caller's memory holds. Usage: JniReference DIR
 */
public final class JniReference {
    static final int WIDTH = 321, HEIGHT = 241;

    public static void main(String[] args) throws IOException {
        Path dir = Paths.get(args[0]);
        byte[] frame = SampleScene.nv21(WIDTH, HEIGHT);
        Files.write(dir.resolve("scene.nv21"), frame);

        int[] argb = new int[WIDTH * HEIGHT];
        LumivexDrawer.decodeYUV420SP(argb, frame, WIDTH, HEIGHT, LumivexDrawer.TYPE_ARGB);
        ByteBuffer ints = ByteBuffer.allocate(4 * argb.length).order(ByteOrder.LITTLE_ENDIAN);
        ints.asIntBuffer().put(argb);
        Files.write(dir.resolve("decode.bin"), ints.array());

        // NV21 as planes: V, U pairs after the luma, U one byte after V.
        ByteBuffer whole = ByteBuffer.allocateDirect(frame.length);
        whole.put(frame);
        ByteBuffer y = slice(whole, 0, WIDTH * HEIGHT);
        ByteBuffer v = slice(whole, WIDTH * HEIGHT, frame.length - WIDTH * HEIGHT);
        ByteBuffer u = slice(whole, WIDTH * HEIGHT + 1, frame.length - WIDTH * HEIGHT - 1);
        ByteBuffer rgba = ByteBuffer.allocateDirect(HEIGHT * 4 * WIDTH);
        YuvConverter.convert(y, WIDTH, u, v, WIDTH, 2, WIDTH, HEIGHT, YuvConverter.BT601_FULL, rgba, HEIGHT * 4,
                YuvConverter.RGBA, 90, true);
        Files.write(dir.resolve("convert.bin"), bytes(rgba));

        float[] mean = {123.675f, 116.28f, 103.53f}, std = {58.395f, 57.12f, 57.375f};
        ModelInput input = new ModelInput.Builder(96, 64).type(ModelInput.FLOAT32).layout(ModelInput.NCHW)
                .filter(ModelInput.AREA).fit(ModelInput.LETTERBOX).pad(114).normalize(mean, std).build();
        ByteBuffer tensor = ByteBuffer.allocateDirect(input.byteCount()).order(ByteOrder.LITTLE_ENDIAN);
        input.fill(y, WIDTH, u, v, WIDTH, 2, WIDTH, HEIGHT, YuvConverter.BT709_VIDEO, 270, false, 7, 11, 200, 290,
                tensor);
        Files.write(dir.resolve("tensor.bin"), bytes(tensor));
    }

    static ByteBuffer slice(ByteBuffer whole, int offset, int length) {
        ByteBuffer d = whole.duplicate();
        d.position(offset).limit(offset + length);
        return d.slice();
    }

    static byte[] bytes(ByteBuffer b) {
        byte[] out = new byte[b.capacity()];
        ByteBuffer d = b.duplicate();
        d.clear();
        d.get(out);
        return out;
    }
}
