// ModelInput's one pass: a crop of the upright frame, fitted, resampled and
// converted into the elements of a model's input tensor.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "colour/yuv_to_rgb.h"
#include "core/byte_order.h"
#include "core/frame.h"
#include "core/line_passes.h"
#include "model/model_fit.h"
#include "model/model_rules.h"
#include "model/resample.h"

namespace ondavel {

struct tensor_shape {
  int32_t width, height;  // 1..kTensorSideMax
  order_id order;        // channel order, or GRAY; BGRA and RGBA only as UINT8 NHWC
  element_type type;
  tensor_layout layout;
  filter_id filter;
  fit_id fit;
  int32_t pad;  // 0..255, LETTERBOX's R, G and B outside the fitted rectangle
  // FLOAT32: the bit patterns of the elements of R (0..255), G, then B;
  // for GRAY of the grey alone.
  const uint32_t* floats;
};

constexpr uint64_t tensor_bytes(const tensor_shape& t) { return tensor_bytes(t.width, t.height, t.order, t.type); }


// Writes every element of the tensor at dst (tensor_bytes(t) bytes) from the
// crop of the frame turned by rotation, then mirrored. Arguments are
// checked: the crop lies inside the upright frame.
void fill_tensor(const yuv_planes& s, matrix_id matrix, int32_t rotation, bool mirror, rect crop,
                 const tensor_shape& t, uint8_t* dst);

// The same with the given steps (the tests run every kernel's): every set
// of steps gives the same bytes.
void fill_tensor_with(const line_passes& passes, const yuv_planes& s, matrix_id matrix, int32_t rotation,
                      bool mirror, rect crop, const tensor_shape& t, uint8_t* dst);

// The same tensor by the exact per-pixel sum that shrinking past kMaxTaps
// takes, whatever the taps: the bench's yardstick for the separable steps.
void fill_tensor_exact(const yuv_planes& s, matrix_id matrix, int32_t rotation, bool mirror, rect crop,
                       const tensor_shape& t, uint8_t* dst);

}  // namespace ondavel
