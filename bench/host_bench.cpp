// Host throughput: the library's entry point (through the fake JNIEnv, which
// hands out direct pointers), the straightforward yardstick, and libyuv's
// SIMD NV21 converters as a reference for speed only (their rounding
// differs). Frames are read from DIR/scene-WxH.nv21.
//
// Usage: host_bench FRAME_DIR [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "decode_call.h"
#include "fake_jni.h"
#include "nv21_layout.h"
#include "yardstick.h"

namespace {

struct Size {
  int width, height;
};
const Size kSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};

std::vector<uint8_t> read_frame(const std::string& dir, Size s) {
  const std::string path = dir + "/scene-" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".nv21";
  std::vector<uint8_t> frame(ondavel::frame_bytes_needed(s.width, s.height));
  FILE* in = std::fopen(path.c_str(), "rb");
  const size_t got = in ? std::fread(frame.data(), 1, frame.size(), in) : 0;
  if (in) std::fclose(in);
  if (got != frame.size()) {
    std::fprintf(stderr, "cannot read a %dx%d NV21 frame from %s\n", s.width, s.height, path.c_str());
    std::exit(2);
  }
  return frame;
}

void set_pixels(benchmark::State& state, Size s) {
  state.SetItemsProcessed(state.iterations() * int64_t(s.width) * s.height);
}

void library(benchmark::State& state, const std::vector<uint8_t>* frame, Size s, int type) {
  fake::Env env;
  fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(frame->begin(), frame->end()));
  fake::Array rgb = fake::int_array("rgb", std::vector<jint>(ondavel::output_ints_needed(s.width, s.height, type)));
  for (auto _ : state) {
    decode(env, &rgb, &yuv, s.width, s.height, type);
    env.log.clear();
    benchmark::DoNotOptimize(rgb.ints.data());
  }
  set_pixels(state, s);
}

void yardstick(benchmark::State& state, const std::vector<uint8_t>* frame, Size s, int type) {
  std::vector<uint32_t> out(ondavel::output_ints_needed(s.width, s.height, type));
  for (auto _ : state) {
    yardstick_convert(frame->data(), reinterpret_cast<uint8_t*>(out.data()), s.width, s.height, type);
    benchmark::DoNotOptimize(out.data());
  }
  set_pixels(state, s);
}

void libyuv_nv21(benchmark::State& state, const std::vector<uint8_t>* frame, Size s, int type) {
  std::vector<uint32_t> out(ondavel::output_ints_needed(s.width, s.height, type));
  const uint8_t* y = frame->data();
  const uint8_t* vu = y + s.width * s.height;
  uint8_t* dst = reinterpret_cast<uint8_t*>(out.data());
  for (auto _ : state) {
    if (type == 2) {
      libyuv::NV21ToARGB(y, s.width, vu, s.width, dst, 4 * s.width, s.width, s.height);
    } else {
      libyuv::NV21ToRGB24(y, s.width, vu, s.width, dst, 3 * s.width, s.width, s.height);
    }
    benchmark::DoNotOptimize(out.data());
  }
  set_pixels(state, s);
}

// Keeps each run's pixel rate for the summary table.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> mpx_per_s;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
        mpx_per_s[run.run_name.function_name] = it->second.value / 1e6;
    }
  }
};

std::string key(const char* what, const char* format, Size s) {
  return std::string(what) + "/" + format + "/" + std::to_string(s.width) + "x" + std::to_string(s.height);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s FRAME_DIR [benchmark flags]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  argv[1] = argv[0];
  --argc;
  ++argv;

  std::vector<std::vector<uint8_t>> frames;
  frames.reserve(3);
  for (Size s : kSizes) frames.push_back(read_frame(dir, s));
  const struct {
    const char* name;
    int type;
  } formats[] = {{"argb", 2}, {"rgb24", 1}};
  for (size_t i = 0; i < 3; ++i) {
    for (const auto& f : formats) {
      benchmark::RegisterBenchmark(key("library", f.name, kSizes[i]).c_str(), library, &frames[i], kSizes[i], f.type);
      benchmark::RegisterBenchmark(key("yardstick", f.name, kSizes[i]).c_str(), yardstick, &frames[i], kSizes[i],
                                   f.type);
      benchmark::RegisterBenchmark(key("libyuv", f.name, kSizes[i]).c_str(), libyuv_nv21, &frames[i], kSizes[i],
                                   f.type);
    }
  }
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-7s %-10s %12s %12s %12s %14s %12s\n", "format", "size", "library", "yardstick", "libyuv",
              "lib/yardstick", "lib/libyuv");
  for (const auto& f : formats) {
    for (Size s : kSizes) {
      const double lib = reporter.mpx_per_s[key("library", f.name, s)];
      const double yard = reporter.mpx_per_s[key("yardstick", f.name, s)];
      const double yuv = reporter.mpx_per_s[key("libyuv", f.name, s)];
      const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
      std::printf("%-7s %-10s %7.0f Mpx/s %7.0f Mpx/s %7.0f Mpx/s %13.2fx %11.2fx\n", f.name, size.c_str(), lib,
                  yard, yuv, yard > 0 ? lib / yard : 0, yuv > 0 ? lib / yuv : 0);
    }
  }
  benchmark::Shutdown();
  return 0;
}
