// Host Mpx/s of turned and mirrored conversions: each job of kTurnJobs at
// every turn of jobs.h's kTurns through ondavel::convert (the kernel this
// CPU selects), beside libyuv's passes for the same job (its conversion
// into a 4-byte buffer, then ARGBRotate or ARGBMirror, and for a 3-byte
// layout ARGBToRGB24 / ARGBToRAW; upright, its one function). All of a
// job's contenders are timed interleaved in one process
// (interleaved_timing.h). Before timing, each turned output of ours must be
// byte for byte our upright output turned pixel by pixel.
//
// Usage: turn_rates FRAME_DIR WIDTH HEIGHT [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/frame_walk.h"
#include "frame_file.h"
#include "interleaved_timing.h"
#include "jobs.h"
#include "libyuv_linked.h"
#include "turns.h"

namespace {

constexpr const char* kTurnJobs[] = {"nv21-bt601v-bgra", "nv12-bt601v-rgba", "nv21-bt601v-bgr", "i420-bt601v-rgb"};

// The upright output turned by t through the turn map.
std::vector<uint8_t> turned_copy(const std::vector<uint8_t>& upright, int32_t w, int32_t h, int32_t bpp,
                                 const bench::turn& t) {
  const int32_t ow = frames::turned_width(t.rotation, w, h);
  std::vector<uint8_t> out(upright.size());
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w; ++c) {
      const frames::position at = frames::placed_at(t.rotation, t.mirror, w, h, r, c);
      for (int32_t b = 0; b < bpp; ++b)
        out[(size_t(at.row) * ow + at.col) * bpp + b] = upright[(size_t(r) * w + c) * bpp + b];
    }
  }
  return out;
}

std::string cell(double value, double target, bool wanted) {
  char text[40];
  if (!wanted) {
    std::snprintf(text, sizeof text, "%5.2fx", value);
  } else {
    std::snprintf(text, sizeof text, "%5.2fx (>= %.2f %s)", value, target, value >= target ? "met" : "NOT met");
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::frame_run run = bench::frame_run_of(argc, argv);
  const int32_t width = run.width, height = run.height;
  const double pixels = double(width) * height;
  const size_t argb_bytes = size_t(width) * height * 4;
  constexpr size_t kTurnCount = sizeof bench::kTurns / sizeof bench::kTurns[0];

  std::printf("ondavel::convert runs the %s kernel on this CPU\n", ondavel::chosen_kernel().name);
  std::printf("%-25s %-6s %6s  %-24s %6s  %-37s %-24s %s\n", "job", "turn", "ours", "ours / ours at 0", "libyuv",
              "libyuv passes", "ours / libyuv", "max |ours - libyuv|");
  for (const char* key : kTurnJobs) {
    const bench::job& j = *bench::find_job(key);
    const std::vector<uint8_t> frame = read_frame_or_exit(run.frame_path(j), width, height);
    const ondavel::yuv_planes planes = bench::planes_of(j.format, frame.data(), width, height);
    const int32_t bpp = bench::bytes_per_pixel(j);
    const size_t out_bytes = size_t(width) * height * bpp;
    const ondavel::conversion conv = {j.matrix, j.layout};
    const bool packed = bpp == 3;
    const bench::libyuv_turned passes = {
        libyuv_function(packed ? j.libyuv_to_argb : j.libyuv),
        reinterpret_cast<bench::libyuv_rotate>(libyuv_function("ARGBRotate")),
        reinterpret_cast<bench::libyuv_mirror>(libyuv_function("ARGBMirror")),
        packed ? reinterpret_cast<bench::libyuv_pack>(libyuv_function(j.libyuv_from_argb)) : nullptr};
    void* upright_fn = libyuv_function(j.libyuv);

    // Per contender its own buffers: ours[i], theirs[i] and libyuv's two
    // intermediate frames.
    std::vector<std::vector<uint8_t>> ours(kTurnCount, std::vector<uint8_t>(out_bytes)),
        theirs(kTurnCount, std::vector<uint8_t>(out_bytes)), argb(kTurnCount, std::vector<uint8_t>(argb_bytes)),
        turned(kTurnCount, std::vector<uint8_t>(packed ? argb_bytes : 0));
    std::vector<contender> all;
    std::vector<std::string> pass_names;
    for (size_t i = 0; i < kTurnCount; ++i) {
      const bench::turn t = bench::kTurns[i].t;
      const ondavel::rgb_target target = {ours[i].data(), ptrdiff_t{bench::out_width(t, width, height)} * bpp,
                                          t.rotation, t.mirror};
      all.push_back({"ours", [&, target] { ondavel::convert(planes, conv, target); }});
      if (t.rotation == 0 && !t.mirror) {
        all.push_back({"libyuv", [&, out = theirs[i].data()] { bench::call_libyuv(j, upright_fn, planes, out); }});
        pass_names.push_back(j.libyuv);
      } else {
        all.push_back({"libyuv", [&, t, i] {
                         bench::call_libyuv_turned(j, passes, planes, t, argb[i].data(), turned[i].data(),
                                                   theirs[i].data());
                       }});
        pass_names.push_back(std::string(packed ? j.libyuv_to_argb : j.libyuv) +
                             (t.mirror ? "+ARGBMirror" : "+ARGBRotate") +
                             (packed ? std::string("+") + j.libyuv_from_argb : ""));
      }
    }

    for (contender& c : all) c.convert();
    std::vector<int> max_diff(kTurnCount, 0);
    for (size_t i = 0; i < kTurnCount; ++i) {
      if (i > 0 && ours[i] != turned_copy(ours[0], width, height, bpp, bench::kTurns[i].t)) {
        std::fprintf(stderr, "%s%s: the output is not the upright output turned\n", j.key, bench::kTurns[i].suffix);
        return 1;
      }
      for (size_t b = 0; b < out_bytes; ++b) max_diff[i] = std::max(max_diff[i], std::abs(ours[i][b] - theirs[i][b]));
    }

    time_interleaved(all, timing{run.rounds});
    const double ours_at_0 = pixels / all[0].best_seconds / 1e6;
    for (size_t i = 0; i < kTurnCount; ++i) {
      const bench::turn t = bench::kTurns[i].t;
      const bool upright = t.rotation == 0 && !t.mirror, quarter = t.rotation == 90 || t.rotation == 270;
      const double mine = pixels / all[2 * i].best_seconds / 1e6, yard = pixels / all[2 * i + 1].best_seconds / 1e6;
      // The targets: 4-byte layouts turned a quarter at 0.75 of upright, by
      // 180 or mirrored at 0.9, and 1.5 x libyuv's passes; 3-byte ones
      // turned a quarter at 0.6.
      const double own_target = quarter ? (packed ? 0.6 : 0.75) : 0.9;
      const bool own_wanted = !upright && (quarter || !packed), yard_wanted = !upright && !packed;
      std::printf("%-25s %-6s %6.0f  %-24s %6.0f  %-37s %-24s %d\n", i == 0 ? j.label : "", bench::kTurns[i].label,
                  mine, cell(mine / ours_at_0, own_target, own_wanted).c_str(), yard, pass_names[i].c_str(),
                  cell(mine / yard, 1.5, yard_wanted).c_str(), max_diff[i]);
    }
    std::fflush(stdout);
  }
  return 0;
}
