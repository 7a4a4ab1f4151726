// YuvConverter.convert through a fake JNIEnv: every bad call throws the
// right exception with the right message and writes nothing; good calls
// convert, and LumivexDrawer's NV21 path gives the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bad_call_runner.h"
#include "checks/nv21_rules.h"
#include "decode_call.h"
#include "fake_jni.h"
#include "frame_support.h"
#include "jni/jni_entry_points.h"
#include "ondavel.h"
#include "test_table.h"
#include "turns.h"


namespace {

// A call of testing/bad_calls/yuv_converter.tsv.
class TableCall : public test_table::table_call {
 public:
  using table_call::table_call;

  void run(fake::Env& env) {
    Java_qx_vorlane_tessamir_YuvConverter_convert(
        env.jni(), nullptr, arg(0), number("yRowStride"), arg(1), arg(2), number("uvRowStride"),
        number("uvPixelStride"), number("width"), number("height"), number("matrix"), arg(3),
        number("dstRowStride"), number("layout"), number("rotation"), number("mirror") != 0);
  }

  int run_c(char* message, size_t message_size) {
    const ondavel_frame frame = {c_bytes(0),           c_size(0),           c_bytes(1),
                                 c_size(1),            c_bytes(2),          c_size(2),
                                 number("yRowStride"), number("uvRowStride"), number("uvPixelStride"),
                                 number("width"),      number("height")};
    return ondavel_convert(&frame, number("matrix"), c_bytes(3), c_size(3), number("dstRowStride"), number("layout"),
                           number("rotation"), number("mirror") != 0, message, message_size);
  }
};

// The table's shared storage size and its base calls, in order.
struct table_bases {
  size_t shared = 0;
  std::vector<std::map<std::string, std::string>> calls;
};

table_bases bases_of_table() {
  table_bases t;
  for (const test_table::row& r : test_table::rows_of(test_table_yuv_converter)) {
    if (r.fields[0] == "shared") t.shared = size_t(std::stoll(r.fields.at(1)));
    if (r.fields[0] == "base") t.calls.push_back(test_table::settings_of(r.fields.at(1)));
  }
  return t;
}

// The table's second base: a 6 x 5 frame with padded rows, V before U in one
// chroma buffer, to BGRA with padded output rows, all slices of the shared
// storage (y 0..37, v 100..120, u 101..121, dst from 300 on).
std::map<std::string, std::string> six_by_five(const table_bases& t) {
  const std::map<std::string, std::string> base = t.calls.at(1);
  EXPECT_EQ(base.at("width"), "6");
  EXPECT_EQ(base.at("height"), "5");
  EXPECT_EQ(base.at("u"), "@101+21");
  return base;
}

// Each bad call throws its exception with its message, writes no byte of
// any buffer and calls nothing JNI forbids with an exception pending; each
// base call it changes passes.
TEST(Converter, BadCallsThrowAndWriteNothing) {
  test_table::expect_bad_calls_throw_and_write_nothing<TableCall>(test_table_yuv_converter, "yuv_converter.tsv", 7);
}

// A failing isReadOnly leaves its own exception pending; nothing follows it.
TEST(Converter, FailedReadOnlyQueryStopsTheCall) {
  const table_bases t = bases_of_table();
  frames::byte_source next{7};
  TableCall call(t.shared, six_by_five(t), next);
  test_table::expect_failed_read_only_query_stops(call);
}

// The smallest valid buffers, dst just past a source, u and v sharing bytes:
// converted as defined, in every rotation, with the bytes between output
// rows left alone.
TEST(Converter, GoodCallsConvertAsDefined) {
  const table_bases t = bases_of_table();
  frames::byte_source next{7};
  for (int rotation : {0, 90, 180, 270}) {
    for (bool mirror : {false, true}) {
      std::map<std::string, std::string> args = six_by_five(t);
      const bool across = rotation % 180 != 0;
      const int row_stride = (across ? 5 : 6) * 3 + 1;
      const int capacity = (across ? 5 : 4) * row_stride + (across ? 5 : 6) * 3;
      args["rotation"] = std::to_string(rotation), args["mirror"] = mirror ? "1" : "0";
      args["layout"] = std::to_string(ondavel::kRgb), args["matrix"] = std::to_string(ondavel::kBt709Video);
      args["dstRowStride"] = std::to_string(row_stride);
      args["dst"] = "@122+" + std::to_string(capacity);  // just past u: no overlap
      TableCall call(t.shared, args, next);
      const fake::Buffer &y = call.buffer(0), &u = call.buffer(1), &v = call.buffer(2), &dst = call.buffer(3);
      std::vector<uint8_t> want(dst.address, dst.address + capacity);
      const ondavel::yuv_planes planes = {y.address, u.address, v.address, 8, 8, 2, 6, 5};
      frames::render(planes, ondavel::kBt709Video, ondavel::kRgb, rotation, mirror, want.data(), row_stride);
      fake::Env env;
      call.run(env);
      EXPECT_FALSE(env.exception_pending) << env.exception_message;
      EXPECT_EQ(std::memcmp(dst.address, want.data(), want.size()), 0) << rotation << (mirror ? " mirrored" : "");
    }
  }
}

// testing/turns.tsv, the turn map drawn out for a 3x2 frame: turns.h states
// it so, and the entry point places a grey frame (full range, so each byte
// is its Y) so, in RGB and in GRAY (where each output byte is the Y).
TEST(Converter, TurnsPlacePixelsAsDrawn) {
  int cases = 0;
  for (const test_table::row& r : test_table::rows_of(test_table_turns)) {
    SCOPED_TRACE("turns.tsv line " + std::to_string(r.line));
    ASSERT_EQ(r.fields.size(), 3u);
    const int rotation = std::stoi(r.fields[0]);
    const bool mirror = r.fields[1] == "1";
    std::vector<std::vector<int>> drawn(1);
    for (size_t at = 0; at < r.fields[2].size();) {
      const size_t end = r.fields[2].find_first_of(" |", at);
      drawn.back().push_back(std::stoi(r.fields[2].substr(at, end - at)));
      if (end != std::string::npos && r.fields[2][end] == '|') drawn.emplace_back();
      at = end == std::string::npos ? end : end + 1;
    }
    const int out_w = frames::turned_width(rotation, 3, 2), out_h = frames::turned_height(rotation, 3, 2);
    ASSERT_EQ(int(drawn.size()), out_h);
    for (const std::vector<int>& row : drawn) ASSERT_EQ(int(row.size()), out_w);
    uint8_t y[6], uv[2] = {128, 128};
    for (int n = 1; n <= 6; ++n) {
      const frames::position at = frames::placed_at(rotation, mirror, 3, 2, (n - 1) / 3, (n - 1) % 3);
      EXPECT_EQ(drawn[at.row][at.col], n) << "pixel " << n;
      y[n - 1] = uint8_t(10 * n);
    }
    for (ondavel::order_id layout : {ondavel::kRgb, ondavel::kGray}) {
      const int bytes = ondavel::order_of(layout).bytes;
      std::vector<uint8_t> out(size_t(bytes) * out_w * out_h), want;
      for (const std::vector<int>& row : drawn)
        for (int n : row) want.insert(want.end(), bytes, uint8_t(10 * n));
      fake::Buffer yb{"y", y, 6}, ub{"u", uv, 2}, vb{"v", uv, 2}, dst{"dst", out.data(), jlong(out.size())};
      fake::Env env;
      Java_qx_vorlane_tessamir_YuvConverter_convert(env.jni(), nullptr, fake::as_buffer(&yb), 3, fake::as_buffer(&ub),
                                                    fake::as_buffer(&vb), 2, 1, 3, 2, ondavel::kBt601Full,
                                                    fake::as_buffer(&dst), bytes * out_w, layout, rotation, mirror);
      EXPECT_FALSE(env.exception_pending) << env.exception_message;
      EXPECT_EQ(out, want) << ondavel::order_of(layout).name;
    }
    ++cases;
  }
  EXPECT_EQ(cases, 8);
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
