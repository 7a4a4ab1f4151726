// ModelInput's checks, as both glues make them: the tensor's settings
// (model/model_rules.h), the crop, the tensor's size; the frame's are
// checks/converter_checks.h's. The builder's own checks, which the Java class makes
// in Java, are here for the C glue's setup, with the builder's messages.
#pragma once

#include <stdint.h>

#include "checks/call_checks.h"
#include "checks/converter_checks.h"
#include "checks/text_buffer.h"
#include "core/byte_order.h"
#include "model/model_fit.h"
#include "model/model_rules.h"
#include "model/resample.h"
#include "model/tensor_fill.h"

namespace ondavel {

// ModelInput's constants' names, in the order of their values.
inline constexpr const char* kElementTypeNames[] = {"UINT8", "INT8", "FLOAT32"};
inline constexpr const char* kTensorLayoutNames[] = {"NHWC", "NCHW"};
inline constexpr const char* kFilterNames[] = {"NEAREST", "BILINEAR", "AREA"};
inline constexpr const char* kFitNames[] = {"STRETCH", "CENTER_CROP", "LETTERBOX"};
static_assert(sizeof kElementTypeNames / sizeof *kElementTypeNames == kElementTypeCount, "one name per type");
static_assert(sizeof kTensorLayoutNames / sizeof *kTensorLayoutNames == kTensorLayoutCount, "one per layout");
static_assert(sizeof kFilterNames / sizeof *kFilterNames == kFilterCount, "one name per filter");
static_assert(sizeof kFitNames / sizeof *kFitNames == kFitCount, "one name per fit");

// "BGRA, RGBA, RGB or BGR", as the builder lists each setting's values.
inline constexpr auto kOrderNames = listed_names<kOrders>();
inline constexpr auto kTypeChoices = listed_names<kElementTypeNames>();
inline constexpr auto kTensorLayoutChoices = listed_names<kTensorLayoutNames>();
inline constexpr auto kFilterChoices = listed_names<kFilterNames>();
inline constexpr auto kFitChoices = listed_names<kFitNames>();

// Each setting in its range: "filter is 7; it must be NEAREST, BILINEAR or
// AREA". The builder refuses these first, so only a fill from elsewhere in
// the Java package, or of a C record changed after its setup, sees them.
inline bool tensor_values_fit(fault* f, int32_t width, int32_t height, int32_t order, int32_t type, int32_t layout,
                              int32_t filter, int32_t fit, int32_t pad) {
  if (!is_tensor_side(width)) return fail_bad_value(f, "width", width, "1 to 16384");
  if (!is_tensor_side(height)) return fail_bad_value(f, "height", height, "1 to 16384");
  if (!is_order(order)) return fail_bad_value(f, "order", order, kOrderNames.text);
  if (!is_element_type(type)) return fail_bad_value(f, "type", type, kTypeChoices.text);
  if (!is_tensor_layout(layout)) return fail_bad_value(f, "layout", layout, kTensorLayoutChoices.text);
  if (!is_filter(filter)) return fail_bad_value(f, "filter", filter, kFilterChoices.text);
  if (!is_fit(fit)) return fail_bad_value(f, "fit", fit, kFitChoices.text);
  if (!is_pad(pad)) return fail_bad_value(f, "pad", pad, "0 to 255");
  return true;
}

// A fill's settings: in range, and an order with alpha only as UINT8 NHWC.
[[gnu::noinline]] inline bool shape_fits(fault* f, int32_t width, int32_t height, int32_t order, int32_t type, int32_t layout,
                       int32_t filter, int32_t fit, int32_t pad) {
  if (!tensor_values_fit(f, width, height, order, type, layout, filter, fit, pad)) return false;
  return order_takes(order, type, layout) ||
         fail_about(f, kBadValue, "order ", order_of(order_id(order)).name, " takes UINT8 and NHWC only");
}

// Java's Float.toString of the values normalize refuses: NaN, the
// infinities and the zeros.
inline void append_refused_float(text_buffer* msg, float value) {
  const uint32_t bits = __builtin_bit_cast(uint32_t, value);
  const bool negative = (bits >> 31) != 0;
  if (value != value) return append_text(msg, "NaN");
  if (negative) append_text(msg, "-");
  append_text(msg, value == 0 ? "0.0" : "Infinity");
}

// "std[1] is 0.0; it must be finite and not 0"
[[gnu::cold, gnu::noinline]] inline bool fail_normalize(fault* f, const char* name, int32_t channel, float value, const char* rule) {
  f->kind = kBadValue;
  f->message = empty_text();
  append_text(&f->message, name);
  append_text(&f->message, "[");
  append_decimal(&f->message, uint64_t(channel));
  append_text(&f->message, "] is ");
  append_refused_float(&f->message, value);
  append_text(&f->message, "; it must be ");
  append_text(&f->message, rule);
  return false;
}

constexpr bool is_finite(float x) { return x == x && x - x == 0; }

// ModelInput.Builder's checks, in the order of its methods: the settings,
// normalize's means and deviations, then build's combinations and size.
[[gnu::noinline]] inline bool builder_settings_fit(fault* f, int32_t width, int32_t height, int32_t order, int32_t type, int32_t layout,
                                 int32_t filter, int32_t fit, int32_t pad, bool normalize, const float* mean,
                                 const float* std_dev) {
  if (!tensor_values_fit(f, width, height, order, type, layout, filter, fit, pad)) return false;
  const int32_t channels = colour_channels(order);  // GRAY reads mean[0] and std[0] alone
  for (int32_t c = 0; normalize && c < channels; ++c) {
    if (!is_finite(mean[c])) return fail_normalize(f, "mean", c, mean[c], "finite");
    if (!is_finite(std_dev[c]) || std_dev[c] == 0) return fail_normalize(f, "std", c, std_dev[c], "finite and not 0");
  }
  const char* const order_name = order_of(order_id(order)).name;
  const bool alpha = order_of(order_id(order)).alpha >= 0;
  if (alpha && type != kUint8) {
    fail_about(f, kBadValue, "order ", order_name, " takes type UINT8 only, not ");
    append_text(&f->message, kElementTypeNames[type]);
    return false;
  }
  if (alpha && layout != kNhwc)
    return fail_about(f, kBadValue, "order ", order_name, " takes layout NHWC only, not NCHW");
  if (normalize && type != kFloat32)
    return fail_about(f, kBadValue, "normalize takes type FLOAT32 only, not ", kElementTypeNames[type]);
  const uint64_t bytes = tensor_bytes(width, height, order, type);
  if (bytes <= kTensorBytesMax) {
    // "normalize's mean[1] and std[1] make element (255 - mean[1]) / std[1]
    // infinite as a float; every element must be finite": the element
    // farther from the mean is the larger.
    for (int32_t c = 0; normalize && c < channels; ++c) {
      const int32_t far = mean[c] < 127.5f ? 255 : 0;
      if (is_finite(float((far - double(mean[c])) / double(std_dev[c])))) continue;
      f->kind = kBadValue;
      f->message = empty_text();
      append_text(&f->message, "normalize's mean[");
      append_decimal(&f->message, uint64_t(c));
      append_text(&f->message, "] and std[");
      append_decimal(&f->message, uint64_t(c));
      append_text(&f->message, far == 255 ? "] make element (255 - mean[" : "] make element (0 - mean[");
      append_decimal(&f->message, uint64_t(c));
      append_text(&f->message, "]) / std[");
      append_decimal(&f->message, uint64_t(c));
      append_text(&f->message, "] infinite as a float; every element must be finite");
      return false;
    }
    return true;
  }
  // "a 16384x16384x3 FLOAT32 tensor takes 3221225472 bytes; one ByteBuffer holds at most 2147483647"
  // (C: "byte_count may be at most")
  f->kind = kBadValue;
  f->message = empty_text();
  append_text(&f->message, "a ");
  append_decimal(&f->message, uint64_t(width));
  append_text(&f->message, "x");
  append_decimal(&f->message, uint64_t(height));
  append_text(&f->message, "x");
  append_decimal(&f->message, uint64_t(order_of(order_id(order)).bytes));
  append_text(&f->message, " ");
  append_text(&f->message, kElementTypeNames[type]);
  append_text(&f->message, " tensor takes ");
  append_decimal(&f->message, bytes);
  append_text(&f->message, " bytes; ");
  append_text(&f->message, kTensorLimit);
  append_text(&f->message, " at most ");
  append_decimal(&f->message, kTensorBytesMax);
  return false;
}

// "crop 0,0 1100x1080 is not inside the 1080x1920 upright frame"
[[gnu::noinline]] inline bool crop_fits(fault* f, int32_t x, int32_t y, int32_t width, int32_t height, int64_t upright_w,
                      int64_t upright_h) {
  if (width < 1) return fail_bad_value(f, kCropWidth, width, "at least 1");
  if (height < 1) return fail_bad_value(f, kCropHeight, height, "at least 1");
  if (crop_inside(x, y, width, height, upright_w, upright_h)) return true;
  f->kind = kBadValue;
  f->message = empty_text();
  append_text(&f->message, "crop ");
  append_signed(&f->message, x);
  append_text(&f->message, ",");
  append_signed(&f->message, y);
  append_text(&f->message, " ");
  append_decimal(&f->message, uint64_t(width));
  append_text(&f->message, "x");
  append_decimal(&f->message, uint64_t(height));
  append_text(&f->message, " is not inside the ");
  append_decimal(&f->message, uint64_t(upright_w));
  append_text(&f->message, "x");
  append_decimal(&f->message, uint64_t(upright_h));
  append_text(&f->message, " upright frame");
  return false;
}

// ModelInput.placement's sizes, then the crop.
inline bool placement_fits(fault* f, int32_t upright_width, int32_t upright_height, rect crop) {
  if (upright_width < 1) return fail_bad_value(f, kUprightWidth, upright_width, "at least 1");
  if (upright_height < 1) return fail_bad_value(f, kUprightHeight, upright_height, "at least 1");
  return crop_fits(f, crop.x, crop.y, crop.width, crop.height, upright_width, upright_height);
}

// dst's needed is the tensor's bytes; a FloatBuffer's capacity counts
// floats: "dst holds 602108 bytes; a 224x224x3 FLOAT32 tensor needs 602112"
inline bool tensor_fits(fault* f, const call_buffer& b, bool counts_floats, const tensor_shape& t) {
  const uint64_t unit = counts_floats ? 4 : 1;
  if (b.capacity * unit >= b.needed) return true;
  f->kind = kTooSmall;
  f->message = empty_text();
  append_text(&f->message, "dst holds ");
  append_decimal(&f->message, b.capacity);
  append_text(&f->message, counts_floats ? " floats; a " : " bytes; a ");
  append_decimal(&f->message, uint64_t(t.width));
  append_text(&f->message, "x");
  append_decimal(&f->message, uint64_t(t.height));
  append_text(&f->message, "x");
  append_decimal(&f->message, uint64_t(order_of(t.order).bytes));
  append_text(&f->message, " ");
  append_text(&f->message, kElementTypeNames[t.type]);
  append_text(&f->message, " tensor needs ");
  append_decimal(&f->message, counts_floats ? b.needed / 4 : b.needed);
  return false;
}

// A fill once its settings fit and its buffers are open, in this order:
// the frame's numbers, the crop, the planes' sizes, the tensor's, then
// overlap.
[[gnu::noinline]] inline bool fill_fits(fault* f, call_buffer* y, call_buffer* u, call_buffer* v, call_buffer* dst, bool counts_floats,
                      int32_t y_row_stride, int32_t uv_row_stride, int32_t uv_pixel_stride, int32_t width,
                      int32_t height, int32_t matrix, int32_t rotation, rect crop, const tensor_shape& t) {
  if (!frame_numbers_fit(f, y_row_stride, uv_row_stride, uv_pixel_stride, width, height, matrix) ||
      !rotation_fits(f, rotation) ||
      !crop_fits(f, crop.x, crop.y, crop.width, crop.height, output_width(width, height, rotation),
                 output_height(width, height, rotation)) ||
      !planes_hold_frame(f, y, u, v, y_row_stride, uv_row_stride, uv_pixel_stride, width, height))
    return false;
  dst->needed = tensor_bytes(t);
  const call_buffer* const sources[] = {y, u, v};
  return tensor_fits(f, *dst, counts_floats, t) && overlaps_none(f, *dst, sources, 3);
}

}  // namespace ondavel
