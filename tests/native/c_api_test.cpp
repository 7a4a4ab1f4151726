// The C API beside the JNI glue: the same bytes from the same frame, the
// builder's refusals from model_input_builder.tsv (the JUnit suite reads it
// too), and what only C has: null records and the message buffer. Its bad
// calls are the tables' (bad_call_runner.h runs both glues).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bad_call_runner.h"
#include "colour/yuv_to_rgb.h"
#include "fake_jni.h"
#include "frame_support.h"
#include "jni/jni_entry_points.h"
#include "model/model_fit.h"
#include "ondavel.h"
#include "test_table.h"

namespace {

// How many bytes of the frame's buffers lie from p on.
size_t reach(frames::guarded_frame& g, const uint8_t* p) {
  // The C frame and the direct buffers need a size for each plane, which the planes record lacks.
  // It is counted to the end of the first buffer that holds p, so a plane starting one byte into a
  // shared chroma buffer gets one byte less than that buffer's size. A pointer in none of them
  // gives 0.
  for (frames::guarded_buffer* b : {&g.y, &g.first, &g.second})
    if (p >= b->data() && p < b->data() + b->size()) return size_t(b->data() + b->size() - p);
  return 0;
}

// A frame's planes in both glues' forms.
struct both_frames {
  // Everything here points into g's buffers and owns nothing, so g must outlive this object. The
  // const_casts are there because fake::Buffer takes a mutable address, even for planes that are
  // only read.
  explicit both_frames(frames::guarded_frame& g) : s(g.planes()) {
    const size_t y_size = reach(g, s.y), u_size = reach(g, s.u), v_size = reach(g, s.v);
    c = {s.y, y_size, s.u, u_size, s.v, v_size, int32_t(s.y_row_stride), int32_t(s.uv_row_stride),
         s.uv_pixel_stride, s.width, s.height};
    y = {"y", const_cast<uint8_t*>(s.y), jlong(y_size)};
    u = {"u", const_cast<uint8_t*>(s.u), jlong(u_size)};
    v = {"v", const_cast<uint8_t*>(s.v), jlong(v_size)};
  }
  ondavel::yuv_planes s;
  ondavel_frame c;
  fake::Buffer y, u, v;
};

// convert and the ModelInput fill give the JNI glue's bytes, for every
// rotation and mirror, an odd frame in each chroma arrangement, a crop and
// the whole frame (a NULL crop, as Java's shorter fill).
TEST(CApi, GivesTheJniGluesBytes) {
  frames::byte_source next{23};
  ondavel_model_input_settings settings = ondavel_model_input_defaults(9, 7);
  settings.type = ONDAVEL_FLOAT32;
  settings.layout = ONDAVEL_NCHW;
  settings.fit = ONDAVEL_LETTERBOX;
  settings.filter = ONDAVEL_AREA;
  settings.pad = 114;
  settings.normalize = true;
  // Three different means and deviations, so a table built with the channels swapped would not
  // match.
  const float mean[3] = {123.675f, 116.28f, 103.53f}, std_dev[3] = {58.395f, 57.12f, 57.375f};
  for (int c = 0; c < 3; ++c) settings.mean[c] = mean[c], settings.std[c] = std_dev[c];
  ondavel_model_input input;
  ASSERT_EQ(ondavel_model_input_setup(&input, &settings, nullptr, 0), ONDAVEL_OK);
  // 3 channels of 256 entries, one for each byte value, laid out channel after channel: channel c,
  // value v is at c * 256 + v. The same floats are later handed to the JNI fill as its elements
  // array, while the C fill uses the ones inside input.
  std::vector<jfloat> floats(768);
  std::memcpy(floats.data(), input.elements, sizeof input.elements);
  // Samples 0, 51, ... 255 of each channel. The expected value is worked out in double and rounded
  // to float once at the end; doing it in float could differ in the last bit. For channel 0 and
  // value 255 it is (255 - 123.675) / 58.395, about 2.249.
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; v += 51)
      ASSERT_EQ(floats[c * 256 + v], float((v - double(mean[c])) / double(std_dev[c]))) << "Java's element";

