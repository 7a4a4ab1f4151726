// ModelInput.fill's own rules, beside the frame's (checks/converter_rules.h):
// which tensor settings are valid, whether a crop lies inside the upright
// frame, and how many bytes a tensor takes. Sizes in 64 bits: a tensor side
// times another may pass 2^31.
#pragma once

#include <stdint.h>

#include "checks/converter_rules.h"
#include "core/byte_order.h"
#include "core/line_passes.h"
#include "model/model_fit.h"
#include "model/resample.h"

namespace ondavel {

enum tensor_layout : int32_t {
  kNhwc = 0,  // element (i, j, c) at (i * W + j) * C + c
  kNchw = 1,  // at (c * H + i) * W + j
};
constexpr int32_t kTensorLayoutCount = kNchw + 1;

constexpr int32_t kTensorSideMax = 16384;
// The colour channels a tensor pixel holds: R, G and B (and alpha beside
// them), or one grey.
constexpr int32_t colour_channels(int32_t order) { return reads_chroma(order_of(order_id(order))) ? 3 : 1; }
// FLOAT32's elements: 256 per colour channel, R, G then B, or the grey's.
constexpr int32_t float_table_size(int32_t order) { return colour_channels(order) * 256; }
constexpr int32_t kFloatTableSize = 3 * 256;  // the largest
// One ByteBuffer holds at most 2^31 - 1 bytes.
constexpr uint64_t kTensorBytesMax = INT32_MAX;

constexpr bool is_tensor_side(int32_t n) { return n >= 1 && n <= kTensorSideMax; }
constexpr bool is_element_type(int32_t type) { return type >= 0 && type < kElementTypeCount; }
constexpr bool is_tensor_layout(int32_t layout) { return layout >= 0 && layout < kTensorLayoutCount; }
constexpr bool is_filter(int32_t filter) { return filter >= 0 && filter < kFilterCount; }
constexpr bool is_fit(int32_t fit) { return fit >= 0 && fit < kFitCount; }
constexpr bool is_pad(int32_t pad) { return pad >= 0 && pad <= 255; }
// An alpha byte has no float or planar form: RGBA and BGRA are UINT8 NHWC only.
constexpr bool order_takes(int32_t order, int32_t type, int32_t layout) {
  return order_of(order_id(order)).alpha < 0 || (type == kUint8 && layout == kNhwc);
}

constexpr int32_t element_bytes(int32_t type) { return type == kFloat32 ? 4 : 1; }
constexpr uint64_t tensor_bytes(int32_t width, int32_t height, int32_t order, int32_t type) {
  return uint64_t(width) * uint64_t(height) * uint64_t(order_of(order_id(order)).bytes) *
         uint64_t(element_bytes(type));
}

// Where element (row i, column j, channel c) of a width x height tensor of
// C channels lies, counting elements from dst's index 0.
constexpr uint64_t element_index(int32_t i, int32_t j, int32_t c, int32_t width, int32_t height, int32_t channels,
                                 int32_t layout) {
  return layout == kNchw ? (uint64_t(c) * uint64_t(height) + uint64_t(i)) * uint64_t(width) + uint64_t(j)
                         : (uint64_t(i) * uint64_t(width) + uint64_t(j)) * uint64_t(channels) + uint64_t(c);
}

// The crop's sides are at least 1 (checked first); it lies inside the
// upright frame of upright_width x upright_height.
constexpr bool crop_inside(int32_t x, int32_t y, int32_t width, int32_t height, int64_t upright_width,
                           int64_t upright_height) {
  return x >= 0 && y >= 0 && int64_t{x} + width <= upright_width && int64_t{y} + height <= upright_height;
}

namespace checks {
static_assert(tensor_bytes(224, 224, kRgb, kFloat32) == 602112, "the classifier's tensor");
static_assert(tensor_bytes(640, 640, kRgb, kUint8) == 1228800, "the detector's tensor");
static_assert(tensor_bytes(16384, 16384, kRgba, kUint8) == (uint64_t{1} << 30), "the largest UINT8 RGBA fits");
static_assert(tensor_bytes(16384, 16384, kRgb, kFloat32) > kTensorBytesMax, "the largest FLOAT32 does not");
static_assert(tensor_bytes(640, 640, kGray, kUint8) == 409600 && tensor_bytes(16384, 16384, kGray, kFloat32) == (uint64_t{1} << 30),
              "one grey channel");
static_assert(float_table_size(kGray) == 256 && float_table_size(kRgba) == kFloatTableSize, "");
// The last element ends the tensor, in either layout.
constexpr bool last_element_ends(int32_t width, int32_t height, int32_t order, int32_t type, int32_t layout) {
  const int32_t channels = order_of(order_id(order)).bytes;
  return (element_index(height - 1, width - 1, channels - 1, width, height, channels, layout) + 1) *
             uint64_t(element_bytes(type)) ==
         tensor_bytes(width, height, order, type);
}
static_assert(last_element_ends(1, 1, kRgb, kUint8, kNhwc) && last_element_ends(1, 1, kBgr, kFloat32, kNchw), "");
static_assert(last_element_ends(5, 3, kRgb, kFloat32, kNchw) && last_element_ends(3, 5, kBgra, kUint8, kNhwc), "");
static_assert(last_element_ends(5, 3, kGray, kFloat32, kNchw) && last_element_ends(5, 3, kGray, kInt8, kNhwc), "");
static_assert(last_element_ends(16384, 16384, kRgba, kUint8, kNhwc) &&
                  last_element_ends(16384, 16384, kRgb, kFloat32, kNchw),
              "no overflow at the largest tensors");
// 2x2 RGB: NHWC interleaves R G B per pixel; NCHW puts all R first.
static_assert(element_index(0, 1, 0, 2, 2, 3, kNhwc) == 3 && element_index(1, 0, 2, 2, 2, 3, kNhwc) == 8, "");
static_assert(element_index(0, 1, 0, 2, 2, 3, kNchw) == 1 && element_index(1, 0, 2, 2, 2, 3, kNchw) == 10, "");
static_assert(!is_tensor_side(0) && is_tensor_side(1) && is_tensor_side(16384) && !is_tensor_side(16385), "");
static_assert(!is_element_type(-1) && is_element_type(kFloat32) && !is_element_type(3), "");
static_assert(!is_tensor_layout(-1) && is_tensor_layout(kNchw) && !is_tensor_layout(2), "");
static_assert(!is_filter(-1) && is_filter(kArea) && !is_filter(3), "");
static_assert(!is_fit(-1) && is_fit(kLetterbox) && !is_fit(3), "");
static_assert(!is_pad(-1) && is_pad(0) && is_pad(255) && !is_pad(256), "");
static_assert(order_takes(kRgb, kFloat32, kNchw) && order_takes(kBgra, kUint8, kNhwc), "");
static_assert(order_takes(kGray, kFloat32, kNchw) && order_takes(kGray, kInt8, kNhwc), "grey takes every type and layout");
// One channel: NHWC and NCHW are the same bytes.
static_assert(element_index(2, 1, 0, 5, 3, 1, kNhwc) == element_index(2, 1, 0, 5, 3, 1, kNchw), "");
static_assert(!order_takes(kRgba, kInt8, kNhwc) && !order_takes(kBgra, kUint8, kNchw), "alpha is UINT8 NHWC only");
// A 1920x1080 frame turned a quarter is 1080x1920 upright.
static_assert(crop_inside(0, 0, 1080, 1920, 1080, 1920) && !crop_inside(0, 0, 1100, 1080, 1080, 1920), "");
static_assert(crop_inside(1079, 1919, 1, 1, 1080, 1920) && !crop_inside(1080, 0, 1, 1, 1080, 1920), "the last pixel");
static_assert(!crop_inside(-1, 0, 1, 1, 1080, 1920) && !crop_inside(0, -1, 1, 1, 1080, 1920), "negative corners");
static_assert(!crop_inside(1, 0, INT32_MAX, 1, INT32_MAX, 1), "no overflow at INT32_MAX");
}  // namespace checks

}  // namespace ondavel
