// Host Mpx/s of convert to GRAY beside convert to RGB on the same frame, the
// photo as NV21, upright and turned 90, through ondavel::convert (the kernel
// this CPU selects) and each kernel the CPU runs, all interleaved in one
// process (interleaved_timing.h). Before timing, the turned GRAY output must
// be the upright one turned pixel by pixel, and every GRAY byte the colour
// of (Y, 128, 128).
//
// Usage: gray_rates NV21_FILE WIDTH HEIGHT [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/frame_walk.h"
#include "frame_file.h"
#include "interleaved_timing.h"
#include "runnable_kernels.h"
#include "turns.h"

namespace {

constexpr ondavel::matrix_id kGrayMatrices[] = {ondavel::kBt601Full, ondavel::kBt601Video};
constexpr int32_t kRotations[] = {0, 90};
constexpr double kTarget = 2.0;  // GRAY's Mpx/s at least this times RGB's

bool gray_as_defined(const ondavel::yuv_planes& s, ondavel::matrix_id m, const std::vector<uint8_t>& upright,
                     const std::vector<uint8_t>& turned) {
  for (int32_t r = 0; r < s.height; ++r) {
    for (int32_t c = 0; c < s.width; ++c) {
      const uint8_t y = s.y[r * s.y_row_stride + c], gray = upright[size_t(r) * s.width + c];
      const frames::position at = frames::placed_at(90, false, s.width, s.height, r, c);
      if (gray != ondavel::gray_of(ondavel::matrix_of(m), y) || turned[size_t(at.row) * s.height + at.col] != gray)
        return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s NV21_FILE WIDTH HEIGHT [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int32_t width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 11;
  const std::vector<uint8_t> frame = read_frame_or_exit(argv[1], width, height);
  const uint8_t* vu = frame.data() + size_t(width) * height;
  const ondavel::yuv_planes s = {frame.data(), vu + 1, vu, width, width, 2, width, height};
  const size_t count = size_t(width) * height;
  const double pixels = double(count);
  const std::vector<const ondavel::kernel*> kernels = runnable_kernels();

  std::printf("ondavel::convert runs the %s kernel on this CPU; GRAY / RGB target >= %.1fx\n",
              ondavel::chosen_kernel().name, kTarget);
  std::printf("%-24s %-5s %-8s %9s %9s  %s\n", "job", "turn", "path", "RGB", "GRAY", "GRAY / RGB");
  for (ondavel::matrix_id m : kGrayMatrices) {
    const std::string label = std::string("NV21 ") + ondavel::matrix_of(m).name;
    for (int32_t rotation : kRotations) {
      const ptrdiff_t out_width = rotation == 90 ? height : width;
      // The entry point's kernel first, then every kernel the CPU runs.
      std::vector<const ondavel::kernel*> paths = {&ondavel::chosen_kernel()};
      paths.insert(paths.end(), kernels.begin(), kernels.end());
      std::vector<std::vector<uint8_t>> rgb(paths.size(), std::vector<uint8_t>(count * 3)),
          gray(paths.size(), std::vector<uint8_t>(count));
      std::vector<contender> all;
      for (size_t i = 0; i < paths.size(); ++i) {
        const ondavel::kernel* k = paths[i];
        const ondavel::rgb_target to_rgb = {rgb[i].data(), out_width * 3, rotation, false};
        const ondavel::rgb_target to_gray = {gray[i].data(), out_width, rotation, false};
        all.push_back({"rgb", [&s, k, m, to_rgb] { ondavel::convert_with(*k, s, {m, ondavel::kRgb}, to_rgb); }});
        all.push_back({"gray", [&s, k, m, to_gray] { ondavel::convert_with(*k, s, {m, ondavel::kGray}, to_gray); }});
      }
      for (contender& c : all) c.convert();
      if (rotation == 90) {
        std::vector<uint8_t> upright(count);
        ondavel::convert(s, {m, ondavel::kGray}, {upright.data(), width, 0, false});
        if (!gray_as_defined(s, m, upright, gray[0])) {
          std::fprintf(stderr, "%s: GRAY is not the colour of (Y, 128, 128) turned\n", label.c_str());
          return 1;
        }
      }
      time_interleaved(all, timing{rounds});
      for (size_t i = 0; i < paths.size(); ++i) {
        const double rgb_rate = mpx_per_s(pixels, all[2 * i].best_seconds);
        const double gray_rate = mpx_per_s(pixels, all[2 * i + 1].best_seconds);
        const double ratio = gray_rate / rgb_rate;
        const std::string turn = i == 0 ? std::to_string(rotation) : "";
        std::printf("%-24s %-5s %-8s %9.0f %9.0f  %5.2fx%s\n", i == 0 && rotation == 0 ? label.c_str() : "",
                    turn.c_str(), i == 0 ? "convert" : paths[i]->name, rgb_rate, gray_rate, ratio,
                    i == 0 ? (ratio >= kTarget ? " (met)" : " (NOT met)") : "");
      }
      std::fflush(stdout);
    }
  }
  return 0;
}