  for (ondavel::chroma_mode mode : frames::kModes) {
    frames::guarded_frame g(37, 23, mode, 3, 1);
    g.fill(next);
    both_frames f(g);
    for (int rotation : {0, 90, 180, 270}) {
      for (bool mirror : {false, true}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " rotation " + std::to_string(rotation) +
                     (mirror ? " mirrored" : ""));
        const int out_w = frames::output_width(f.s, rotation), out_h = frames::output_height(f.s, rotation);
        // Leaves 5 bytes between output rows: 37 pixels give a stride of 116, and the 23 of a
        // quarter turn give 74.
        const int32_t stride = out_w * 3 + 5;
        // c_rgb copies the fill before either conversion runs. Both buffers start equal and are
        // compared whole, so a write into the row padding by just one of the glues fails the test
        // too.
        std::vector<uint8_t> jni_rgb(size_t(stride) * out_h, 0x5A), c_rgb = jni_rgb;
        fake::Buffer dst = {"dst", jni_rgb.data(), jlong(jni_rgb.size())};
        fake::Env env;
        Java_qx_vorlane_tessamir_YuvConverter_convert(env.jni(), nullptr, fake::as_buffer(&f.y), f.c.y_row_stride,
                                                      fake::as_buffer(&f.u), fake::as_buffer(&f.v), f.c.uv_row_stride,
                                                      f.c.uv_pixel_stride, 37, 23, ONDAVEL_BT709_VIDEO,
                                                      fake::as_buffer(&dst), stride, ONDAVEL_BGR, rotation, mirror);
        ASSERT_FALSE(env.exception_pending) << env.exception_message;
        ASSERT_EQ(ondavel_convert(&f.c, ONDAVEL_BT709_VIDEO, c_rgb.data(), c_rgb.size(), stride, ONDAVEL_BGR, rotation,
                                  mirror, nullptr, 0),
                  ONDAVEL_OK);
        EXPECT_TRUE(c_rgb == jni_rgb);

        // Both crops are in upright coordinates, after the turn, hence out_w and out_h. Without a
        // turn the second is 30x19 at 3,2 in the 37x23 frame, which leaves a margin on every side.
        for (const ondavel_rect& crop : {ondavel_rect{0, 0, out_w, out_h}, ondavel_rect{3, 2, out_w - 7, out_h - 4}}) {
          std::vector<uint8_t> jni_tensor(input.byte_count, 0xA5), c_tensor = jni_tensor;
          fake::Buffer tensor = {"dst", jni_tensor.data(), jlong(jni_tensor.size())};
          fake::Array elements = fake::float_array("elements", floats);
          fake::Env fill_env;
          Java_qx_vorlane_tessamir_ModelInput_fillTensor(
              fill_env.jni(), nullptr, fake::as_buffer(&f.y), f.c.y_row_stride, fake::as_buffer(&f.u),
              fake::as_buffer(&f.v), f.c.uv_row_stride, f.c.uv_pixel_stride, 37, 23, ONDAVEL_BT601_FULL, rotation,
              mirror, crop.x, crop.y, crop.width, crop.height, fake::as_buffer(&tensor), input.width, input.height,
              input.order, input.type, input.layout, input.filter, input.fit, input.pad,
              fake::as_float_array(&elements));
          ASSERT_FALSE(fill_env.exception_pending) << fill_env.exception_message;
          // x and width are enough to tell the two crops apart, as the second starts at x 3. For
          // the whole frame the JNI side gets the full rectangle and the C side NULL, so equal
          // tensors show that the two mean the same.
          const bool whole = crop.x == 0 && crop.width == out_w;
          ASSERT_EQ(ondavel_model_input_fill(&input, &f.c, ONDAVEL_BT601_FULL, rotation, mirror,
                                             whole ? nullptr : &crop, c_tensor.data(), c_tensor.size(), nullptr, 0),
                    ONDAVEL_OK);
          EXPECT_TRUE(c_tensor == jni_tensor) << (whole ? "whole frame" : "crop");
        }
      }
    }
  }
}

