// One conversion, for counting executed instructions under qemu.
// Usage: insn_count library|yardstick|libyuv TYPE FRAME.nv21|random WIDTH HEIGHT [empty]
//   library    the entry point of libondavel.so, through the fake JNIEnv
//   yardstick  the straightforward rendering
//   libyuv     libyuv's NV21ToARGB / NV21ToRGB24 from libyuv.so.0, loaded at
//              run time so that every build of this program links without it
// Each run first converts a 2x2 frame the same way, so one-time work (the
// kernel choice, libyuv's CPU probe) lands in both runs of a pair. With
// "empty" the run does everything but the conversion (the library is still
// called, with height 0, so its checks and pinning stay): the difference
// between the two runs is the conversion alone.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decode_call.h"
#include "fake_jni.h"
#include "frame_file.h"
#include "nv21_layout.h"
#include "yardstick.h"

namespace {

// libyuv's signature for both converters; its ARGB and RGB24 byte orders
// (B, G, R[, A]) are the library's.
using libyuv_nv21_fn = int (*)(const uint8_t* y, int y_stride, const uint8_t* vu, int vu_stride, uint8_t* dst,
                               int dst_stride, int width, int height);

libyuv_nv21_fn load_libyuv(int32_t type) {
  void* handle = dlopen("libyuv.so.0", RTLD_NOW);
  const char* name = ondavel::is_argb(type) ? "NV21ToARGB" : "NV21ToRGB24";
  void* fn = handle ? dlsym(handle, name) : nullptr;
  if (fn == nullptr) {
    std::fprintf(stderr, "cannot load %s from libyuv.so.0: %s\n", name, dlerror());
    std::exit(2);
  }
  return reinterpret_cast<libyuv_nv21_fn>(fn);
}

enum class conversion { library, yardstick, libyuv };

// Converts frame into out; height 0 runs the call without converting.
void convert(conversion what, int32_t type, const std::vector<uint8_t>& frame, int32_t width, int32_t height,
             bool empty, std::vector<uint32_t>* out) {
  uint8_t* dst = reinterpret_cast<uint8_t*>(out->data());
  switch (what) {
    case conversion::library: {
      fake::Env env;
      fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(frame.begin(), frame.end()));
      fake::Array rgb = fake::int_array("rgb", std::vector<jint>(out->size()));
      decode(env, &rgb, &yuv, width, empty ? 0 : height, type);
      std::memcpy(out->data(), rgb.ints.data(), out->size() * 4);
      break;
    }
    case conversion::yardstick:
      if (!empty) yardstick_convert(frame.data(), dst, width, height, type);
      break;
    case conversion::libyuv: {
      const libyuv_nv21_fn fn = load_libyuv(type);
      const int bytes_per_pixel = ondavel::is_argb(type) ? 4 : 3;
      if (!empty)
        fn(frame.data(), width, frame.data() + width * height, width, dst, bytes_per_pixel * width, width, height);
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool empty = argc == 7 && std::strcmp(argv[6], "empty") == 0;
  conversion what = conversion::library;
  if (argc == 6 || empty) {
    if (std::strcmp(argv[1], "yardstick") == 0) what = conversion::yardstick;
    if (std::strcmp(argv[1], "libyuv") == 0) what = conversion::libyuv;
  }
  if ((argc != 6 && !empty) || (what == conversion::library && std::strcmp(argv[1], "library") != 0)) {
    std::fprintf(stderr, "usage: %s library|yardstick|libyuv TYPE FRAME.nv21|random WIDTH HEIGHT [empty]\n", argv[0]);
    return 2;
  }
  const int32_t type = std::atoi(argv[2]);
  const int32_t width = std::atoi(argv[4]);
  const int32_t height = std::atoi(argv[5]);
  const std::vector<uint8_t> frame = read_frame_or_exit(argv[3], width, height);
  std::vector<uint32_t> out(ondavel::output_ints_needed(width, height, type));

  std::vector<uint32_t> warm_up_out(ondavel::output_ints_needed(2, 2, type));
  convert(what, type, std::vector<uint8_t>(frame.begin(), frame.begin() + ondavel::frame_bytes_needed(2, 2)), 2, 2,
          false, &warm_up_out);
  convert(what, type, frame, width, height, empty, &out);

  // Depend on the output so no conversion is optimised away.
  uint32_t sum = 0;
  for (uint32_t word : out) sum += word;
  std::printf("%u\n", sum);
  return 0;
}
