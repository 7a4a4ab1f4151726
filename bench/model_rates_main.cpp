// Host milliseconds per frame of ModelInput's bench jobs (model_chains.h),
// the native fill and the JNI entry point, against libyuv's chain and
// OpenCV's chain as users write it, all timed interleaved in one process,
// each the median of its blocks. OpenCV runs on one thread,
// as ours and libyuv's do.
//
// Usage: model_rates FRAME.nv21 WIDTH HEIGHT [ROUNDS]
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from.h>
#include <libyuv/rotate.h>
#include <libyuv/scale_uv.h>
#include <libyuv/scale.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "frame_file.h"
#include "interleaved_timing.h"
#include "jni/jni_entry_points.h"
#include "kernels/kernel_choice.h"
#include "model_chains.h"
#include "model_entry.h"
#include "runnable_kernels.h"

namespace {

// Fills the chain's function table from the linked library. The lambdas capture nothing, so they
// convert to plain function pointers, and each turns the table's int or void* argument back into
// libyuv's own type.
bench::libyuv_chain_functions linked_libyuv() {
  bench::libyuv_chain_functions fn;
  fn.nv12_scale = [](const uint8_t* sy, int ssy, const uint8_t* suv, int ssuv, int sw, int sh, uint8_t* dy, int dsy,
                     uint8_t* duv, int dsuv, int dw, int dh, int filter) {
    return libyuv::NV12Scale(sy, ssy, suv, ssuv, sw, sh, dy, dsy, duv, dsuv, dw, dh, libyuv::FilterMode(filter));
  };
  fn.nv12_to_i420_rotate = [](const uint8_t* sy, int ssy, const uint8_t* suv, int ssuv, uint8_t* dy, int dsy,
                              uint8_t* du, int dsu, uint8_t* dv, int dsv, int w, int h, int mode) {
    return libyuv::NV12ToI420Rotate(sy, ssy, suv, ssuv, dy, dsy, du, dsu, dv, dsv, w, h, libyuv::RotationMode(mode));
  };
  fn.i420_to_rgb24_matrix = [](const uint8_t* sy, int ssy, const uint8_t* su, int ssu, const uint8_t* sv, int ssv,
                               uint8_t* d, int ds, const void* k, int w, int h) {
    return libyuv::I420ToRGB24Matrix(sy, ssy, su, ssu, sv, ssv, d, ds, static_cast<const libyuv::YuvConstants*>(k),
                                     w, h);
  };
  fn.yvu_jpeg_constants = &libyuv::kYvuJPEGConstants;
  return fn;
}

// OpenCV's chain, its intermediate Mats kept between frames.
class opencv_chain {
 public:
  // The crop is in upright coordinates, so run() can apply it only after the rotation.
  opencv_chain(const bench::model_job& j, int32_t w, int32_t h) : job_(j), w_(w), h_(h) {
    const ondavel::fitted f = bench::model_placement(j, w, h);
    crop_ = cv::Rect(f.source.x, f.source.y, f.source.width, f.source.height);
    dst_ = f.destination;
  }

  // Converts and turns the whole frame, then crops and scales, and last writes floats or pads. The
  // member Mats keep their memory while sizes stay the same, so later runs don't pay for
  // allocation.
  void run(const uint8_t* nv21, uint8_t* dst) {
    // A header over the caller's bytes, not a copy: h rows of Y and h / 2 rows of VU pairs, so
    // 1620 rows for a height of 1080. The const_cast is only for Mat's constructor; the frame is
    // just read.
    const cv::Mat yuv(h_ * 3 / 2, w_, CV_8UC1, const_cast<uint8_t*>(nv21));
    cv::cvtColor(yuv, rgb_, cv::COLOR_YUV2RGB_NV21);
    cv::rotate(rgb_, upright_, cv::ROTATE_90_CLOCKWISE);
    // upright_(crop_) is a view into the turned image, so cropping copies no pixels.
    cv::resize(upright_(crop_), resized_, cv::Size(dst_.width, dst_.height), 0, 0,
               job_.filter == ondavel::kArea ? cv::INTER_AREA : cv::INTER_LINEAR);
    if (job_.type == ondavel::kFloat32) {
      // Floats must come before the subtraction: in 8 bits, values below the mean would saturate
      // to 0.
      resized_.convertTo(floats_, CV_32F);
      cv::subtract(floats_, cv::Scalar(bench::kMean[0], bench::kMean[1], bench::kMean[2]), floats_);
      cv::divide(floats_, cv::Scalar(bench::kStd[0], bench::kStd[1], bench::kStd[2]), floats_);
      float* out = reinterpret_cast<float*>(dst);
      const size_t plane = size_t(job_.width) * job_.height;
      // Headers over dst, one per channel. Their size and type already match what split produces,
      // so it writes straight into the tensor as three consecutive planes.
      std::vector<cv::Mat> planes = {cv::Mat(job_.height, job_.width, CV_32F, out),
                                     cv::Mat(job_.height, job_.width, CV_32F, out + plane),
                                     cv::Mat(job_.height, job_.width, CV_32F, out + 2 * plane)};
      cv::split(floats_, planes);
    } else {
      cv::Mat out(job_.height, job_.width, CV_8UC3, dst);
      // The borders and the resized image add up to the tensor's size, so out keeps its memory and
      // the result lands in dst. For an image 360 wide at x = 140 in a 640 tensor, the right
      // border is 640 - 140 - 360 = 140.
      cv::copyMakeBorder(resized_, out, dst_.y, job_.height - dst_.y - dst_.height, dst_.x,
                         job_.width - dst_.x - dst_.width, cv::BORDER_CONSTANT, cv::Scalar::all(job_.pad));
    }
  }