// "NaN,1,-Infinity" as three floats (GRAY's one alone), as Java's
// Float.parseFloat reads them.
void parse_floats(const std::string& text, float out[3]) {
  // at is where the current number starts. In "NaN,1,-Infinity" the commas are at 3 and 5, so the
  // parts start at 0, 4 and 6.
  size_t at = 0;
  for (int c = 0; c < 3; ++c) {
    const size_t comma = text.find(',', at);
    const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    out[c] = part == "NaN" ? NAN : part == "Infinity" ? INFINITY : part == "-Infinity" ? -INFINITY : std::strtof(part.c_str(), nullptr);
    // With no comma left the remaining elements of out keep what they held, so a single number
    // changes out[0] alone.
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
}

// testing/bad_calls/model_input_builder.tsv: each refused setting returns its
// status and the builder's message, and leaves the record as it was.
TEST(CApi, SetupRefusesWhatTheBuilderRefuses) {
  int rows = 0;
  for (const test_table::row& r : test_table::rows_of(test_table_model_input_builder)) {
    SCOPED_TRACE("model_input_builder.tsv line " + std::to_string(r.line));
    ASSERT_EQ(r.fields.size(), 5u);
    ++rows;
    const std::map<std::string, std::string> args = test_table::settings_of(r.fields[4]);
    // A setting the row does not name keeps its default, so the row's own settings are what the
    // refusal is about. The size has no default of its own and falls back to 224x224.
    const auto number = [&](const char* name, int32_t otherwise) {
      return args.count(name) ? int32_t(std::stoll(args.at(name))) : otherwise;
    };
    ondavel_model_input_settings s = ondavel_model_input_defaults(number("width", 224), number("height", 224));
    s.order = number("order", s.order);
    s.type = number("type", s.type);
    s.layout = number("layout", s.layout);
    s.filter = number("filter", s.filter);
    s.fit = number("fit", s.fit);
    s.pad = number("pad", s.pad);
    // A row that names mean must name std as well: args.at throws for a missing key.
    s.normalize = args.count("mean") != 0;
    if (s.normalize) parse_floats(args.at("mean"), s.mean), parse_floats(args.at("std"), s.std);
    ondavel_model_input input;
    // The record is filled as raw bytes, padding included, and compared the same way with memcmp.
    // Even a partial write before the refusal would be noticed.
    std::memset(&input, 0x5A, sizeof input);
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&input), reinterpret_cast<uint8_t*>(&input + 1));
    char message[ONDAVEL_MESSAGE_SIZE] = "";
    EXPECT_EQ(ondavel_model_input_setup(&input, &s, message, sizeof message), test_table::c_status_of(r.fields[1]));
    EXPECT_EQ(std::string(message), test_table::c_message_of(r));
    EXPECT_TRUE(std::memcmp(&input, before.data(), sizeof input) == 0) << "the record changed";
  }
  // A table that yields no rows would otherwise pass without checking anything.
  EXPECT_GT(rows, 0);
}

