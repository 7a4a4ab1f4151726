// The C API beside the JNI entry points on the bench's jobs, timed
// interleaved in one process: YuvConverter.convert's jobs (jobs.h) on the
// photo in Mpx/s, best of the blocks, and ModelInput's (model_chains.h) in
// ms, median of the blocks. Both glues make the same checks over the same
// pass, so C / JNI should be 1 within noise. Before timing, each C call must
// give the JNI call's bytes.
//
// Usage: c_api_rates FRAME_DIR WIDTH HEIGHT [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "direct_jni.h"
#include "frame_file.h"
#include "interleaved_timing.h"
#include "jobs.h"
#include "model_chains.h"
#include "model_entry.h"
#include "ondavel.h"

namespace {

ondavel_frame c_frame_of(const bench::entry_call& e) {
  return {e.y.address, size_t(e.y.capacity), e.u.address, size_t(e.u.capacity), e.v.address, size_t(e.v.capacity),
          int32_t(e.planes.y_row_stride), int32_t(e.planes.uv_row_stride), e.planes.uv_pixel_stride, e.planes.width,
          e.planes.height};
}

void require_ok(int status, const char* job, const char* message) {
  if (status == ONDAVEL_OK) return;
  std::fprintf(stderr, "%s: the C call returned %d: %s\n", job, status, message);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::frame_run run = bench::frame_run_of(argc, argv);
  const int32_t width = run.width, height = run.height;
  direct_jni::env env;
  char message[ONDAVEL_MESSAGE_SIZE] = "";

  std::printf("%-26s %12s %12s %8s\n", "job", "JNI", "C API", "C / JNI");
  for (const bench::job& j : bench::kJobs) {
    const std::vector<uint8_t> frame = read_frame_or_exit(run.frame_path(j), width, height);
    const ondavel::yuv_planes planes = bench::planes_of(j.format, frame.data(), width, height);
    const int32_t row = width * bench::bytes_per_pixel(j);
    std::vector<std::vector<uint8_t>> outs(2, std::vector<uint8_t>(size_t(row) * height));
    bench::entry_call entry(j, planes, outs[0].data(), outs[0].size());
    const ondavel_frame c_frame = c_frame_of(entry);
    std::vector<contender> all;
    all.push_back({"JNI", [&] { entry.run(env, width, height); }});
    all.push_back({"C API", [&, out = outs[1].data()] {
                     require_ok(ondavel_convert(&c_frame, j.matrix, out, outs[1].size(), row, j.layout, 0, false,
                                                message, sizeof message),
                                j.key, message);
                   }});
    for (contender& c : all) c.convert();
    if (outs[0] != outs[1]) return std::fprintf(stderr, "%s: the C call gives other bytes\n", j.key), 1;
    time_interleaved(all, timing{run.rounds});
    const double jni = mpx_per_s(double(width) * height, all[0].best_seconds),
                 c = mpx_per_s(double(width) * height, all[1].best_seconds);
    std::printf("%-26s %8.0f Mpx/s %6.0f Mpx/s %7.2fx\n", j.label, jni, c, c / jni);
    std::fflush(stdout);
  }

  // ModelInput: the NV21 photo turned 90, as model_rates times it.
  const std::vector<uint8_t> nv21 = read_frame_or_exit(run.dir + "/photo-" + run.size + ".nv21", width, height);
  const std::vector<uint32_t> floats = bench::imagenet_floats();
  const size_t luma = size_t(width) * height, chroma = luma / 2 - 1;
  const ondavel_frame c_frame = {nv21.data(), luma, nv21.data() + luma + 1, chroma, nv21.data() + luma, chroma,
                                 width, width, 2, width, height};
  for (const bench::model_job& j : bench::kModelJobs) {
    ondavel_model_input_settings settings = ondavel_model_input_defaults(j.width, j.height);
    settings.type = j.type;
    settings.layout = j.layout;
    settings.filter = j.filter;
    settings.fit = j.fit;
    settings.pad = j.pad;
    ondavel_model_input input;
    require_ok(ondavel_model_input_setup(&input, &settings, message, sizeof message), j.key, message);
    // The bench's own table, which the JNI call gets too.
    std::memcpy(input.elements, floats.data(), sizeof input.elements);
    std::vector<std::vector<uint8_t>> outs(2, std::vector<uint8_t>(input.byte_count));
    bench::model_entry_call entry(j, nv21.data(), width, height, floats, outs[0].data());
    std::vector<contender> all;
    all.push_back({"JNI", [&] { entry.run(); }});
    all.push_back({"C API", [&, out = outs[1].data()] {
                     require_ok(ondavel_model_input_fill(&input, &c_frame, ONDAVEL_BT601_FULL, bench::kModelRotation,
                                                         false, nullptr, out, input.byte_count, message,
                                                         sizeof message),
                                j.key, message);
                   }});
    for (contender& c : all) c.convert();
    if (outs[0] != outs[1]) return std::fprintf(stderr, "%s: the C call gives other bytes\n", j.key), 1;
    time_interleaved(all, timing{run.rounds, 0.05, 1});
    const double jni = all[0].median_seconds() * 1e3, c = all[1].median_seconds() * 1e3;
    std::printf("ModelInput %-15s %9.3f ms %9.3f ms %7.2fx\n", j.key, jni, c, jni / c);
    std::fflush(stdout);
  }
  return 0;
}