 private:
  bench::model_job job_;
  int32_t w_, h_;
  cv::Rect crop_;
  ondavel::rect dst_;
  cv::Mat rgb_, upright_, resized_, floats_;
};

// Largest difference in 0..255 units: floats back through their mean and std.
double largest_difference(const bench::model_job& j, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double most = 0;
  if (j.type == ondavel::kFloat32) {
    const size_t n = a.size() / 4, plane = size_t(j.width) * j.height;
    for (size_t i = 0; i < n; ++i) {
      float x, y;
      std::memcpy(&x, &a[i * 4], 4);
      std::memcpy(&y, &b[i * 4], 4);
      // The floats are planar, so i / plane is the channel. The mean cancels in the difference and
      // only the std is multiplied back: 0.1 apart in channel 0 is 0.1 * 58.395, about 5.8 units.
      most = std::max(most, double(std::fabs(x - y)) * bench::kStd[i / plane]);
    }
  } else {
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, double(std::abs(a[i] - b[i])));
  }
  return most;
}

// The targets over libyuv's chain of the steps a CPU selecting a kernel
// runs: AVX-512's and AVX2's (a CPU without AVX-512); OpenCV's for every
// kernel with targets. Index: cls, cls-area, det.
struct targets {
  const char* kernel;
  double over_libyuv[3];
};
constexpr targets kTargets[] = {{"avx512", {1.8, 1.5, 1.5}}, {"avx2", {1.5, 1.4, 1.2}}};
constexpr double kOverOpencv = 15.0;

const targets* targets_of(const std::string& kernel) {
  for (const targets& t : kTargets)
    if (kernel == t.kernel) return &t;
  return nullptr;
}