// testing/bad_calls/matrix_of.tsv: each data space or MediaFormat standard
// and range gives its matrix, each refused one its status and message and
// leaves the matrix as it was; a null matrix is refused first.
TEST(CApi, MatrixOfAColourDescription) {
  int rows = 0;
  for (const test_table::row& r : test_table::rows_of(test_table_matrix_of)) {
    SCOPED_TRACE("matrix_of.tsv line " + std::to_string(r.line));
    ASSERT_EQ(r.fields.size(), 5u);
    ++rows;
    const std::map<std::string, std::string> args = test_table::settings_of(r.fields[4]);
    const auto number = [&](const char* name) { return int32_t(std::stoll(args.at(name))); };
    // A row describes its colour in one of two ways: by dataSpace alone, or by colorStandard and
    // colorRange together. The key that is present picks the function to call.
    const bool data_space = args.count("dataSpace") != 0;
    // Valid ids start at 0, so -7 cannot be mistaken for a result, and finding it after a refusal
    // shows that the output was not written.
    int32_t matrix = -7;
    char message[ONDAVEL_MESSAGE_SIZE] = "";
    const int status =
        data_space ? ondavel_matrix_of_data_space(number("dataSpace"), &matrix, message, sizeof message)
                   : ondavel_matrix_of_color(number("colorStandard"), number("colorRange"), &matrix, message, sizeof message);
    // A "-" in the status field marks a row that must succeed; its first field is then the name of
    // the expected matrix.
    if (r.fields[1] == "-") {
      EXPECT_EQ(status, ONDAVEL_OK) << message;
      // These two stop the test on a bad id, before it is used to look up a matrix.
      ASSERT_GE(matrix, 0);
      ASSERT_LT(matrix, ondavel::kMatrixCount);
      EXPECT_EQ(std::string(ondavel::matrix_of(ondavel::matrix_id(matrix)).name), r.fields[0]);
      continue;
    }
    EXPECT_EQ(status, test_table::c_status_of(r.fields[1]));
    EXPECT_EQ(std::string(message), test_table::c_message_of(r));
    EXPECT_EQ(matrix, -7);
  }
  EXPECT_GT(rows, 0);
  char message[ONDAVEL_MESSAGE_SIZE] = "";
  EXPECT_EQ(ondavel_matrix_of_data_space(0, nullptr, message, sizeof message), ONDAVEL_ERROR_NULL);
  EXPECT_STREQ(message, "matrix is null");
  EXPECT_EQ(ondavel_matrix_of_color(1, 2, nullptr, message, sizeof message), ONDAVEL_ERROR_NULL);
  EXPECT_STREQ(message, "matrix is null");
}

// The builder's defaults, a setup's byte count and FLOAT32's table without
// normalize: mean 0, std 1.
TEST(CApi, SetupGivesTheBuildersInput) {
  const ondavel_model_input_settings d = ondavel_model_input_defaults(640, 480);
  EXPECT_TRUE(d.width == 640 && d.height == 480 && d.order == ONDAVEL_RGB && d.type == ONDAVEL_UINT8 &&
              d.layout == ONDAVEL_NHWC && d.filter == ONDAVEL_BILINEAR && d.fit == ONDAVEL_STRETCH && d.pad == 0 &&
              !d.normalize);
  ondavel_model_input input;
  ASSERT_EQ(ondavel_model_input_setup(&input, &d, nullptr, 0), ONDAVEL_OK);
  EXPECT_EQ(input.byte_count, 640u * 480 * 3);
  ondavel_model_input_settings floats = ondavel_model_input_defaults(224, 224);
  floats.type = ONDAVEL_FLOAT32;
  ASSERT_EQ(ondavel_model_input_setup(&input, &floats, nullptr, 0), ONDAVEL_OK);
  // 224 * 224 pixels * 3 channels * 4 bytes.
  EXPECT_EQ(input.byte_count, 602112u);
  float e;
  // The last entry of the last channel, index 767. With mean 0 and std 1 the table maps each byte
  // value to itself, so it holds 255.
  std::memcpy(&e, &input.elements[2 * 256 + 255], 4);
  EXPECT_EQ(e, 255.0f);
  // 13377 * 13377 * 3 * 4 is 2,147,329,548 bytes, just below the int32 limit of 2,147,483,647. A
  // side of 13378 would need 2,147,650,608 and go past it.
  floats.width = 13377, floats.height = 13377;
  EXPECT_EQ(ondavel_model_input_setup(&input, &floats, nullptr, 0), ONDAVEL_OK) << "the largest FLOAT32 square";
}

