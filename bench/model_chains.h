// ModelInput's three bench jobs on a 1920x1080 NV21 frame turned 90, and
// libyuv's chain for each as TFLite's task library runs it: NV12Scale of the
// crop's source rectangle (NV21 is NV12 with V first; scaling does not care),
// NV12ToI420Rotate, I420ToRGB24Matrix, then a C loop for the floats or the
// pad. libyuv's functions come in as pointers, so the host links them and
// the counting program loads them at run time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <cstring>
#include <vector>

#include "model/tensor_fill.h"

namespace bench {

struct model_job {
  const char* key;
  ondavel::fit_id fit;
  ondavel::filter_id filter;
  ondavel::element_type type;
  ondavel::tensor_layout layout;
  int32_t width, height, pad;
  ondavel::order_id order = ondavel::kRgb;
};

constexpr model_job kModelJobs[] = {
    {"cls", ondavel::kCenterCrop, ondavel::kBilinear, ondavel::kFloat32, ondavel::kNchw, 224, 224, 0},
    {"cls-area", ondavel::kCenterCrop, ondavel::kArea, ondavel::kFloat32, ondavel::kNchw, 224, 224, 0},
    {"det", ondavel::kLetterbox, ondavel::kBilinear, ondavel::kUint8, ondavel::kNhwc, 640, 640, 114},
};

// det's letterbox as one grey channel, timed beside det.
constexpr model_job kGrayJob = {"det-gray", ondavel::kLetterbox, ondavel::kBilinear, ondavel::kUint8, ondavel::kNhwc,
                                640, 640, 114, ondavel::kGray};

constexpr int32_t kModelRotation = 90;
constexpr float kMean[3] = {123.675f, 116.28f, 103.53f};
constexpr float kStd[3] = {58.395f, 57.12f, 57.375f};

// The upright frame whole as the crop, fitted as ModelInput.placement does.
inline ondavel::fitted model_placement(const model_job& j, int32_t frame_width, int32_t frame_height) {
  const ondavel::rect crop = {0, 0, frame_height, frame_width};  // turned 90: upright is height x width
  return ondavel::fit_crop(j.fit, crop, j.width, j.height);
}

// The FLOAT32 elements (v - mean[c]) / std[c] as ModelInput's Java side hands them over.
inline std::vector<uint32_t> imagenet_floats() {
  std::vector<uint32_t> bits(ondavel::kFloatTableSize);
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) {
      const float f = (float(v) - kMean[c]) / kStd[c];
      std::memcpy(&bits[size_t(c) * 256 + size_t(v)], &f, 4);
    }
  return bits;
}

inline size_t model_tensor_bytes(const model_job& j) {
  return size_t(ondavel::tensor_bytes(j.width, j.height, j.order, j.type));
}

// The frame's planes and the job's tensor, as the entry point hands them to the fill.
inline ondavel::yuv_planes model_planes(const uint8_t* nv21, int32_t w, int32_t h) {
  return {nv21, nv21 + ptrdiff_t(w) * h + 1, nv21 + ptrdiff_t(w) * h, w, w, 2, w, h};
}

inline ondavel::tensor_shape model_shape(const model_job& j, const uint32_t* floats) {
  return {j.width, j.height, j.order, j.type, j.layout, j.filter, j.fit, j.pad,
          j.type == ondavel::kFloat32 ? floats : nullptr};
}

// Ours: the native fill, as the entry point calls it once its checks pass.
inline void fill_model(const model_job& j, const uint8_t* nv21, int32_t w, int32_t h, const uint32_t* floats,
                       uint8_t* dst, const ondavel::line_passes* steps = nullptr) {
  const ondavel::yuv_planes planes = model_planes(nv21, w, h);
  const ondavel::tensor_shape shape = model_shape(j, floats);
  if (steps == nullptr)
    fill_tensor(planes, ondavel::kBt601Full, kModelRotation, false, {0, 0, h, w}, shape, dst);
  else  // one kernel's steps, whatever this CPU would choose
    fill_tensor_with(*steps, planes, ondavel::kBt601Full, kModelRotation, false, {0, 0, h, w}, shape, dst);
}

// The same job by the exact per-pixel sum, the arithmetic of the pass before
// the separable steps.
inline void fill_model_exact(const model_job& j, const uint8_t* nv21, int32_t w, int32_t h, const uint32_t* floats,
                             uint8_t* dst) {
  fill_tensor_exact(model_planes(nv21, w, h), ondavel::kBt601Full, kModelRotation, false, {0, 0, h, w},
                    model_shape(j, floats), dst);
}

// libyuv's signatures (libyuv/scale_uv.h, rotate.h, convert_from.h), its enums as ints.
struct libyuv_chain_functions {
  int (*nv12_scale)(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv, int src_stride_uv, int src_width,
                    int src_height, uint8_t* dst_y, int dst_stride_y, uint8_t* dst_uv, int dst_stride_uv,
                    int dst_width, int dst_height, int filtering);
  int (*nv12_to_i420_rotate)(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv, int src_stride_uv,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,
                             int dst_stride_v, int width, int height, int mode);
  int (*i420_to_rgb24_matrix)(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
                              const uint8_t* src_v, int src_stride_v, uint8_t* dst_rgb24, int dst_stride_rgb24,
                              const void* yuvconstants, int width, int height);
  const void* yvu_jpeg_constants;  // kYvuJPEGConstants: full-range BT.601, V and U passed swapped
};

