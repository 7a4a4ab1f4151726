// YuvConverter.convert through a fake JNIEnv: every bad call throws the
// right exception with the right message and writes nothing; good calls
// convert, and LumivexDrawer's NV21 path gives the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "decode_call.h"
#include "fake_jni.h"
#include "frame_support.h"
#include "jni_entry_points.h"
#include "nv21_rules.h"


namespace {

constexpr uint8_t kUntouched = 0xA5;

// A 6 x 5 frame with padded rows, V before U in one chroma buffer, to BGRA
// with padded output rows: every number at its smallest valid value.
struct Call {
  std::vector<uint8_t> storage = std::vector<uint8_t>(1024, 0);
  fake::Buffer y{"y", storage.data(), 38};
  fake::Buffer v{"v", storage.data() + 100, 21};
  fake::Buffer u{"u", storage.data() + 101, 21};
  fake::Buffer dst{"dst", storage.data() + 300, 120};
  fake::Buffer* y_arg = &y;
  fake::Buffer* u_arg = &u;
  fake::Buffer* v_arg = &v;
  fake::Buffer* dst_arg = &dst;
  jint y_row_stride = 8, uv_row_stride = 8, uv_pixel_stride = 2, width = 6, height = 5, matrix = 0;
  jint dst_row_stride = 24, layout = 0, rotation = 0;
  bool mirror = false;

  Call() {
    frames::byte_source next{7};
    for (size_t i = 0; i < 300; ++i) storage[i] = next();
    std::memset(storage.data() + 300, kUntouched, storage.size() - 300);
  }

  void run(fake::Env& env) {
    Java_qx_vorlane_tessamir_YuvConverter_convert(
        env.jni(), nullptr, y_arg ? fake::as_buffer(y_arg) : nullptr, y_row_stride, u_arg ? fake::as_buffer(u_arg) : nullptr,
        v_arg ? fake::as_buffer(v_arg) : nullptr, uv_row_stride, uv_pixel_stride, width, height, matrix,
        dst_arg ? fake::as_buffer(dst_arg) : nullptr, dst_row_stride, layout, rotation, mirror);
  }