// ModelInput.placement's rectangles, and its refusals.
TEST(CApi, PlacementIsTheFillsFit) {
  ondavel_model_input_settings s = ondavel_model_input_defaults(640, 640);
  s.fit = ONDAVEL_LETTERBOX;
  ondavel_model_input input;
  ASSERT_EQ(ondavel_model_input_setup(&input, &s, nullptr, 0), ONDAVEL_OK);
  ondavel_rect source, destination;
  // The NULL crop makes the source the whole 1080x1920 frame. Its height sets the scale, 640 /
  // 1920 = 1/3, so the width becomes 360 and the remaining 280 columns are split into 140 on each
  // side.
  ASSERT_EQ(ondavel_model_input_placement(&input, 1080, 1920, nullptr, &source, &destination, nullptr, 0), ONDAVEL_OK);
  EXPECT_TRUE(source.x == 0 && source.y == 0 && source.width == 1080 && source.height == 1920);
  EXPECT_TRUE(destination.x == 140 && destination.y == 0 && destination.width == 360 && destination.height == 640);
  struct refusal {
    int32_t upright_width, upright_height;
    ondavel_rect crop;
    const char* message;
  };
  // The first two rows also show the order of the checks: a 1x1 crop does not lie inside a frame 0
  // wide, yet the message names the frame's size. In the last row only the width is too large,
  // 1100 against 1080.
  const refusal refusals[] = {
      {0, 1920, {0, 0, 1, 1}, "upright_width is 0; it must be at least 1"},
      {1080, -1, {0, 0, 1, 1}, "upright_height is -1; it must be at least 1"},
      {1080, 1920, {0, 0, 0, 1}, "crop->width is 0; it must be at least 1"},
      {1080, 1920, {0, 0, 1100, 1080}, "crop 0,0 1100x1080 is not inside the 1080x1920 upright frame"},
  };
  for (const refusal& r : refusals) {
    char message[ONDAVEL_MESSAGE_SIZE] = "";
    EXPECT_EQ(ondavel_model_input_placement(&input, r.upright_width, r.upright_height, &r.crop, &source, &destination,
                                            message, sizeof message),
              ONDAVEL_ERROR_VALUE);
    EXPECT_STREQ(message, r.message);
  }
}

// What only C has: an NV21 frame and its output in one memory. No byte of
// rgb the call writes may be a byte of the frame it reads; the ints rgb has
// past its pixels may.
TEST(CApi, DecodeRefusesAnRgbOverlappingTheFrame) {
  // A 2x2 frame reads 6 bytes; its output is 4 ARGB ints or 12 bytes of 24-bit pixels.
  struct placing {
    // Byte offsets into one 32-byte block. Those of rgb are multiples of 4, because it is passed
    // as an int32_t pointer.
    size_t rgb_at, frame_at;
    int32_t type;
    bool overlaps;
  };
  // Ranges decide each case. With rgb at 4 in 24-bit, bytes 4 to 15 are written and the frame's 0
  // to 5 are read, so 4 and 5 collide. With rgb at 0 and the frame at 12, the array of 4 ints
  // reaches byte 15 but 24-bit output ends at 11, so the call is allowed.
  const placing placings[] = {
      {0, 0, ONDAVEL_TYPE_ARGB, true},     // in place
      {12, 16, ONDAVEL_TYPE_ARGB, true},   // the output's last int over the frame's first bytes
      {16, 12, ONDAVEL_TYPE_ARGB, true},   // the output's first int over the frame's last bytes
      {4, 0, ONDAVEL_TYPE_RGB24, true},    // 24-bit: the output's first bytes over the frame's chroma
      {8, 0, ONDAVEL_TYPE_ARGB, false},    // the output right after the frame's 6 bytes, aligned
      {0, 16, ONDAVEL_TYPE_ARGB, false},   // the frame right after the output's 16 bytes
      {0, 12, ONDAVEL_TYPE_RGB24, false},  // over the fourth int, which 24-bit's 12 bytes leave alone
  };
  for (const placing& p : placings) {
    SCOPED_TRACE("rgb at " + std::to_string(p.rgb_at) + ", frame at " + std::to_string(p.frame_at));
    alignas(4) uint8_t memory[32];
    // Each byte gets its own value, 100 to 131, so a byte moved or overwritten in the block is
    // likely to show in the comparison.
    for (size_t i = 0; i < sizeof memory; ++i) memory[i] = uint8_t(100 + i);
    const std::vector<uint8_t> before(memory, memory + sizeof memory);
    char message[ONDAVEL_MESSAGE_SIZE] = "";
    const int status = ondavel_decode_yuv420sp(reinterpret_cast<int32_t*>(memory + p.rgb_at), 4,
                                               memory + p.frame_at, 6, 2, 2, p.type, message, sizeof message);
    if (p.overlaps) {
      EXPECT_EQ(status, ONDAVEL_ERROR_OVERLAP);
      EXPECT_STREQ(message, "rgb overlaps yuv420sp");
      EXPECT_EQ(std::vector<uint8_t>(memory, memory + sizeof memory), before) << "nothing written";
    } else {
      EXPECT_EQ(status, ONDAVEL_OK) << message;
      // Only the frame's 6 bytes can be compared here, since a call that succeeds changes the
      // output's bytes in the same block.
      EXPECT_EQ(std::vector<uint8_t>(memory + p.frame_at, memory + p.frame_at + 6),
                std::vector<uint8_t>(before.begin() + p.frame_at, before.begin() + p.frame_at + 6))
          << "the frame is intact";
    }
  }
}

