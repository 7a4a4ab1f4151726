// YuvConverter.convert's checks, as both glues make them, in this order:
// the numbers (checks/converter_rules.h), then each buffer's size, then overlap.
// ModelInput's fill checks its frame by the same functions.
#pragma once

#include <stdint.h>

#include "checks/call_checks.h"
#include "checks/converter_rules.h"
#include "checks/text_buffer.h"
#include "colour/yuv_to_rgb.h"
#include "core/byte_order.h"

namespace ondavel {

// "BT601_VIDEO (0), BT601_FULL (1) or BT709_VIDEO (2)", from the lists.
inline constexpr auto kMatrixChoices = named_choices<kMatrices>();
inline constexpr auto kOrderChoices = named_choices<kOrders>();

// The frame's sizes and strides and its matrix.
[[gnu::noinline]] inline bool frame_numbers_fit(fault* f, int32_t y_row_stride, int32_t uv_row_stride, int32_t uv_pixel_stride,
                              int32_t width, int32_t height, int32_t matrix) {
  if (width < 1) return fail_bad_value(f, "width", width, "at least 1");
  if (height < 1) return fail_bad_value(f, "height", height, "at least 1");
  const int64_t y_row_min = min_y_row_stride(width);
  if (y_row_stride < y_row_min) return fail_bad_value(f, kYRowStride, y_row_stride, "at least width, ", y_row_min);
  if (!is_uv_pixel_stride(uv_pixel_stride)) return fail_bad_value(f, kUvPixelStride, uv_pixel_stride, "1 or 2");
  const int64_t uv_row_min = min_uv_row_stride(width, uv_pixel_stride);
  if (uv_row_stride < uv_row_min) return fail_bad_value(f, kUvRowStride, uv_row_stride, "at least ", uv_row_min);
  if (!is_matrix(matrix)) return fail_bad_value(f, "matrix", matrix, kMatrixChoices.text);
  return true;
}

// "dataSpace 0 has standard 0 (unspecified); it must be ...": a part of a
// colour description, or (part null) the whole, "colorRange is 3; ...".
[[gnu::cold, gnu::noinline]] inline bool fail_colour(fault* f, const char* name, int32_t value, const char* part,
                                                     int32_t part_value, const char* rule) {
  f->kind = kBadValue;
  f->message = empty_text();
  append_text(&f->message, name);
  append_text(&f->message, part == nullptr ? " is " : " ");
  append_signed(&f->message, value);
  if (part != nullptr) {
    append_text(&f->message, " has ");
    append_text(&f->message, part);
    append_text(&f->message, " ");
    append_signed(&f->message, part_value);
  }
  if (part_value == 0) append_text(&f->message, " (unspecified)");
  append_text(&f->message, "; it must be ");
  append_text(&f->message, rule);
  return false;
}
inline constexpr const char* kRangeRule = "1 (full) or 2 (limited)";

// YuvConverter.matrixOf(dataSpace): its standard, then its range.
[[gnu::noinline]] inline bool data_space_fits(fault* f, int32_t data_space) {
  const int32_t standard = standard_in_data_space(data_space), range = range_in_data_space(data_space);
  if (data_space_standard(standard) == 0)
    return fail_colour(f, kDataSpace, data_space, "standard", standard, "1 (BT.709), 2 to 5 (BT.601) or 6 (BT.2020)");
  if (!is_range(range)) return fail_colour(f, kDataSpace, data_space, "range", range, kRangeRule);
  return true;
}

// YuvConverter.matrixOf(colorStandard, colorRange).
[[gnu::noinline]] inline bool color_fits(fault* f, int32_t color_standard, int32_t color_range) {
  if (media_format_standard(color_standard) == 0)
    return fail_colour(f, kColorStandard, color_standard, nullptr, color_standard,
                       "1 (BT.709), 2 (BT.601 PAL), 4 (BT.601 NTSC) or 6 (BT.2020)");
  if (!is_range(color_range)) return fail_colour(f, kColorRange, color_range, nullptr, color_range, kRangeRule);
  return true;
}

inline bool rotation_fits(fault* f, int32_t rotation) {
  return is_rotation(rotation) || fail_bad_value(f, "rotation", rotation, "0, 90, 180 or 270");
}

inline bool convert_numbers_fit(fault* f, int32_t y_row_stride, int32_t uv_row_stride, int32_t uv_pixel_stride,
                                int32_t width, int32_t height, int32_t matrix, int32_t dst_row_stride, int32_t order,
                                int32_t rotation) {
  if (!frame_numbers_fit(f, y_row_stride, uv_row_stride, uv_pixel_stride, width, height, matrix)) return false;
  if (!is_order(order)) return fail_bad_value(f, "layout", order, kOrderChoices.text);
  if (!rotation_fits(f, rotation)) return false;
  const int64_t dst_row_min = min_dst_row_stride(width, height, rotation, order);
  if (dst_row_stride < dst_row_min) return fail_bad_value(f, kDstRowStride, dst_row_stride, "at least ", dst_row_min);
  return true;
}

// The planes' buffers once their numbers fit: each holds the bytes the
// frame reads (their needed set here).
inline bool planes_hold_frame(fault* f, call_buffer* y, call_buffer* u, call_buffer* v, int32_t y_row_stride,
                              int32_t uv_row_stride, int32_t uv_pixel_stride, int32_t width, int32_t height) {
  y->needed = y_bytes_needed(width, height, y_row_stride);
  u->needed = v->needed = uv_bytes_needed(width, height, uv_row_stride, uv_pixel_stride);
  return holds_needed(f, *y, width, height) && holds_needed(f, *u, width, height) && holds_needed(f, *v, width, height);
}

// A convert call once its buffers are open: the numbers, each buffer's
// size, then overlap. u and v may share bytes (every semi-planar frame
// does); dst may share none with a source.
[[gnu::noinline]] inline bool convert_fits(fault* f, call_buffer* y, call_buffer* u, call_buffer* v, call_buffer* dst,
                         int32_t y_row_stride, int32_t uv_row_stride, int32_t uv_pixel_stride, int32_t width,
                         int32_t height, int32_t matrix, int32_t dst_row_stride, int32_t order, int32_t rotation) {
  if (!convert_numbers_fit(f, y_row_stride, uv_row_stride, uv_pixel_stride, width, height, matrix, dst_row_stride,
                           order, rotation) ||
      !planes_hold_frame(f, y, u, v, y_row_stride, uv_row_stride, uv_pixel_stride, width, height))
    return false;
  dst->needed = dst_bytes_needed(width, height, dst_row_stride, rotation, order);
  if (!holds_needed(f, *dst, width, height)) return false;
  const call_buffer* const sources[] = {y, u, v};
  return overlaps_none(f, *dst, sources, 3);
}

}  // namespace ondavel
