// Drives the entry point with arbitrary sizes, types, array lengths and
// bytes. Arrays are exactly as long as the input says, on the heap, so the
// sanitizers catch a read or write even one byte outside them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../native/decode_call.h"
#include "../native/fake_jni.h"
#include "../native/runnable_kernels.h"
#include "frame_walk.h"
#include "kernel_choice.h"
#include "nv21_layout.h"

namespace {

constexpr jint kUntouched = static_cast<jint>(0xA5A5A5A5);

// A length near what the frame needs (off by up to 4 either way), or any
// length up to 32767.
size_t pick_length(uint8_t mode, uint8_t low, uint64_t needed) {
  if (mode & 0x80) return size_t(mode & 0x7F) << 8 | low;
  const int64_t length = int64_t(needed) + int64_t(mode % 9) - 4;
  return length < 0 ? 0 : size_t(length);
}

void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const jint width = static_cast<int8_t>(data[0]);
  const jint height = static_cast<int8_t>(data[1]);
  const jint type = (data[2] & 1) ? 2 : static_cast<int8_t>(data[2]);
  const size_t frame_length = pick_length(data[3], data[4], ondavel::frame_bytes_needed(width, height));
  const size_t rgb_length = pick_length(data[5], data[6], ondavel::output_ints_needed(width, height, type));
  const uint8_t flags = data[7];
  data += 8;
  size -= 8;

  std::vector<jbyte> frame(frame_length);
  for (size_t i = 0; i < frame_length; ++i) frame[i] = size ? static_cast<jbyte>(data[i % size]) : 0;

  fake::Env env;
  env.copy_on_pin = flags & 1;
  env.fail_byte_pin = (flags & 6) == 2;
  env.fail_int_pin = (flags & 6) == 4;
  fake::Array yuv = fake::byte_array("yuv420sp", frame);
  fake::Array rgb = fake::int_array("rgb", std::vector<jint>(rgb_length, kUntouched));
  decode(env, (flags & 0x18) == 0x08 ? nullptr : &rgb, (flags & 0x18) == 0x10 ? nullptr : &yuv, width, height,
         type);

  require(env.open_pins() == 0 && env.mismatched_releases == 0);
  require(env.calls_while_pending.empty());
  require(yuv.bytes == frame);
  const uint64_t written = env.exception_pending ? 0 : ondavel::output_bytes(width, height, type);
  const uint8_t* out = reinterpret_cast<const uint8_t*>(rgb.ints.data());
  for (size_t i = written; i < rgb_length * 4; ++i) require(out[i] == 0xA5);

  // Every other kernel this CPU runs, on exactly sized copies, must agree
  // byte for byte with what the call wrote through the chosen one.
  if (written == 0) return 0;
  static const std::vector<const ondavel::kernel*> kernels = runnable_kernels();
  for (const ondavel::kernel* k : kernels) {
    std::vector<uint8_t> source(frame.begin(), frame.begin() + ondavel::frame_bytes_needed(width, height));
    std::vector<uint8_t> pixels(written);
    ondavel::convert_frame_with(*k, source.data(), pixels.data(), width, height, type);
    for (size_t i = 0; i < written; ++i) require(pixels[i] == out[i]);
  }
  return 0;
}