// What only C has: null records, and a message buffer too small for the
// message, which gets what fits and its NUL.
TEST(CApi, NullRecordsAndShortMessageBuffers) {
  ondavel_model_input input;
  const ondavel_model_input_settings s = ondavel_model_input_defaults(2, 2);
  ASSERT_EQ(ondavel_model_input_setup(&input, &s, nullptr, 0), ONDAVEL_OK);
  uint8_t bytes[64] = {};
  // A 2x2 planar frame: 4 bytes of Y, then one U and one V. Outputs start at bytes + 16, clear of
  // these 6 bytes.
  const ondavel_frame frame = {bytes, 4, bytes + 4, 1, bytes + 5, 1, 2, 1, 1, 2, 2};
  ondavel_rect source, destination;
  struct null_call {
    int status;
    const char* message;
  };
  // The calls all run while the array below is initialised, before any message is checked, so each
  // needs a buffer of its own.
  char m[6][ONDAVEL_MESSAGE_SIZE];
  const null_call calls[] = {
      {ondavel_convert(nullptr, 0, bytes + 16, 16, 8, ONDAVEL_RGBA, 0, false, m[0], sizeof m[0]), "frame is null"},
      {ondavel_model_input_setup(nullptr, &s, m[1], sizeof m[1]), "input is null"},
      {ondavel_model_input_setup(&input, nullptr, m[2], sizeof m[2]), "settings is null"},
      {ondavel_model_input_placement(&input, 2, 2, nullptr, nullptr, &destination, m[3], sizeof m[3]),
       "source is null"},
      {ondavel_model_input_fill(nullptr, &frame, 0, 0, false, nullptr, bytes + 16, 12, m[4], sizeof m[4]),
       "input is null"},
      {ondavel_model_input_fill(&input, &frame, 0, 0, false, nullptr, nullptr, 0, m[5], sizeof m[5]), "dst is null"},
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(calls[i].status, ONDAVEL_ERROR_NULL) << calls[i].message;
    EXPECT_STREQ(m[i], calls[i].message);
  }
  (void)source;
  char small[8];
  std::memset(small, 'x', sizeof small);
  // A 2x2 RGBA output with rows of 8 bytes needs 16, and 15 is one short. The message buffer is
  // declared as 5 bytes of the 8 that exist, so a write past the declared size lands on an 'x' and
  // is seen.
  EXPECT_EQ(ondavel_convert(&frame, 0, bytes + 16, 15, 8, ONDAVEL_RGBA, 0, false, small, 5), ONDAVEL_ERROR_SIZE);
  EXPECT_STREQ(small, "dst ") << "4 bytes and the NUL";
  EXPECT_EQ(small[5], 'x') << "nothing past the size given";
  // With room for one byte the message shrinks to its NUL alone.
  EXPECT_EQ(ondavel_convert(&frame, 0, bytes + 16, 15, 8, ONDAVEL_RGBA, 0, false, small, 1), ONDAVEL_ERROR_SIZE);
  EXPECT_STREQ(small, "");
  // Covers the refused calls above as well, since those given an output pointed it at bytes + 16
  // too.
  EXPECT_EQ(std::vector<uint8_t>(bytes + 16, bytes + 64), std::vector<uint8_t>(48, 0)) << "nothing converted";
}

