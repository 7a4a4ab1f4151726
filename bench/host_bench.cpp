// Host throughput, Mpx/s: the library's entry point (through the fake
// JNIEnv, which hands out direct pointers), each kernel the running CPU
// executes (through convert_frame_with), and libyuv's NV21ToARGB and
// NV21ToRGB24 on the same frame: the bar to reach (a yardstick for speed
// only; its rounding differs). Frames are DIR/{scene,photo}-WxH.nv21.
// Prints the median of the repetitions asked for, or the one run.
//
// Usage: host_bench FRAME_DIR [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "decode_call.h"
#include "fake_jni.h"
#include "frame_file.h"
#include "frame_walk.h"
#include "nv21_frame.h"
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

void set_pixels(benchmark::State& state, const Frame& f) {
  state.SetItemsProcessed(state.iterations() * int64_t{f.width} * f.height);
}

std::vector<uint8_t> output_for(const Frame& f, int32_t type) {
  return std::vector<uint8_t>(4 * ondavel::output_ints_needed(f.width, f.height, type));
}

void entry_point(benchmark::State& state, const Frame* f, int32_t type) {
  fake::Env env;
  fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(f->bytes.begin(), f->bytes.end()));
  fake::Array rgb = fake::int_array("rgb", std::vector<jint>(ondavel::output_ints_needed(f->width, f->height, type)));
  for (auto _ : state) {
    decode(env, &rgb, &yuv, f->width, f->height, type);
    env.log.clear();
    benchmark::DoNotOptimize(rgb.ints.data());
    benchmark::ClobberMemory();
  }
  set_pixels(state, *f);
}

void kernel_path(benchmark::State& state, const Frame* f, int32_t type, const ondavel::kernel* k) {
  std::vector<uint8_t> out = output_for(*f, type);
  for (auto _ : state) {
    ondavel::convert_frame_with(*k, f->bytes.data(), out.data(), f->width, f->height, type);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_pixels(state, *f);
}

void libyuv_nv21(benchmark::State& state, const Frame* f, int32_t type) {
  std::vector<uint8_t> out = output_for(*f, type);
  const uint8_t* y = f->bytes.data();
  const uint8_t* vu = y + int64_t{f->width} * f->height;
  for (auto _ : state) {
    if (ondavel::is_argb(type)) {
      libyuv::NV21ToARGB(y, f->width, vu, f->width, out.data(), 4 * f->width, f->width, f->height);
    } else {
      libyuv::NV21ToRGB24(y, f->width, vu, f->width, out.data(), 3 * f->width, f->width, f->height);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_pixels(state, *f);
}

// Collects each benchmark's pixel rate (the median, when repeated) and
// prints nothing: the table at the end is the output.
class RateCollector : public benchmark::BenchmarkReporter {
 public:
  double mpx_per_s(const std::string& name) const {
    auto found = median_.find(name);
    if (found != median_.end()) return found->second;
    found = last_.find(name);
    return found != last_.end() ? found->second : 0;
  }
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
      auto rate = run.counters.find("items_per_second");
      if (run.error_occurred || rate == run.counters.end()) continue;
      const double mpx = rate->second.value / 1e6;
      if (run.run_type == Run::RT_Iteration) last_[run.run_name.function_name] = mpx;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        median_[run.run_name.function_name] = mpx;
    }
  }

 private:
  std::map<std::string, double> median_, last_;
};

std::string key(const std::string& path, const Frame& f, const Format& format) {
  return path + "/" + format.name + "/" + f.name;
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

  std::vector<Frame> frames;
  for (const char* scene : {"scene", "photo"}) {
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{640, 480}}) {
      const std::string name = std::string(scene) + "-" + std::to_string(width) + "x" + std::to_string(height);
      frames.push_back({name, width, height, read_frame_or_exit(dir + "/" + name + ".nv21", width, height)});
    }
  }
  const std::vector<const ondavel::kernel*> kernels = runnable_kernels();
  for (const Frame& f : frames) {
    for (const Format& format : kFormats) {
      benchmark::RegisterBenchmark(key("libyuv", f, format).c_str(), libyuv_nv21, &f, format.type);
      benchmark::RegisterBenchmark(key("entry", f, format).c_str(), entry_point, &f, format.type);
      for (const ondavel::kernel* k : kernels) {
        benchmark::RegisterBenchmark(key(k->name, f, format).c_str(), kernel_path, &f, format.type, k);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  RateCollector rates;
  benchmark::RunSpecifiedBenchmarks(&rates);
  benchmark::Shutdown();

  // Mpx/s, and the ratio to libyuv on the same frame and format.
  std::printf("%-16s %-7s %7s %18s", "frame", "format", "libyuv", "entry point");
  for (const ondavel::kernel* k : kernels) std::printf(" %18s", k->name);
  std::printf("\n");
  for (const Frame& f : frames) {
    for (const Format& format : kFormats) {
      const double bar = rates.mpx_per_s(key("libyuv", f, format));
      if (bar == 0) continue;  // filtered out
      std::printf("%-16s %-7s %7.0f", f.name.c_str(), format.name, bar);
      auto cell = [&](const std::string& path) {
        const double rate = rates.mpx_per_s(key(path, f, format));
        std::printf(" %9.0f (%5.2fx)", rate, bar > 0 ? rate / bar : 0.0);
      };
      cell("entry");
      for (const ondavel::kernel* k : kernels) cell(k->name);
      std::printf("\n");
    }
  }
  return 0;
}