  bool dst_untouched() const {
    for (size_t i = 300; i < storage.size(); ++i)
      if (storage[i] != kUntouched) return false;
    return true;
  }
};

struct BadCall {
  const char* what;
  std::function<void(Call&)> change;
  const char* exception;
  const char* message;
};

const char* const kNpe = "java/lang/NullPointerException";
const char* const kIae = "java/lang/IllegalArgumentException";

const BadCall kBadCalls[] = {
    {"null y", [](Call& c) { c.y_arg = nullptr; }, kNpe, "y is null"},
    {"null u", [](Call& c) { c.u_arg = nullptr; }, kNpe, "u is null"},
    {"null v", [](Call& c) { c.v_arg = nullptr; }, kNpe, "v is null"},
    {"null dst", [](Call& c) { c.dst_arg = nullptr; }, kNpe, "dst is null"},
    {"heap v", [](Call& c) { c.v.direct = false; }, kIae, "v is not a direct buffer"},
    {"heap dst", [](Call& c) { c.dst.direct = false; }, kIae, "dst is not a direct buffer"},
    {"read-only dst", [](Call& c) { c.dst.read_only = true; }, kIae, "dst is read-only"},
    {"width 0", [](Call& c) { c.width = 0; }, kIae, "width is 0; it must be at least 1"},
    {"height -3", [](Call& c) { c.height = -3; }, kIae, "height is -3; it must be at least 1"},
    {"short luma rows", [](Call& c) { c.y_row_stride = 5; }, kIae, "yRowStride is 5; it must be at least width, 6"},
    {"pixel stride 3", [](Call& c) { c.uv_pixel_stride = 3; }, kIae, "uvPixelStride is 3; it must be 1 or 2"},
    {"short chroma rows", [](Call& c) { c.uv_row_stride = 4; }, kIae, "uvRowStride is 4; it must be at least 5"},
    {"matrix 3", [](Call& c) { c.matrix = 3; }, kIae,
     "matrix is 3; it must be BT601_VIDEO (0), BT601_FULL (1) or BT709_VIDEO (2)"},
    {"layout -1", [](Call& c) { c.layout = -1; }, kIae, "layout is -1; it must be BGRA (0), RGBA (1), RGB (2) or BGR (3)"},
    {"rotation 45", [](Call& c) { c.rotation = 45; }, kIae, "rotation is 45; it must be 0, 90, 180 or 270"},
    {"short output rows", [](Call& c) { c.dst_row_stride = 23; }, kIae, "dstRowStride is 23; it must be at least 24"},
    {"short turned rows", [](Call& c) { c.rotation = 90, c.dst_row_stride = 19; }, kIae,
     "dstRowStride is 19; it must be at least 20"},
    {"short y", [](Call& c) { c.y.capacity = 37; }, kIae, "y holds 37 bytes; a 6x5 frame needs 38"},
    {"short u", [](Call& c) { c.u.capacity = 20; }, kIae, "u holds 20 bytes; a 6x5 frame needs 21"},
    {"short v", [](Call& c) { c.v.capacity = 20; }, kIae, "v holds 20 bytes; a 6x5 frame needs 21"},
    {"short dst", [](Call& c) { c.dst.capacity = 119; }, kIae, "dst holds 119 bytes; a 6x5 frame needs 120"},
    {"short turned dst", [](Call& c) { c.rotation = 270, c.dst_row_stride = 24; }, kIae,
     "dst holds 120 bytes; a 6x5 frame needs 140"},
    {"sizes past 2^32",
     [](Call& c) {
       c.width = c.height = c.y_row_stride = c.uv_row_stride = 65536;
       c.dst_row_stride = 4 * 65536;
     },
     kIae, "y holds 38 bytes; a 65536x65536 frame needs 4294967296"},
    {"dst on y's last byte", [](Call& c) { c.dst.address = c.y.address + 37; }, kIae, "dst overlaps y"},
    {"dst on u's last byte", [](Call& c) { c.dst.address = c.u.address + 20; }, kIae, "dst overlaps u"},
};

TEST(Converter, BadCallsThrowAndWriteNothing) {
  for (const BadCall& bad : kBadCalls) {
    Call call;
    bad.change(call);
    // Overlap cases point dst into the sources: watch those bytes instead.
    const std::vector<uint8_t> before = call.storage;
    fake::Env env;
    call.run(env);
    EXPECT_TRUE(env.exception_pending) << bad.what;
    EXPECT_EQ(env.exception_class, bad.exception) << bad.what;
    EXPECT_EQ(env.exception_message, bad.message) << bad.what;
    EXPECT_TRUE(call.storage == before) << bad.what << ": bytes changed";
    EXPECT_TRUE(env.calls_while_pending.empty()) << bad.what << ": " << env.calls_while_pending.front();
  }
}

// A failing isReadOnly leaves its own exception pending; nothing follows it.
TEST(Converter, FailedReadOnlyQueryStopsTheCall) {
  Call call;
  fake::Env env;
  env.fail_is_read_only = true;
  call.run(env);
  EXPECT_EQ(env.exception_class, "java/lang/IllegalStateException");
  EXPECT_TRUE(call.dst_untouched());
  EXPECT_TRUE(env.calls_while_pending.empty());
  EXPECT_EQ(env.log.back(), "ExceptionCheck");
}

// The smallest valid buffers, dst just past a source, u and v sharing bytes:
// converted as defined, in every rotation, with the bytes between output
// rows left alone.
TEST(Converter, GoodCallsConvertAsDefined) {
  for (int rotation : {0, 90, 180, 270}) {
    for (bool mirror : {false, true}) {
      Call call;
      call.rotation = rotation, call.mirror = mirror, call.layout = ondavel::kRgb, call.matrix = ondavel::kBt709Video;
      const bool across = rotation % 180 != 0;
      call.dst_row_stride = (across ? 5 : 6) * 3 + 1;
      call.dst.capacity = (across ? 5 : 4) * call.dst_row_stride + (across ? 5 : 6) * 3;
      call.dst.address = call.u.address + 21;  // just past u: no overlap
      std::vector<uint8_t> want(call.dst.capacity, 0);
      std::memcpy(want.data(), call.dst.address, want.size());
      const ondavel::yuv_planes planes = {call.y.address, call.u.address, call.v.address, 8, 8, 2, 6, 5};
      frames::render(planes, ondavel::kBt709Video, ondavel::kRgb, rotation, mirror, want.data(), call.dst_row_stride);
      fake::Env env;
      call.run(env);
      EXPECT_FALSE(env.exception_pending) << env.exception_message;
      EXPECT_EQ(std::memcmp(call.dst.address, want.data(), want.size()), 0) << rotation << (mirror ? " mirrored" : "");
    }
  }
}

// LumivexDrawer and convert with BT601_VIDEO agree byte for byte on NV21
// frames of even width: BGRA for type 2, BGR otherwise.
TEST(Converter, AgreesWithLumivexDrawerOnNv21) {
  frames::byte_source next{31};
  for (const auto& size : {std::pair<int, int>{2, 1}, {6, 5}, {64, 3}, {130, 7}}) {
    const int w = size.first, h = size.second;
    std::vector<jbyte> frame(ondavel::frame_bytes_needed(w, h));
    for (jbyte& b : frame) b = jbyte(next());
    for (jint type : {1, 2}) {
      const int bytes = type == 2 ? 4 : 3;
      fake::Env env;
      fake::Array yuv = fake::byte_array("yuv420sp", frame);
      fake::Array rgb = fake::int_array("rgb", std::vector<jint>(ondavel::output_ints_needed(w, h, type)));
      decode(env, &rgb, &yuv, w, h, type);
      uint8_t* base = reinterpret_cast<uint8_t*>(frame.data());
      fake::Buffer y{"y", base, jlong(w) * h};
      fake::Buffer v{"v", base + w * h, jlong(w) * ((h + 1) / 2) - 1};
      fake::Buffer u{"u", base + w * h + 1, jlong(w) * ((h + 1) / 2) - 1};
      std::vector<uint8_t> out(size_t(w) * h * bytes);
      fake::Buffer dst{"dst", out.data(), jlong(out.size())};
      Java_qx_vorlane_tessamir_YuvConverter_convert(env.jni(), nullptr, fake::as_buffer(&y), w, fake::as_buffer(&u),
                                                    fake::as_buffer(&v), w, 2, w, h, ondavel::kBt601Video,
                                                    fake::as_buffer(&dst), w * bytes, type == 2 ? ondavel::kBgra : ondavel::kBgr,
                                                    0, JNI_FALSE);
      EXPECT_FALSE(env.exception_pending) << env.exception_message;
      EXPECT_EQ(std::memcmp(out.data(), rgb.ints.data(), out.size()), 0) << w << "x" << h << " type " << type;
    }
  }
}

}  // namespace
