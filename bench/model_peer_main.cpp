// ModelInput's filters on the upright photo beside OpenCV's resize of
// convert's full RGB image: BILINEAR by INTER_LINEAR, AREA by INTER_AREA,
// NEAREST by INTER_NEAREST_EXACT, UINT8 RGB, STRETCH of the whole frame.
// Prints the share of bytes within 1 and 2 of OpenCV's and the largest
// difference, for shrinking and growing sizes.
//
// Usage: model_peer FRAME.nv21 WIDTH HEIGHT
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "convert/frame_walk.h"
#include "frame_file.h"
#include "model/tensor_fill.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FRAME.nv21 WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  const int32_t w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  const std::vector<uint8_t> frame = read_frame_or_exit(argv[1], w, h);
  const uint8_t* nv21 = frame.data();
  const ondavel::yuv_planes planes = {nv21, nv21 + ptrdiff_t(w) * h + 1, nv21 + ptrdiff_t(w) * h, w, w, 2, w, h};
  cv::Mat rgb(h, w, CV_8UC3);
  ondavel::convert(planes, {ondavel::kBt601Full, ondavel::kRgb}, {rgb.data, ptrdiff_t(rgb.step), 0, false});

  struct pairing {
    ondavel::filter_id ours;
    const char* name;
    int interpolation;
    const char* peer;
  };
  const pairing pairs[] = {{ondavel::kBilinear, "BILINEAR", cv::INTER_LINEAR, "INTER_LINEAR"},
                           {ondavel::kArea, "AREA", cv::INTER_AREA, "INTER_AREA"},
                           {ondavel::kNearest, "NEAREST", cv::INTER_NEAREST_EXACT, "INTER_NEAREST_EXACT"}};
  const cv::Size sizes[] = {{224, 224}, {640, 360}, {960, 540}, {1280, 720}, {1000, 1000}, {2880, 1620}};

  std::printf("%-9s %-20s %-10s %10s %10s %8s\n", "ours", "OpenCV", "size", "within 1", "within 2", "largest");
  for (const pairing& p : pairs) {
    for (const cv::Size& s : sizes) {
      const ondavel::tensor_shape shape = {s.width, s.height, ondavel::kRgb, ondavel::kUint8, ondavel::kNhwc,
                                           p.ours, ondavel::kStretch, 0, nullptr};
      std::vector<uint8_t> ours(ondavel::tensor_bytes(shape));
      ondavel::fill_tensor(planes, ondavel::kBt601Full, 0, false, {0, 0, w, h}, shape, ours.data());
      cv::Mat peer;
      cv::resize(rgb, peer, s, 0, 0, p.interpolation);
      size_t within1 = 0, within2 = 0;
      int largest = 0;
      for (size_t i = 0; i < ours.size(); ++i) {
        const int d = std::abs(int(ours[i]) - int(peer.data[i]));
        within1 += d <= 1;
        within2 += d <= 2;
        largest = std::max(largest, d);
      }
      char size[24];
      std::snprintf(size, sizeof size, "%dx%d", s.width, s.height);
      std::printf("%-9s %-20s %-10s %9.3f%% %9.3f%% %8d\n", p.name, p.peer, size, 100.0 * within1 / ours.size(),
                  100.0 * within2 / ours.size(), largest);
    }
  }
  return 0;
}
