// One ModelInput bench job (model_chains.h), for counting executed
// instructions under qemu: ours (the native fill), exact (the same tensor by
// the exact per-pixel sum, the pass before the separable steps), libyuv's
// chain or its libyuv part alone (libyuv-only: without the C step after it),
// its functions loaded from libyuv.so.0 at run time, and only for it, so the
// program runs where there is no libyuv (armeabi).
// Usage: model_count ours|exact|libyuv|libyuv-only JOB FRAME.nv21 WIDTH HEIGHT [empty]
// With "empty" the run does everything but the job (frame read, libyuv
// loaded, buffers made): the difference between the two runs is the job.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame_file.h"
#include "model_chains.h"

namespace {

void* libyuv_symbol(const char* name) {
  static void* handle = dlopen("libyuv.so.0", RTLD_NOW);
  void* p = handle ? dlsym(handle, name) : nullptr;
  if (p == nullptr) {
    std::fprintf(stderr, "cannot load %s from libyuv.so.0: %s\n", name, dlerror());
    std::exit(2);
  }
  return p;
}

bench::libyuv_chain_functions loaded_libyuv() {
  bench::libyuv_chain_functions fn;
  fn.nv12_scale = reinterpret_cast<decltype(fn.nv12_scale)>(libyuv_symbol("NV12Scale"));
  fn.nv12_to_i420_rotate = reinterpret_cast<decltype(fn.nv12_to_i420_rotate)>(libyuv_symbol("NV12ToI420Rotate"));
  fn.i420_to_rgb24_matrix = reinterpret_cast<decltype(fn.i420_to_rgb24_matrix)>(libyuv_symbol("I420ToRGB24Matrix"));
  fn.yvu_jpeg_constants = libyuv_symbol("kYvuJPEGConstants");
  return fn;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s ours|exact|libyuv|libyuv-only JOB FRAME.nv21 WIDTH HEIGHT [empty]\n", argv[0]);
    return 2;
  }
  const char* who = argv[1];
  const bench::model_job* job = nullptr;
  for (const bench::model_job& j : bench::kModelJobs)
    if (std::strcmp(j.key, argv[2]) == 0) job = &j;
  const bool ours = std::strcmp(who, "ours") == 0, exact = std::strcmp(who, "exact") == 0;
  const bool libyuv_only = std::strcmp(who, "libyuv-only") == 0;
  const bool libyuv = libyuv_only || std::strcmp(who, "libyuv") == 0;
  if (job == nullptr || !(ours || exact || libyuv)) {
    std::fprintf(stderr, "no contender %s or job %s\n", who, argv[2]);
    return 2;
  }
  const int32_t w = std::atoi(argv[4]), h = std::atoi(argv[5]);
  const bool empty = argc > 6 && std::strcmp(argv[6], "empty") == 0;
  const std::vector<uint8_t> frame = read_frame_or_exit(argv[3], w, h);
  const std::vector<uint32_t> floats = bench::imagenet_floats();
  std::vector<uint8_t> out(bench::model_tensor_bytes(*job));
  if (libyuv) {
    bench::libyuv_chain chain(loaded_libyuv(), *job, w, h);
    if (!empty) chain.run(frame.data(), out.data(), libyuv_only);
  } else if (!empty) {
    if (ours)
      bench::fill_model(*job, frame.data(), w, h, floats.data(), out.data());
    else
      bench::fill_model_exact(*job, frame.data(), w, h, floats.data(), out.data());
  }
  // A byte of the result, so the work cannot be dropped.
  std::printf("%d\n", out[out.size() / 2]);
  return 0;
}
