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
#include <string>
#include <vector>

#include "fake_jni.h"
#include "frame_file.h"
#include "jni_entry_points.h"
#include "interleaved_timing.h"
#include "model_chains.h"
#include "runnable_kernels.h"
#include "model_entry.h"

namespace {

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
  opencv_chain(const bench::model_job& j, int32_t w, int32_t h) : job_(j), w_(w), h_(h) {
    const ondavel::fitted f = bench::model_placement(j, w, h);
    crop_ = cv::Rect(f.source.x, f.source.y, f.source.width, f.source.height);
    dst_ = f.destination;
  }

  void run(const uint8_t* nv21, uint8_t* dst) {
    const cv::Mat yuv(h_ * 3 / 2, w_, CV_8UC1, const_cast<uint8_t*>(nv21));
    cv::cvtColor(yuv, rgb_, cv::COLOR_YUV2RGB_NV21);
    cv::rotate(rgb_, upright_, cv::ROTATE_90_CLOCKWISE);
    cv::resize(upright_(crop_), resized_, cv::Size(dst_.width, dst_.height), 0, 0,
               job_.filter == ondavel::kArea ? cv::INTER_AREA : cv::INTER_LINEAR);
    if (job_.type == ondavel::kFloat32) {
      resized_.convertTo(floats_, CV_32F);
      cv::subtract(floats_, cv::Scalar(bench::kMean[0], bench::kMean[1], bench::kMean[2]), floats_);
      cv::divide(floats_, cv::Scalar(bench::kStd[0], bench::kStd[1], bench::kStd[2]), floats_);
      float* out = reinterpret_cast<float*>(dst);
      const size_t plane = size_t(job_.width) * job_.height;
      std::vector<cv::Mat> planes = {cv::Mat(job_.height, job_.width, CV_32F, out),
                                     cv::Mat(job_.height, job_.width, CV_32F, out + plane),
                                     cv::Mat(job_.height, job_.width, CV_32F, out + 2 * plane)};
      cv::split(floats_, planes);
    } else {
      cv::Mat out(job_.height, job_.width, CV_8UC3, dst);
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
      most = std::max(most, double(std::fabs(x - y)) * bench::kStd[i / plane]);
    }
  } else {
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, double(std::abs(a[i] - b[i])));
  }
  return most;
}

struct target {
  double over_libyuv, over_opencv;
};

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
  const target targets[] = {{2.0, 15.0}, {1.5, 15.0}, {1.5, 15.0}};

  std::printf("%-9s %11s %11s %11s %11s %9s %9s %-15s %-15s %9s %9s\n", "job", "ours ms", "JNI ms", "libyuv ms",
              "OpenCV ms",
              "/libyuv", "/OpenCV", "libyuv target", "OpenCV target", "libyuv d", "OpenCV d");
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
    char libyuv_goal[32], opencv_goal[32];
    std::snprintf(libyuv_goal, sizeof libyuv_goal, ">= %.1fx %s", targets[k].over_libyuv,
                  by_libyuv >= targets[k].over_libyuv ? "met" : "NOT met");
    std::snprintf(opencv_goal, sizeof opencv_goal, ">= %.0fx %s", targets[k].over_opencv,
                  by_opencv >= targets[k].over_opencv ? "met" : "NOT met");
    std::printf("%-9s %11.3f %11.3f %11.3f %11.3f %8.2fx %8.2fx %-15s %-15s %9.1f %9.1f\n", j.key, ours * 1e3,
                all[3].median_seconds() * 1e3, all[1].median_seconds() * 1e3, all[2].median_seconds() * 1e3, by_libyuv,
                by_opencv, libyuv_goal,
                opencv_goal, libyuv_d, opencv_d);
    std::fflush(stdout);
  }

  // GRAY beside det: the same letterbox, one channel, no chroma read.
  {
    const bench::model_job& det = bench::kModelJobs[2];
    std::vector<uint8_t> rgb(bench::model_tensor_bytes(det)), grey(bench::model_tensor_bytes(bench::kGrayJob));
    std::vector<contender> pair;
    pair.push_back({"det", [&] { bench::fill_model(det, frame.data(), w, h, floats.data(), rgb.data()); }});
    pair.push_back({"det-gray", [&] { bench::fill_model(bench::kGrayJob, frame.data(), w, h, floats.data(), grey.data()); }});
    for (contender& c : pair) c.convert();
    time_interleaved(pair, timing{rounds, 0.05, 1});
    std::printf("\n%-9s %11s %11s %9s\n", "job", "ours ms", "det ms", "/det");
    std::printf("%-9s %11.3f %11.3f %8.2fx\n", bench::kGrayJob.key, pair[1].median_seconds() * 1e3,
                pair[0].median_seconds() * 1e3, pair[0].median_seconds() / pair[1].median_seconds());
  }

  // Each path this CPU runs on its own, against libyuv's chain again.
  const std::vector<const ondavel::kernel*> kernels = runnable_kernels();
  std::printf("\n%-9s", "job");
  for (const ondavel::kernel* k : kernels) std::printf(" %9s ms %8s", k->name, "/libyuv");
  std::printf(" %9s  %s\n", "libyuv ms", "target: avx2 >= 1.0x libyuv");
  for (const bench::model_job& j : bench::kModelJobs) {
    const size_t bytes = bench::model_tensor_bytes(j);
    std::vector<std::vector<uint8_t>> outs(kernels.size() + 1, std::vector<uint8_t>(bytes));
    bench::libyuv_chain yuv(fn, j, w, h);
    std::vector<contender> all;
    for (size_t i = 0; i < kernels.size(); ++i)
      all.push_back({kernels[i]->name, [&, i, out = outs[i].data()] {
                       bench::fill_model(j, frame.data(), w, h, floats.data(), out, &kernels[i]->passes);
                     }});
    all.push_back({"libyuv", [&, out = outs.back().data()] { yuv.run(frame.data(), out); }});
    for (contender& c : all) c.convert();
    for (size_t i = 1; i < kernels.size(); ++i)
      if (outs[i] != outs[0]) {
        std::fprintf(stderr, "%s: the %s path gives other bytes than the %s path\n", j.key, kernels[i]->name,
                     kernels[0]->name);
        return 1;
      }
    time_interleaved(all, timing{rounds, 0.05, 1});
    const double libyuv = all.back().median_seconds();
    std::string avx2 = "no avx2 path here";
    std::printf("%-9s", j.key);
    for (size_t i = 0; i < kernels.size(); ++i) {
      const double ratio = libyuv / all[i].median_seconds();
      std::printf(" %12.3f %7.2fx", all[i].median_seconds() * 1e3, ratio);
      if (std::string(kernels[i]->name) == "avx2") avx2 = ratio >= 1.0 ? "met" : "NOT met";
    }
    std::printf(" %9.3f  %s\n", libyuv * 1e3, avx2.c_str());
    std::fflush(stdout);
  }
  return 0;
}