// The chain's float step as a user writes it, compiled with -O2 in its own
// file (chain_floats.cpp): n R, G, B byte triples into planes plane floats
// apart, each (v - kMean[c]) / kStd[c].
void chain_floats(const uint8_t* rgb, size_t n, size_t plane, float* out);

constexpr int kLibyuvFilterBilinear = 2, kLibyuvFilterBox = 3, kLibyuvRotate90 = 90;

// The chain's buffers, made once and reused as an app would.
class libyuv_chain {
 public:
  libyuv_chain(const libyuv_chain_functions& fn, const model_job& j, int32_t w, int32_t h)
      : fn_(fn), job_(j), frame_width_(w), frame_height_(h) {
    const ondavel::fitted f = model_placement(j, w, h);
    // Upright x runs along source rows from the bottom; upright y along source columns.
    src_x_ = f.source.y;
    src_y_ = h - f.source.x - f.source.width;
    src_w_ = f.source.height;
    src_h_ = f.source.width;
    dst_upright_ = f.destination;
    scaled_w_ = f.destination.height;
    scaled_h_ = f.destination.width;
    scaled_y_.resize(size_t(scaled_w_) * scaled_h_);
    scaled_uv_.resize(size_t((scaled_w_ + 1) / 2) * 2 * ((scaled_h_ + 1) / 2));
    const size_t upright_chroma = size_t((scaled_h_ + 1) / 2) * ((scaled_w_ + 1) / 2);
    turned_y_.resize(size_t(scaled_w_) * scaled_h_);
    turned_u_.resize(upright_chroma);
    turned_v_.resize(upright_chroma);
    rgb_.resize(size_t(dst_upright_.width) * dst_upright_.height * 3);
  }

  // The whole chain; without_tail leaves out the C step after libyuv's
  // functions (the floats or the pad).
  void run(const uint8_t* nv21, uint8_t* dst, bool without_tail = false) {
    const int32_t w = frame_width_, h = frame_height_;
    const uint8_t* y = nv21 + ptrdiff_t(src_y_) * w + src_x_;
    const uint8_t* vu = nv21 + ptrdiff_t(w) * h + ptrdiff_t(src_y_ / 2) * w + (src_x_ / 2) * 2;
    const int chroma_w = (scaled_w_ + 1) / 2;
    fn_.nv12_scale(y, w, vu, w, src_w_, src_h_, scaled_y_.data(), scaled_w_, scaled_uv_.data(), chroma_w * 2,
                   scaled_w_, scaled_h_, job_.filter == ondavel::kArea ? kLibyuvFilterBox : kLibyuvFilterBilinear);
    const int up_w = dst_upright_.width, up_h = dst_upright_.height, up_chroma_w = (up_w + 1) / 2;
    // From NV21's VU pairs the "U" plane holds V.
    fn_.nv12_to_i420_rotate(scaled_y_.data(), scaled_w_, scaled_uv_.data(), chroma_w * 2, turned_y_.data(), up_w,
                            turned_v_.data(), up_chroma_w, turned_u_.data(), up_chroma_w, scaled_w_, scaled_h_,
                            kLibyuvRotate90);
    // V and U swapped with the Yvu constants: bytes come out R, G, B.
    fn_.i420_to_rgb24_matrix(turned_y_.data(), up_w, turned_v_.data(), up_chroma_w, turned_u_.data(), up_chroma_w,
                             rgb_.data(), up_w * 3, fn_.yvu_jpeg_constants, up_w, up_h);
    if (without_tail) return;
    if (job_.type == ondavel::kFloat32)
      to_planar_floats(dst);
    else
      letterbox(dst);
  }

 private:
  void to_planar_floats(uint8_t* dst) const {
    chain_floats(rgb_.data(), size_t(dst_upright_.width) * dst_upright_.height, size_t(job_.width) * job_.height,
                 reinterpret_cast<float*>(dst));
  }

  void letterbox(uint8_t* dst) const {
    const size_t row = size_t(job_.width) * 3;
    std::memset(dst, job_.pad, row * job_.height);
    for (int i = 0; i < dst_upright_.height; ++i)
      std::memcpy(dst + (size_t(dst_upright_.y) + i) * row + size_t(dst_upright_.x) * 3,
                  rgb_.data() + size_t(i) * dst_upright_.width * 3, size_t(dst_upright_.width) * 3);
  }

  libyuv_chain_functions fn_;
  model_job job_;
  int32_t frame_width_, frame_height_;
  int32_t src_x_, src_y_, src_w_, src_h_, scaled_w_, scaled_h_;
  ondavel::rect dst_upright_;
  std::vector<uint8_t> scaled_y_, scaled_uv_, turned_y_, turned_u_, turned_v_, rgb_;
};

}  // namespace bench
