// Host Mpx/s of every job in jobs.h against libyuv's function for it, timed
// interleaved in one process (interleaved_timing.h: two libyuv functions
// running the same code came out 1.3x apart in separate processes).
// Contenders: ondavel::convert (the kernel this CPU selects), the JNI entry
// point YuvConverter.convert on direct buffers, each kernel the CPU runs, and
// libyuv. Before timing, every one of ours must give the same bytes.
//
// Usage: job_rates FRAME_DIR WIDTH HEIGHT [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "convert/frame_walk.h"
#include "direct_jni.h"
#include "frame_file.h"
#include "interleaved_timing.h"
#include "jobs.h"
#include "libyuv_linked.h"
#include "runnable_kernels.h"

int main(int argc, char** argv) {
  const bench::frame_run run = bench::frame_run_of(argc, argv);
  const int32_t width = run.width, height = run.height;
  const std::vector<const ondavel::kernel*> kernels = runnable_kernels();
  direct_jni::env env;

  std::printf("%-26s %8s %17s %17s", "job", "libyuv", "convert", "JNI entry");
  for (const ondavel::kernel* k : kernels) std::printf(" %17s", k->name);
  std::printf("  %-12s %s\n", "libyuv fn", "max |ours - libyuv|");
  for (const bench::job& j : bench::kJobs) {
    const std::vector<uint8_t> frame = read_frame_or_exit(run.frame_path(j), width, height);
    const ondavel::yuv_planes planes = bench::planes_of(j.format, frame.data(), width, height);
    const size_t out_bytes = size_t(width) * height * bench::bytes_per_pixel(j);
    const ondavel::conversion conv = {j.matrix, j.layout};
    const ondavel::rgb_target target_template = {nullptr, ptrdiff_t{width} * bench::bytes_per_pixel(j), 0, false};

    // One output per contender, so none works in another's cache lines.
    std::vector<std::vector<uint8_t>> outs(3 + kernels.size(), std::vector<uint8_t>(out_bytes));
    std::vector<contender> all;
    void* yuv_fn = libyuv_function(j.libyuv);
    all.push_back({"libyuv", [&, out = outs[0].data()] { bench::call_libyuv(j, yuv_fn, planes, out); }});
    all.push_back({"convert", [&, out = outs[1].data()] {
                     ondavel::rgb_target t = target_template;
                     t.pixels = out;
                     ondavel::convert(planes, conv, t);
                   }});
    bench::entry_call entry(j, planes, outs[2].data(), out_bytes);
    all.push_back({"JNI entry", [&] { entry.run(env, width, height); }});
    for (size_t i = 0; i < kernels.size(); ++i) {
      all.push_back({kernels[i]->name, [&, k = kernels[i], out = outs[3 + i].data()] {
                       ondavel::rgb_target t = target_template;
                       t.pixels = out;
                       ondavel::convert_with(*k, planes, conv, t);
                     }});
    }

    for (contender& c : all) c.convert();
    for (size_t i = 2; i < outs.size(); ++i) {
      if (outs[i] != outs[1]) {
        std::fprintf(stderr, "%s: %s gives other bytes than convert\n", j.key, all[i].name.c_str());
        return 1;
      }
    }
    int max_diff = 0;
    for (size_t i = 0; i < out_bytes; ++i) max_diff = std::max(max_diff, std::abs(outs[0][i] - outs[1][i]));

    time_interleaved(all, timing{run.rounds});
    const double pixels = double(width) * height, bar = pixels / all[0].best_seconds / 1e6;
    std::printf("%-26s %8.0f", j.label, bar);
    for (size_t i = 1; i < all.size(); ++i) {
      const double rate = pixels / all[i].best_seconds / 1e6;
      std::printf(" %8.0f (%5.2fx)", rate, rate / bar);
    }
    std::printf("  %-12s %d\n", j.libyuv, max_diff);
    std::fflush(stdout);
  }
  return 0;
}
