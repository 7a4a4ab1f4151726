/*
 * Drives the frame decode with calls that must be refused, with arrays of exactly the needed size
 * and with pins that fail. Arrays are filled with known values first, so a stray write shows up as
 * a changed element. The fake environment records the JNI calls in a log and the pending exception
 * in its own fields, and the tests read both after each call. Refused calls are repeated through
 * the C function, which must give the same message and leave its arrays alone too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bad_call_runner.h"
#include "decode_call.h"
#include "fake_jni.h"
#include "ondavel.h"
#include "test_table.h"

namespace {

constexpr jint kUntouched = static_cast<jint>(0xA5A5A5A5);

// Get and Release calls for either array type share the text "ArrayElements", so one search finds
// a pin or a release of any of them.
bool pinned_anything(const fake::Env& env) {
  for (const std::string& line : env.log)
    if (line.find("ArrayElements") != std::string::npos) return true;
  return false;
}

// testing/bad_calls/lumivex_drawer.tsv: rgb ints or null, yuv420sp bytes or
// null, width, height, type, exception, the C API's status, message.
TEST(BadCalls, ThrowAndTouchNothing) {
  const std::vector<test_table::row> rows = test_table::rows_of(test_table_lumivex_drawer);
  ASSERT_FALSE(rows.empty());
  for (const test_table::row& c : rows) {
    ASSERT_EQ(c.fields.size(), 8u) << "line " << c.line;
    const std::string& message = c.fields[7];
    SCOPED_TRACE("line " + std::to_string(c.line) + ": " + message);
    // A null field holds the word "null", which stoll cannot parse, so number() is reached only
    // when the flag is false. The array object still exists with length 0, and the checks after
    // the call compare empty vectors.
    const bool null_rgb = c.fields[0] == "null", null_yuv = c.fields[1] == "null";
    const auto number = [&](int i) { return std::stoll(c.fields[i]); };
    fake::Env env;
    fake::Array rgb = fake::int_array("rgb", std::vector<jint>(null_rgb ? 0 : number(0), kUntouched));
    fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(null_yuv ? 0 : number(1), 7));
    decode(env, null_rgb ? nullptr : &rgb, null_yuv ? nullptr : &yuv, jint(number(2)), jint(number(3)),
           jint(number(4)));
    EXPECT_TRUE(env.exception_pending);
    EXPECT_EQ(env.exception_class, test_table::jni_class_name(c.fields[5]));
    EXPECT_EQ(env.exception_message, message);
    EXPECT_FALSE(pinned_anything(env));
    // gtest evaluates the streamed part only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(env.calls_while_pending.empty()) << env.calls_while_pending.front();
    EXPECT_EQ(rgb.ints, std::vector<jint>(rgb.ints.size(), kUntouched));
    EXPECT_EQ(yuv.bytes, std::vector<jbyte>(yuv.bytes.size(), 7));

    // The same call in C, over arrays of those lengths (null for null).
    std::vector<int32_t> ints(null_rgb ? 0 : number(0), kUntouched);
    std::vector<uint8_t> frame(null_yuv ? 0 : number(1), 7);
    char text[ONDAVEL_MESSAGE_SIZE] = "";
    const int status = ondavel_decode_yuv420sp(null_rgb ? nullptr : ints.data(), ints.size(),
                                               null_yuv ? nullptr : frame.data(), frame.size(), jint(number(2)),
                                               jint(number(3)), jint(number(4)), text, sizeof text);
    EXPECT_EQ(status, test_table::c_status_of(c.fields[6]));
    EXPECT_EQ(std::string(text), message);
    EXPECT_EQ(ints, std::vector<int32_t>(ints.size(), kUntouched));
    EXPECT_EQ(frame, std::vector<uint8_t>(frame.size(), 7));
  }
}

// Exactly the sizes the frame needs are enough, for both output formats.
TEST(BadCalls, ExactSizesPass) {
  // Width, height, ints in rgb, bytes in yuv420sp. The second 3x3 row is the 24-bit one: 9 pixels
  // of 3 bytes are 27 bytes, which need 7 ints.
  const jint sizes[][4] = {{3, 3, 9, 16}, {3, 3, 7, 16}, {640, 480, 307200, 460800}, {1, 1, 1, 3}};
  for (const auto& s : sizes) {
    fake::Env env;
    fake::Array rgb = fake::int_array("rgb", std::vector<jint>(s[2], kUntouched));
    fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(s[3], 0));
    // One int per pixel selects type 2, any other count type 1: 9 == 3 * 3 gives 2, while 7 gives
    // 1.
    decode(env, &rgb, &yuv, s[0], s[1], s[2] == s[0] * s[1] ? 2 : 1);
    EXPECT_FALSE(env.exception_pending) << env.exception_message;
    EXPECT_NE(rgb.ints.back(), kUntouched) << s[0] << "x" << s[1];
  }
}

// When the VM cannot pin (out of memory), whatever was pinned is released,
// nothing is written and the VM's exception stays pending.
TEST(BadCalls, FailedPinsReleaseWhatWasPinned) {
  // pins is the exact log expected, in order. The bytes are pinned first, so when that fails the
  // ints are not tried and there is nothing to release; when the ints fail, the bytes already
  // pinned must be given back.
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
    // A VM may hand out a copy or the array itself, and the release has to happen in both cases.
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
