// One conversion, for counting executed instructions under qemu-arm.
// Usage: arm_count MODE TYPE FRAME.nv21|random WIDTH HEIGHT
//   library      the entry point of libondavel.so, through the fake JNIEnv
//   library-empty  the same call with height 0: everything but the conversion
//   yardstick    the straightforward rendering
//   none         no conversion at all
// Subtracting library-empty from library (none from yardstick) leaves the
// instructions of the conversion alone.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decode_call.h"
#include "fake_jni.h"
#include "nv21_layout.h"
#include "yardstick.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s library|library-empty|yardstick|none TYPE FRAME.nv21|random WIDTH HEIGHT\n",
                 argv[0]);
    return 2;
  }
  const char* what = argv[1];
  const int type = std::atoi(argv[2]);
  const int width = std::atoi(argv[4]);
  const int height = std::atoi(argv[5]);
  std::vector<uint8_t> frame(ondavel::frame_bytes_needed(width, height));
  if (std::strcmp(argv[3], "random") == 0) {
    uint32_t state = 12345;
    for (uint8_t& byte : frame) {
      state = state * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(state >> 24);
    }
  } else {
    FILE* in = std::fopen(argv[3], "rb");
    if (!in || std::fread(frame.data(), 1, frame.size(), in) < frame.size() - (width & 1)) {
      std::fprintf(stderr, "cannot read a %dx%d frame from %s\n", width, height, argv[3]);
      return 2;
    }
    std::fclose(in);
  }
  std::vector<uint32_t> out(ondavel::output_ints_needed(width, height, type));
  const bool library = std::strcmp(what, "library") == 0;
  if (library || std::strcmp(what, "library-empty") == 0) {
    fake::Env env;
    fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(frame.begin(), frame.end()));
    fake::Array rgb = fake::int_array("rgb", std::vector<jint>(out.size()));
    decode(env, &rgb, &yuv, width, library ? height : 0, type);
    std::memcpy(out.data(), rgb.ints.data(), out.size() * 4);
  } else if (std::strcmp(what, "yardstick") == 0) {
    yardstick_convert(frame.data(), reinterpret_cast<uint8_t*>(out.data()), width, height, type);
  } else if (std::strcmp(what, "none") != 0) {
    std::fprintf(stderr, "unknown conversion %s\n", what);
    return 2;
  }
  // Depend on the output so no conversion is optimised away.
  uint32_t sum = 0;
  for (uint32_t word : out) sum += word;
  std::printf("%u\n", sum);
  return 0;
}
