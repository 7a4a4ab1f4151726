// Host throughput, Mpx/s: the library's entry point (through the fake
// JNIEnv, which hands out direct pointers), each kernel the running CPU
// executes (through convert_frame_with), and libyuv's NV21ToARGB and
// NV21ToRGB24 on the same frame: the bar to reach (a yardstick for speed
// only; its rounding differs). Frames are DIR/{scene,photo}-WxH.nv21 (DIR
// "random": reproducible random bytes). Per frame and format all of them are
// timed interleaved in one process (interleaved_timing.h), each the median
// of 5 rounds of at least 0.2 s after one round of warm-up.
//
// Usage: host_bench FRAME_DIR|random [--rounds N] [--block SECONDS] [--sizes WxH,...]
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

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

namespace {

struct Frame {
  std::string name;  // e.g. "scene-1920x1080"
  int32_t width, height;
  std::vector<uint8_t> bytes;
};

struct Format {
  const char* name;
  int32_t type;
};
const Format kFormats[] = {{"ARGB", ondavel::kTypeArgb}, {"24-bit", ondavel::kTypeRgb24}};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s FRAME_DIR|random [--rounds N] [--block SECONDS] [--sizes WxH,...]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  timing how{5, 0.2, 1};
  std::string sizes = "1920x1080,640x480";
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      how.rounds = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc) {
      how.block_seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
      sizes = argv[++i];
    } else {
      std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
      return 2;
    }
  }

  std::vector<Frame> frames;
  for (const char* scene : {"scene", "photo"}) {
    for (size_t from = 0; from < sizes.size();) {
      size_t comma = sizes.find(',', from);
      if (comma == std::string::npos) comma = sizes.size();
      const std::string size = sizes.substr(from, comma - from);
      from = comma + 1;
      const int32_t width = std::atoi(size.c_str()), height = std::atoi(size.c_str() + size.find('x') + 1);
      const std::string name = std::string(scene) + "-" + size;
      frames.push_back({name, width, height, read_frame_or_exit(dir == "random" ? dir : dir + "/" + name + ".nv21",
                                                                width, height)});
    }
  }
  const std::vector<const ondavel::kernel*> kernels = runnable_kernels();

  // Mpx/s, and the ratio to libyuv on the same frame and format.
  std::printf("%-16s %-7s %7s %18s", "frame", "format", "libyuv", "entry point");
  for (const ondavel::kernel* k : kernels) std::printf(" %18s", k->name);
  std::printf("\n");
  for (const Frame& f : frames) {
    for (const Format& format : kFormats) {
      const size_t ints = ondavel::output_ints_needed(f.width, f.height, format.type);
      fake::Env env;
      fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(f.bytes.begin(), f.bytes.end()));
      fake::Array rgb = fake::int_array("rgb", std::vector<jint>(ints));
      // One output per contender, so none works in another's cache lines.
      std::vector<std::vector<uint8_t>> outs(1 + kernels.size(), std::vector<uint8_t>(4 * ints));
      const uint8_t* y = f.bytes.data();
      const uint8_t* vu = y + int64_t{f.width} * f.height;
      std::vector<contender> all;
      all.push_back({"libyuv", [&, out = outs[0].data()] {
                       if (ondavel::is_argb(format.type)) {
                         libyuv::NV21ToARGB(y, f.width, vu, f.width, out, 4 * f.width, f.width, f.height);
                       } else {
                         libyuv::NV21ToRGB24(y, f.width, vu, f.width, out, 3 * f.width, f.width, f.height);
                       }
                     }});
      all.push_back({"entry point", [&] {
                       decode(env, &rgb, &yuv, f.width, f.height, format.type);
                       env.log.clear();
                     }});
      for (size_t i = 0; i < kernels.size(); ++i) {
        all.push_back({kernels[i]->name, [&, k = kernels[i], out = outs[1 + i].data()] {
                         ondavel::convert_frame_with(*k, f.bytes.data(), out, f.width, f.height, format.type);
                       }});
      }
      time_interleaved(all, how);
      const double pixels = double(f.width) * f.height, bar = mpx_per_s(pixels, all[0].median_seconds());
      std::printf("%-16s %-7s %7.0f", f.name.c_str(), format.name, bar);
      for (size_t i = 1; i < all.size(); ++i) {
        const double rate = mpx_per_s(pixels, all[i].median_seconds());
        std::printf(" %9.0f (%5.2fx)", rate, rate / bar);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  return 0;
}
