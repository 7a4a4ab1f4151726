// Mpx/s of the entry point (through the fake JNIEnv) and of each kernel the
// running CPU executes, for cross builds that run natively (x86 on an x86-64
// host): per frame and format, all of them timed interleaved in one process
// (interleaved_timing.h), each the median of 5 rounds of at least 0.2 s
// after one round of warm-up.
// Usage: kernel_rates WIDTH HEIGHT FRAME.nv21|random ... [--rounds N] [--block SECONDS]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/frame_walk.h"
#include "convert/nv21_frame.h"
#include "decode_call.h"
#include "fake_jni.h"
#include "frame_file.h"
#include "interleaved_timing.h"
#include "runnable_kernels.h"

int main(int argc, char** argv) {
  timing how{5, 0.2, 1};
  std::vector<std::string> paths;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      how.rounds = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc) {
      how.block_seconds = std::atof(argv[++i]);
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (argc < 4 || paths.empty()) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT FRAME.nv21|random ... [--rounds N] [--block SECONDS]\n", argv[0]);
    return 2;
  }
  const int32_t width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const double pixels = double(width) * height;
  const std::vector<const ondavel::kernel*> kernels = runnable_kernels();
  std::printf("%-16s %-7s %12s", "frame", "format", "entry point");
  for (const ondavel::kernel* k : kernels) std::printf(" %10s", k->name);
  std::printf("   (Mpx/s)\n");
  for (const std::string& path : paths) {
    const std::vector<uint8_t> frame = read_frame_or_exit(path, width, height);
    std::string name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.rfind(".nv21"));
    for (const int32_t type : {ondavel::kTypeArgb, ondavel::kTypeRgb24}) {
      fake::Env env;
      fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(frame.begin(), frame.end()));
      fake::Array rgb = fake::int_array("rgb", std::vector<jint>(ondavel::output_ints_needed(width, height, type)));
      // One output per kernel, so none works in another's cache lines.
      std::vector<std::vector<uint8_t>> outs(kernels.size(), std::vector<uint8_t>(rgb.ints.size() * 4));
      std::vector<contender> all;
      all.push_back({"entry point", [&] {
                       decode(env, &rgb, &yuv, width, height, type);
                       env.log.clear();
                     }});
      for (size_t i = 0; i < kernels.size(); ++i) {
        all.push_back({kernels[i]->name, [&, k = kernels[i], out = outs[i].data()] {
                         ondavel::convert_frame_with(*k, frame.data(), out, width, height, type);
                       }});
      }
      time_interleaved(all, how);
      std::printf("%-16s %-7s %12.0f", name.c_str(), ondavel::is_argb(type) ? "ARGB" : "24-bit",
                  mpx_per_s(pixels, all[0].median_seconds()));
      for (size_t i = 1; i < all.size(); ++i) std::printf(" %10.0f", mpx_per_s(pixels, all[i].median_seconds()));
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  return 0;
}