// "met" or "NOT met" beside a target; "-" where the kernel has none.
std::string against(double ratio, const targets* t, double goal) {
  if (t == nullptr) return "-";
  char text[32];
  std::snprintf(text, sizeof text, ">= %.1fx %s", goal, ratio >= goal ? "met" : "NOT met");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FRAME.nv21 WIDTH HEIGHT [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int32_t w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 11;
  const std::vector<uint8_t> frame = read_frame_or_exit(argv[1], w, h);
  const std::vector<uint32_t> floats = bench::imagenet_floats();
  const bench::libyuv_chain_functions fn = linked_libyuv();
  cv::setNumThreads(1);
  const std::string selected = ondavel::chosen_kernel().name;
  const targets* selected_targets = targets_of(selected);

  std::printf("ModelInput's steps: those a CPU selecting %s runs\n", selected.c_str());
  std::printf("%-9s %11s %11s %11s %11s %9s %9s %-15s %-15s %9s %9s\n", "job", "ours ms", "JNI ms", "libyuv ms",
              "OpenCV ms", "/libyuv", "/OpenCV", "libyuv target", "OpenCV target", "libyuv d", "OpenCV d");
  for (size_t k = 0; k < std::size(bench::kModelJobs); ++k) {
    const bench::model_job& j = bench::kModelJobs[k];
    const size_t bytes = bench::model_tensor_bytes(j);
    std::vector<std::vector<uint8_t>> outs(4, std::vector<uint8_t>(bytes));
    bench::libyuv_chain yuv(fn, j, w, h);
    opencv_chain cv_chain(j, w, h);
    std::vector<contender> all;
    all.push_back({"ours", [&, out = outs[0].data()] {
                     bench::fill_model(j, frame.data(), w, h, floats.data(), out);
                   }});
    all.push_back({"libyuv", [&, out = outs[1].data()] { yuv.run(frame.data(), out); }});
    all.push_back({"OpenCV", [&, out = outs[2].data()] { cv_chain.run(frame.data(), out); }});
    bench::model_entry_call entry(j, frame.data(), w, h, floats, outs[3].data());
    all.push_back({"JNI entry", [&] { entry.run(); }});
    for (contender& c : all) c.convert();
    if (outs[3] != outs[0]) {
      std::fprintf(stderr, "%s: the entry point gives other bytes than the fill\n", j.key);
      return 1;
    }
    const double libyuv_d = largest_difference(j, outs[0], outs[1]), opencv_d = largest_difference(j, outs[0], outs[2]);

    time_interleaved(all, timing{rounds, 0.05, 1});
    const double ours = all[0].median_seconds(), by_libyuv = all[1].median_seconds() / ours,
                 by_opencv = all[2].median_seconds() / ours;
    const double libyuv_goal = selected_targets != nullptr ? selected_targets->over_libyuv[k] : 0;
    std::printf("%-9s %11.3f %11.3f %11.3f %11.3f %8.2fx %8.2fx %-15s %-15s %9.1f %9.1f\n", j.key, ours * 1e3,
                all[3].median_seconds() * 1e3, all[1].median_seconds() * 1e3, all[2].median_seconds() * 1e3, by_libyuv,
                by_opencv, against(by_libyuv, selected_targets, libyuv_goal).c_str(),
                against(by_opencv, selected_targets, kOverOpencv).c_str(), libyuv_d, opencv_d);
    std::fflush(stdout);
  }

  // Each kernel's steps as a CPU selecting it runs them (its own, the next
  // path's where it has none), every job against both chains, GRAY det
  // beside RGB det; all of a job's contenders interleaved.
  const std::vector<const ondavel::kernel*> kernels = runnable_kernels();
  std::printf("\nEach kernel's steps, as a CPU selecting it runs them; det-gray against the same kernel's det\n");
  std::printf("%-9s %-8s %9s %9s %-16s %9s %-16s\n", "job", "kernel", "ms", "/libyuv", "target", "/OpenCV", "target");
  std::vector<double> det_ms(kernels.size());
  std::vector<bench::model_job> jobs(std::begin(bench::kModelJobs), std::end(bench::kModelJobs));
  jobs.push_back(bench::kGrayJob);
  for (size_t q = 0; q < jobs.size(); ++q) {
    const bench::model_job& j = jobs[q];
    const bool gray = q == std::size(bench::kModelJobs);
    const size_t bytes = bench::model_tensor_bytes(j);
    std::vector<std::vector<uint8_t>> outs(kernels.size() + 2, std::vector<uint8_t>(bytes));
    std::vector<ondavel::line_passes> steps;
    for (const ondavel::kernel* k : kernels) steps.push_back(ondavel::passes_from(*k));
    std::vector<contender> all;
    for (size_t i = 0; i < kernels.size(); ++i)
      all.push_back({kernels[i]->name, [&, i, out = outs[i].data()] {
                       bench::fill_model(j, frame.data(), w, h, floats.data(), out, &steps[i]);
                     }});
    std::unique_ptr<bench::libyuv_chain> yuv;
    std::unique_ptr<opencv_chain> cv_chain;
    if (!gray) {  // the chains make RGB
      yuv.reset(new bench::libyuv_chain(fn, j, w, h));
      cv_chain.reset(new opencv_chain(j, w, h));
      all.push_back({"libyuv", [&, out = outs[kernels.size()].data()] { yuv->run(frame.data(), out); }});
      all.push_back({"OpenCV", [&, out = outs[kernels.size() + 1].data()] { cv_chain->run(frame.data(), out); }});
    }
    for (contender& c : all) c.convert();
    for (size_t i = 1; i < kernels.size(); ++i)
      if (outs[i] != outs[0]) {
        std::fprintf(stderr, "%s: the %s path gives other bytes than the %s path\n", j.key, kernels[i]->name,
                     kernels[0]->name);
        return 1;
      }
    time_interleaved(all, timing{rounds, 0.05, 1});
    for (size_t i = 0; i < kernels.size(); ++i) {
      const double ms = all[i].median_seconds() * 1e3;
      const targets* t = targets_of(kernels[i]->name);
      if (gray) {
        const double over_det = det_ms[i] / ms;
        std::printf("%-9s %-8s %9.3f %9s %-16s %9s %-16s\n", i == 0 ? j.key : "", kernels[i]->name, ms, "-",
                    (over_det > 1 ? "ahead of det" : "NOT ahead of det"), "-", "");
        continue;
      }
      if (q == 2) det_ms[i] = ms;
      const double by_libyuv = all[kernels.size()].median_seconds() * 1e3 / ms;
      const double by_opencv = all[kernels.size() + 1].median_seconds() * 1e3 / ms;
      std::printf("%-9s %-8s %9.3f %8.2fx %-16s %8.2fx %-16s\n", i == 0 ? j.key : "", kernels[i]->name, ms, by_libyuv,
                  against(by_libyuv, t, t != nullptr ? t->over_libyuv[q] : 0).c_str(), by_opencv,
                  q == 2 ? against(by_opencv, t, kOverOpencv).c_str() : "-");
    }
    if (!gray)
      std::printf("%-9s %-8s %9.3f %9s %-16s %9s\n%-9s %-8s %9.3f\n", "", "libyuv", all[kernels.size()].median_seconds() * 1e3,
                  "", "", "", "", "OpenCV", all[kernels.size() + 1].median_seconds() * 1e3);
    std::fflush(stdout);
  }
  return 0;
}
