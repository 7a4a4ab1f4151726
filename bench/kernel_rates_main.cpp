// Mpx/s of the entry point (through the fake JNIEnv) and of each kernel the
// running CPU executes, without Google Benchmark, for cross builds that run
// natively: the median of 5 rounds of at least 0.2 s each, after one
// round of warm-up.
// Usage: kernel_rates WIDTH HEIGHT FRAME.nv21 ...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "decode_call.h"
#include "fake_jni.h"
#include "frame_file.h"
#include "frame_walk.h"
#include "nv21_frame.h"
#include "runnable_kernels.h"

namespace {

double median_mpx_per_s(const std::function<void()>& convert, int64_t pixels) {
  using clock = std::chrono::steady_clock;
  std::vector<double> rates;
  for (int round = -1; round < 5; ++round) {
    const clock::time_point start = clock::now();
    int64_t frames = 0;
    std::chrono::duration<double> elapsed{};
    do {
      convert();
      ++frames;
      elapsed = clock::now() - start;
    } while (elapsed.count() < 0.2);
    if (round >= 0) rates.push_back(double(frames) * double(pixels) / elapsed.count() / 1e6);
  }
  std::nth_element(rates.begin(), rates.begin() + 2, rates.end());
  return rates[2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT FRAME.nv21 ...\n", argv[0]);
    return 2;
  }
  const int32_t width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const std::vector<const ondavel::kernel*> kernels = runnable_kernels();
  std::printf("%-16s %-7s %12s", "frame", "format", "entry point");
  for (const ondavel::kernel* k : kernels) std::printf(" %10s", k->name);
  std::printf("   (Mpx/s)\n");
  for (int i = 3; i < argc; ++i) {
    const std::vector<uint8_t> frame = read_frame_or_exit(argv[i], width, height);
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    name = name.substr(0, name.rfind(".nv21"));
    for (const int32_t type : {ondavel::kTypeArgb, ondavel::kTypeRgb24}) {
      fake::Env env;
      fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(frame.begin(), frame.end()));
      fake::Array rgb = fake::int_array("rgb", std::vector<jint>(ondavel::output_ints_needed(width, height, type)));
      uint8_t* dst = reinterpret_cast<uint8_t*>(rgb.ints.data());
      std::printf("%-16s %-7s %12.0f", name.c_str(), ondavel::is_argb(type) ? "ARGB" : "24-bit",
                  median_mpx_per_s(
                      [&] {
                        decode(env, &rgb, &yuv, width, height, type);
                        env.log.clear();
                      },
                      int64_t{width} * height));
      for (const ondavel::kernel* k : kernels) {
        std::printf(" %10.0f",
                    median_mpx_per_s([&] { ondavel::convert_frame_with(*k, frame.data(), dst, width, height, type); },
                                     int64_t{width} * height));
      }
      std::printf("\n");
    }
  }
  return 0;
}