// No state between calls: threads converting and filling at once, each its
// own frame, get what one thread alone gets.
TEST(CApi, ThreadsCallingAtOnceGetWhatOneGets) {
  constexpr int kThreads = 4, kRounds = 20;
  ondavel_model_input_settings settings = ondavel_model_input_defaults(17, 13);
  settings.type = ONDAVEL_FLOAT32;
  settings.fit = ONDAVEL_LETTERBOX;
  ondavel_model_input input;
  ASSERT_EQ(ondavel_model_input_setup(&input, &settings, nullptr, 0), ONDAVEL_OK);
  struct work {
    std::vector<uint8_t> frame, rgb, tensor;
  };
  std::vector<work> alone(kThreads);
  // Converts and fills once from one frame, and returns true only if both calls succeed. The
  // single input record is captured by reference, so all the threads use the same one at the same
  // time.
  const auto run = [&input](std::vector<uint8_t>& frame, std::vector<uint8_t>& rgb, std::vector<uint8_t>& tensor,
                            int32_t rotation) {
    // 40x30 with interleaved chroma: 1200 bytes of Y, then 600 of V and U pairs. V starts at 1200
    // and U one byte later, so U has 599 bytes left.
    const ondavel_frame f = {frame.data(), 40 * 30, frame.data() + 40 * 30 + 1, 599, frame.data() + 40 * 30, 600,
                             40, 40, 2, 40, 30};
    // A quarter turn makes the output 30 wide and 40 high. Either way it takes 4800 bytes, 160 *
    // 30 or 120 * 40, so one buffer size serves every rotation.
    const int32_t row = (rotation % 180 != 0 ? 30 : 40) * 4;
    return ondavel_convert(&f, ONDAVEL_BT601_FULL, rgb.data(), rgb.size(), row, ONDAVEL_BGRA, rotation, true,
                           nullptr, 0) == ONDAVEL_OK &&
           ondavel_model_input_fill(&input, &f, ONDAVEL_BT709_VIDEO, rotation, false, nullptr, tensor.data(),
                                    tensor.size(), nullptr, 0) == ONDAVEL_OK;
  };
  frames::byte_source next{41};
  for (int t = 0; t < kThreads; ++t) {
    alone[t].frame.resize(40 * 30 * 3 / 2);
    for (uint8_t& b : alone[t].frame) b = next();
    alone[t].rgb.assign(40 * 30 * 4, 0);
    alone[t].tensor.assign(input.byte_count, 0);
    // Each frame gets its own rotation, 0 to 270, so the threads later do different work, and a
    // result that leaked from one to another would not match.
    ASSERT_TRUE(run(alone[t].frame, alone[t].rgb, alone[t].tensor, 90 * t));
  }
  // The copy carries over the same frames, while alone stays unchanged as the reference the
  // threads compare with.
  std::vector<work> together = alone;
  // One counter per thread, each written by its own thread alone, so no lock is needed.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  // t is captured by value, because the loop goes on changing it while the threads run.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        // Both outputs are cleared every round; otherwise the correct bytes of an earlier round
        // could hide a call that wrote nothing.
        std::fill(together[t].rgb.begin(), together[t].rgb.end(), 0);
        std::fill(together[t].tensor.begin(), together[t].tensor.end(), 0);
        wrong[t] += !run(together[t].frame, together[t].rgb, together[t].tensor, 90 * t) ||
                    together[t].rgb != alone[t].rgb || together[t].tensor != alone[t].tensor;
      }
    });
  // The counters may be read only after every thread has ended.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

// Compares the string the library returns with the header this test was built with, then checks
// that the header's three numbers, joined by dots, spell that same string.
TEST(CApi, VersionIsTheHeaders) {
  EXPECT_STREQ(ondavel_version(), ONDAVEL_VERSION_STRING);
  EXPECT_EQ(std::to_string(ONDAVEL_VERSION_MAJOR) + "." + std::to_string(ONDAVEL_VERSION_MINOR) + "." +
                std::to_string(ONDAVEL_VERSION_PATCH),
            ONDAVEL_VERSION_STRING);
}

}  // namespace
