#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "colour/yuv_to_rgb.h"
#include "decode_call.h"
#include "fake_jni.h"

namespace {

constexpr jint kUntouched = static_cast<jint>(0xA5A5A5A5);

const std::vector<std::string> kPinOrder = {
    "GetByteArrayElements yuv420sp",
    "GetIntArrayElements rgb",
    "ReleaseByteArrayElements yuv420sp mode=0",
    "ReleaseIntArrayElements rgb mode=0",
};

// The pins and releases of a call, without the length look-ups around them.
std::vector<std::string> pin_calls(const fake::Env& env) {
  std::vector<std::string> out;
  for (const std::string& line : env.log)
    if (line.find("ArrayElements") != std::string::npos) out.push_back(line);
  return out;
}

std::vector<uint8_t> bytes_of(const fake::Array& a) {
  std::vector<uint8_t> out(a.ints.size() * 4);
  std::memcpy(out.data(), a.ints.data(), out.size());
  return out;
}

fake::Array worked_frame() {
  // Luma 0, 15 / 16, 255; one chroma pair, V 255 then U 0.
  return fake::byte_array("yuv420sp", {0, 15, 16, -1, -1, 0});
}

TEST(EntryPoint, WorkedTwoByTwoExample) {
  struct Case {
    jint type;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {2, {0x00, 0x00, 0xCA, 0xFF, 0x00, 0x00, 0xCA, 0xFF, 0x00, 0x00, 0xCA, 0xFF, 0x13, 0xE0, 0xFF, 0xFF}},
      // 24-bit: twelve bytes, and the fourth int keeps its old value.
      {1, {0x00, 0x00, 0xCA, 0x00, 0x00, 0xCA, 0x00, 0x00, 0xCA, 0x13, 0xE0, 0xFF, 0xA5, 0xA5, 0xA5, 0xA5}},
  };
  for (const Case& c : cases) {
    fake::Env env;
    fake::Array yuv = worked_frame();
    fake::Array rgb = fake::int_array("rgb", std::vector<jint>(4, kUntouched));
    decode(env, &rgb, &yuv, 2, 2, c.type);
    EXPECT_EQ(bytes_of(rgb), c.expected) << "type " << c.type;
    EXPECT_EQ(pin_calls(env), kPinOrder);
    EXPECT_EQ(env.open_pins(), 0u);
    EXPECT_EQ(env.mismatched_releases, 0);
    EXPECT_FALSE(env.exception_pending);
  }
}

// Whatever the VM says about copying, and whether it really copies, the
// output is the same: both arrays are released with mode 0.
TEST(EntryPoint, CopyFlagIsIgnoredAndCopiesAreWrittenBack) {
  std::vector<uint8_t> first;
  for (bool copy : {false, true}) {
    for (jboolean reported : {JNI_FALSE, JNI_TRUE}) {
      fake::Env env;
      env.copy_on_pin = copy;
      env.reported_is_copy = reported;
      fake::Array yuv = worked_frame();
      fake::Array rgb = fake::int_array("rgb", std::vector<jint>(4, kUntouched));
      decode(env, &rgb, &yuv, 2, 2, 2);
      if (first.empty()) first = bytes_of(rgb);
      EXPECT_EQ(bytes_of(rgb), first) << "copy " << copy << " reported " << int(reported);
      EXPECT_EQ(pin_calls(env), kPinOrder);
      EXPECT_EQ(env.open_pins(), 0u);
      EXPECT_EQ(yuv.bytes, worked_frame().bytes) << "source unchanged";
    }
  }
}

TEST(EntryPoint, NonPositiveSizesWriteNothingButStillPinAndRelease) {
  const jint sizes[][2] = {{0, 2}, {2, 0}, {-1, 2}, {2, -1}, {0, 0}, {INT32_MIN, INT32_MIN}, {-2, -2}};
  for (const auto& s : sizes) {
    for (jint type : {1, 2}) {
      fake::Env env;
      fake::Array yuv = worked_frame();
      fake::Array rgb = fake::int_array("rgb", std::vector<jint>(4, kUntouched));
      decode(env, &rgb, &yuv, s[0], s[1], type);
      EXPECT_EQ(rgb.ints, std::vector<jint>(4, kUntouched)) << s[0] << "x" << s[1];
      EXPECT_EQ(pin_calls(env), kPinOrder);
      EXPECT_FALSE(env.exception_pending);
    }
  }
}

TEST(EntryPoint, EveryCodeButTwoMeansTwentyFourBit) {
  fake::Env env;
  fake::Array yuv = worked_frame();
  fake::Array reference = fake::int_array("rgb", std::vector<jint>(4, kUntouched));
  decode(env, &reference, &yuv, 2, 2, 1);
  for (jint type : {0, 3, -1, -2, INT32_MIN, INT32_MAX}) {
    fake::Array rgb = fake::int_array("rgb", std::vector<jint>(4, kUntouched));
    decode(env, &rgb, &yuv, 2, 2, type);
    EXPECT_EQ(rgb.ints, reference.ints) << "type " << type;
  }
}

// A 3 x 3 frame is 9 luma bytes, two chroma rows of 3 bytes, and one byte
// more for the U of the last column. Each chroma byte is distinct, so every
// pixel shows which pair it read; arrays are exactly sized, so the fake copy
// of a pin is too and an overrun shows under the sanitizers.
TEST(EntryPoint, OddSizesReadExactlyTheirChromaBytes) {
  const std::vector<uint8_t> frame = {
      90,  100, 110, 120, 130, 140, 150, 160, 170,  // luma
      200, 60,  210,                                // chroma row 0: V U V
      70,  80,  230,                                // chroma row 1; 70 is also the U of row 0's col 2
      90,                                           // U of the last chroma row's col 2
  };
  ASSERT_EQ(frame.size(), 16u);
  // (V offset, U offset) per pixel, row-major, as NV21 lays them out.
  const int pairs[9][2] = {{9, 10}, {9, 10}, {11, 12}, {9, 10}, {9, 10}, {11, 12}, {12, 13}, {12, 13}, {14, 15}};

  for (jint type : {1, 2}) {
    fake::Env env;
    env.copy_on_pin = true;
    fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(frame.begin(), frame.end()));
    const size_t ints = type == 2 ? 9 : 7;  // ceil(27 / 4) for 24-bit
    fake::Array rgb = fake::int_array("rgb", std::vector<jint>(ints, kUntouched));
    decode(env, &rgb, &yuv, 3, 3, type);
    const std::vector<uint8_t> out = bytes_of(rgb);
    const size_t step = type == 2 ? 4 : 3;
    for (int i = 0; i < 9; ++i) {
      const ondavel::rgb_triple want = ondavel::yuv_to_rgb(frame[i], frame[pairs[i][1]], frame[pairs[i][0]]);
      EXPECT_EQ(out[step * i + 0], want.b) << "pixel " << i << " type " << type;
      EXPECT_EQ(out[step * i + 1], want.g) << "pixel " << i << " type " << type;
      EXPECT_EQ(out[step * i + 2], want.r) << "pixel " << i << " type " << type;
    }
    if (type == 1) {
      EXPECT_EQ(out[27], 0xA5) << "byte after the last pixel";
    }
  }
}

}  // namespace
