#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode_call.h"
#include "fake_jni.h"

namespace {

constexpr jint kUntouched = static_cast<jint>(0xA5A5A5A5);

bool pinned_anything(const fake::Env& env) {
  for (const std::string& line : env.log)
    if (line.find("ArrayElements") != std::string::npos) return true;
  return false;
}

struct BadCall {
  int rgb_ints;    // -1: null
  int yuv_bytes;   // -1: null
  jint width, height, type;
  const char* exception;
  const char* message;
};

const BadCall kBadCalls[] = {
    {4, -1, 2, 2, 2, "java/lang/NullPointerException", "yuv420sp is null"},
    {-1, 6, 2, 2, 2, "java/lang/NullPointerException", "rgb is null"},
    {-1, -1, 2, 2, 1, "java/lang/NullPointerException", "rgb is null"},
    {-1, 6, 0, 0, 2, "java/lang/NullPointerException", "rgb is null"},
    {307200, 460799, 640, 480, 2, "java/lang/IllegalArgumentException",
     "yuv420sp holds 460799 bytes; a 640x480 frame needs 460800"},
    {9, 15, 3, 3, 2, "java/lang/IllegalArgumentException", "yuv420sp holds 15 bytes; a 3x3 frame needs 16"},
    {3, 6, 2, 2, 2, "java/lang/IllegalArgumentException", "rgb holds 3 ints; a 2x2 frame of ARGB ints needs 4"},
    {2, 6, 2, 2, 1, "java/lang/IllegalArgumentException",
     "rgb holds 2 ints; a 2x2 frame of 24-bit pixels needs 3"},
    {6, 16, 3, 3, -5, "java/lang/IllegalArgumentException",
     "rgb holds 6 ints; a 3x3 frame of 24-bit pixels needs 7"},
    // width x height past 2^31 must not wrap into a small, passing size.
    {4, 6, 65536, 65536, 2, "java/lang/IllegalArgumentException",
     "yuv420sp holds 6 bytes; a 65536x65536 frame needs 6442450944"},
    {4, 6, INT32_MAX, INT32_MAX, 2, "java/lang/IllegalArgumentException",
     "yuv420sp holds 6 bytes; a 2147483647x2147483647 frame needs 6917529022272372738"},
};

TEST(BadCalls, ThrowAndTouchNothing) {
  for (const BadCall& c : kBadCalls) {
    SCOPED_TRACE(c.message);
    fake::Env env;
    fake::Array rgb = fake::int_array("rgb", std::vector<jint>(c.rgb_ints < 0 ? 0 : c.rgb_ints, kUntouched));
    fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(c.yuv_bytes < 0 ? 0 : c.yuv_bytes, 7));
    decode(env, c.rgb_ints < 0 ? nullptr : &rgb, c.yuv_bytes < 0 ? nullptr : &yuv, c.width, c.height, c.type);
    EXPECT_TRUE(env.exception_pending);
    EXPECT_EQ(env.exception_class, c.exception);
    EXPECT_EQ(env.exception_message, c.message);
    EXPECT_FALSE(pinned_anything(env));
    EXPECT_TRUE(env.calls_while_pending.empty()) << env.calls_while_pending.front();
    EXPECT_EQ(rgb.ints, std::vector<jint>(rgb.ints.size(), kUntouched));
    EXPECT_EQ(yuv.bytes, std::vector<jbyte>(yuv.bytes.size(), 7));
  }
}

// Exactly the sizes the frame needs are enough, for both output formats.
TEST(BadCalls, ExactSizesPass) {
  const jint sizes[][4] = {{3, 3, 9, 16}, {3, 3, 7, 16}, {640, 480, 307200, 460800}, {1, 1, 1, 3}};
  for (const auto& s : sizes) {
    fake::Env env;
    fake::Array rgb = fake::int_array("rgb", std::vector<jint>(s[2], kUntouched));
    fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(s[3], 0));
    decode(env, &rgb, &yuv, s[0], s[1], s[2] == s[0] * s[1] ? 2 : 1);
    EXPECT_FALSE(env.exception_pending) << env.exception_message;
    EXPECT_NE(rgb.ints.back(), kUntouched) << s[0] << "x" << s[1];
  }
}

// When the VM cannot pin (out of memory), whatever was pinned is released,
// nothing is written and the VM's exception stays pending.
TEST(BadCalls, FailedPinsReleaseWhatWasPinned) {
  struct Case {
    bool fail_bytes, fail_ints;
    std::vector<std::string> pins;
  };
  const Case cases[] = {
      {true, false, {"GetByteArrayElements yuv420sp"}},
      {false, true,
       {"GetByteArrayElements yuv420sp", "GetIntArrayElements rgb", "ReleaseByteArrayElements yuv420sp mode=0"}},
  };
  for (const Case& c : cases) {
    for (bool copy : {false, true}) {
      fake::Env env;
      env.fail_byte_pin = c.fail_bytes;
      env.fail_int_pin = c.fail_ints;
      env.copy_on_pin = copy;
      fake::Array rgb = fake::int_array("rgb", std::vector<jint>(4, kUntouched));
      fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(6, 100));
      decode(env, &rgb, &yuv, 2, 2, 2);
      std::vector<std::string> pins;
      for (const std::string& line : env.log)
        if (line.find("ArrayElements") != std::string::npos) pins.push_back(line);
      EXPECT_EQ(pins, c.pins);
      EXPECT_EQ(env.open_pins(), 0u);
      EXPECT_EQ(env.exception_class, "java/lang/OutOfMemoryError");
      EXPECT_TRUE(env.calls_while_pending.empty());
      EXPECT_EQ(rgb.ints, std::vector<jint>(4, kUntouched));
    }
  }
}

}  // namespace
