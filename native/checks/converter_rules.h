// YuvConverter.convert's rules: which numbers are valid, and how many bytes
// each buffer must hold. Every function takes the call's own integers and
// assumes those it is not about already passed their rules (width and
// height at least 1, strides at least their minimum). Sizes are computed in
// 64 bits: a stride times a height may pass 2^32.
#pragma once

#include <stdint.h>

#include "colour/yuv_to_rgb.h"
#include "core/byte_order.h"

namespace ondavel {

constexpr bool is_matrix(int32_t matrix) { return matrix >= 0 && matrix < kMatrixCount; }

// A frame's colour as Android names it: a standard and a range, numbered as
// MediaFormat's KEY_COLOR_STANDARD (1 BT.709, 2 and 4 BT.601, 6 BT.2020)
// and KEY_COLOR_RANGE (1 full, 2 limited), 0 where unspecified. A data
// space holds them in bits 16..21 (where 3 and 5 are BT.601 too) and 27..29.
constexpr int32_t kRangeFull = 1, kRangeLimited = 2;
constexpr bool is_range(int32_t range) { return range == kRangeFull || range == kRangeLimited; }
constexpr int32_t standard_in_data_space(int32_t data_space) { return int32_t(uint32_t(data_space) >> 16 & 63); }
constexpr int32_t range_in_data_space(int32_t data_space) { return int32_t(uint32_t(data_space) >> 27 & 7); }
// The records' number of a standard (BT.601's 2), or 0 if it is none of
// theirs.
constexpr int32_t record_standard(int32_t standard) {
  for (const colour_matrix* m : kMatrices)
    if (m->standard == standard) return standard;
  return 0;
}
constexpr int32_t data_space_standard(int32_t standard) {
  return record_standard(standard >= 2 && standard <= 5 ? 2 : standard);
}
constexpr int32_t media_format_standard(int32_t standard) { return record_standard(standard == 4 ? 2 : standard); }
// The matrix of a records' standard in a range, or -1.
constexpr int32_t matrix_of_colour(int32_t standard, int32_t range) {
  if (!is_range(range)) return -1;
  for (int32_t m = 0; m < kMatrixCount; ++m)
    if (kMatrices[m]->standard == standard && (kMatrices[m]->black == 0) == (range == kRangeFull)) return m;
  return -1;
}
constexpr bool is_order(int32_t order) { return order >= 0 && order < kOrderCount; }
constexpr bool is_uv_pixel_stride(int32_t stride) { return stride == 1 || stride == 2; }
constexpr bool is_rotation(int32_t rotation) {
  return rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270;
}

// A quarter turn swaps the output's width and height.
constexpr bool turns_across(int32_t rotation) { return rotation == 90 || rotation == 270; }
constexpr int64_t output_width(int32_t width, int32_t height, int32_t rotation) {
  return turns_across(rotation) ? height : width;
}
constexpr int64_t output_height(int32_t width, int32_t height, int32_t rotation) {
  return turns_across(rotation) ? width : height;
}

// Chroma samples across n pixels: an odd last pixel has one of its own.
constexpr int64_t chroma_count(int32_t n) { return (int64_t{n} + 1) / 2; }

// Where pixel (row, col) finds its samples: its Y in y, its U and V at the
// same index of u and v.
constexpr uint64_t y_index(int32_t row, int32_t col, int32_t y_row_stride) {
  return uint64_t(row) * uint64_t(y_row_stride) + uint64_t(col);
}
constexpr uint64_t uv_index(int32_t row, int32_t col, int32_t uv_row_stride, int32_t uv_pixel_stride) {
  return uint64_t(row / 2) * uint64_t(uv_row_stride) + uint64_t(col / 2) * uint64_t(uv_pixel_stride);
}
// Where output pixel (row, col) starts in dst, after the turn.
constexpr uint64_t dst_index(int32_t row, int32_t col, int32_t dst_row_stride, int32_t order) {
  return uint64_t(row) * uint64_t(dst_row_stride) + uint64_t(col) * uint64_t(order_of(order_id(order)).bytes);
}

constexpr int64_t min_y_row_stride(int32_t width) { return width; }
// A chroma row reaches the first byte of its last sample.
constexpr int64_t min_uv_row_stride(int32_t width, int32_t uv_pixel_stride) {
  return (chroma_count(width) - 1) * uv_pixel_stride + 1;
}
constexpr int64_t min_dst_row_stride(int32_t width, int32_t height, int32_t rotation, int32_t order) {
  return output_width(width, height, rotation) * order_of(order_id(order)).bytes;
}

// The last row of each plane need not be padded to its stride.
constexpr uint64_t y_bytes_needed(int32_t width, int32_t height, int32_t y_row_stride) {
  return uint64_t(height - 1) * uint64_t(y_row_stride) + uint64_t(width);
}
// Each of u and v ends at its own last sample: with pixel stride 2 the last
// pair's other byte belongs to the other view.
constexpr uint64_t uv_bytes_needed(int32_t width, int32_t height, int32_t uv_row_stride, int32_t uv_pixel_stride) {
  return uint64_t(chroma_count(height) - 1) * uint64_t(uv_row_stride) +
         uint64_t(chroma_count(width) - 1) * uint64_t(uv_pixel_stride) + 1;
}
constexpr uint64_t dst_bytes_needed(int32_t width, int32_t height, int32_t dst_row_stride, int32_t rotation,
                                    int32_t order) {
  return uint64_t(output_height(width, height, rotation) - 1) * uint64_t(dst_row_stride) +
         uint64_t(min_dst_row_stride(width, height, rotation, order));
}

namespace checks {
// Each buffer ends at the last sample the frame reads or the last pixel it
// writes, and a row at its minimum stride holds its last sample.
constexpr bool ends_at_last_sample(int32_t width, int32_t height, int32_t y_row_stride, int32_t uv_row_stride,
                                   int32_t uv_pixel_stride, int32_t dst_row_stride, int32_t rotation, int32_t order) {
  const int32_t last_row = int32_t(output_height(width, height, rotation) - 1);
  const int32_t last_col = int32_t(output_width(width, height, rotation) - 1);
  return y_bytes_needed(width, height, y_row_stride) == y_index(height - 1, width - 1, y_row_stride) + 1 &&
         uv_bytes_needed(width, height, uv_row_stride, uv_pixel_stride) ==
             uv_index(height - 1, width - 1, uv_row_stride, uv_pixel_stride) + 1 &&
         dst_bytes_needed(width, height, dst_row_stride, rotation, order) ==
             dst_index(last_row, last_col, dst_row_stride, order) + order_of(order_id(order)).bytes &&
         uv_index(0, width - 1, 0, uv_pixel_stride) + 1 == uint64_t(min_uv_row_stride(width, uv_pixel_stride)) &&
         dst_index(0, last_col, 0, order) + order_of(order_id(order)).bytes ==
             uint64_t(min_dst_row_stride(width, height, rotation, order));
}
static_assert(ends_at_last_sample(1, 1, 1, 1, 1, 4, 0, kBgra) && ends_at_last_sample(1, 1, 1, 1, 2, 3, 90, kBgr),
              "the smallest frame");
static_assert(ends_at_last_sample(6, 5, 8, 8, 2, 24, 0, kBgra) && ends_at_last_sample(6, 5, 8, 8, 2, 24, 90, kRgba),
              "padded rows, turned or not");
static_assert(ends_at_last_sample(5, 3, 5, 3, 1, 15, 180, kRgb) && ends_at_last_sample(5, 3, 7, 5, 2, 9, 270, kBgr),
              "odd sizes");
static_assert(ends_at_last_sample(1, INT32_MAX, INT32_MAX, INT32_MAX, 2, INT32_MAX, 0, kBgra) &&
                  ends_at_last_sample(INT32_MAX, 1, INT32_MAX, INT32_MAX, 2, INT32_MAX, 90, kRgb),
              "no overflow at INT32_MAX");
// The smallest frame: one pixel, one sample of each plane.
static_assert(min_y_row_stride(1) == 1 && y_bytes_needed(1, 1, 1) == 1, "");
static_assert(min_uv_row_stride(1, 1) == 1 && min_uv_row_stride(1, 2) == 1, "one sample, whatever the stride");
static_assert(uv_bytes_needed(1, 1, 1, 1) == 1 && uv_bytes_needed(1, 1, 1, 2) == 1, "");
static_assert(dst_bytes_needed(1, 1, 4, 0, kBgra) == 4 && dst_bytes_needed(1, 1, 3, 270, kRgb) == 3, "");
// 6 x 5, padded rows: the last row of each plane is not padded.
static_assert(y_bytes_needed(6, 5, 8) == 4 * 8 + 6, "");
static_assert(uv_bytes_needed(6, 5, 8, 2) == 2 * 8 + 5 && uv_bytes_needed(6, 5, 8, 1) == 2 * 8 + 3, "");
static_assert(dst_bytes_needed(6, 5, 24, 0, kBgra) == 4 * 24 + 24, "");
static_assert(dst_bytes_needed(6, 5, 24, 180, kBgra) == 4 * 24 + 24, "a half turn keeps the shape");
static_assert(dst_bytes_needed(6, 5, 24, 90, kBgra) == 5 * 24 + 20, "a quarter turn: 6 rows of 5 pixels");
static_assert(min_dst_row_stride(6, 5, 270, kBgr) == 15 && min_dst_row_stride(6, 5, 0, kRgba) == 24, "");
// Odd sizes: the last column and row take a chroma sample of their own.
static_assert(min_uv_row_stride(5, 2) == 5 && min_uv_row_stride(5, 1) == 3 && min_uv_row_stride(4, 2) == 3, "");
static_assert(uv_bytes_needed(5, 3, 5, 2) == 5 + 5 && uv_bytes_needed(5, 3, 3, 1) == 3 + 3, "");
// Pixel stride 2: a view ends at its last pair's first byte.
static_assert(uv_bytes_needed(6, 2, 6, 2) == 5, "the last pair's second byte belongs to the other view");
// No overflow at INT32_MAX.
constexpr uint64_t kMax = INT32_MAX;
static_assert(y_bytes_needed(INT32_MAX, INT32_MAX, INT32_MAX) == kMax * kMax, "");
static_assert(uv_bytes_needed(INT32_MAX, INT32_MAX, INT32_MAX, 2) == (kMax / 2) * kMax + (kMax / 2) * 2 + 1, "");
static_assert(min_uv_row_stride(INT32_MAX, 2) == INT32_MAX, "the widest frame's semi-planar rows fit an int");
static_assert(min_dst_row_stride(INT32_MAX, 1, 0, kBgra) == 4 * int64_t{INT32_MAX}, "past any int: always refused");
static_assert(dst_bytes_needed(INT32_MAX, INT32_MAX, INT32_MAX, 90, kBgra) == (kMax - 1) * kMax + 4 * kMax, "");
static_assert(!is_matrix(-1) && is_matrix(kMatrixCount - 1) && !is_matrix(kMatrixCount), "");
// DataSpace.DATASPACE_JFIF: BT.601 (625 lines), full range.
static_assert(data_space_standard(standard_in_data_space(146931712)) == 2 && range_in_data_space(146931712) == kRangeFull,
              "JFIF");
// Every standard and range a record names has its matrix, and only those.
constexpr bool colours_have_matrices() {
  for (int32_t s = 0; s < 64; ++s)
    for (int32_t r = 0; r < 8; ++r)
      if ((matrix_of_colour(data_space_standard(s), r) >= 0) != (data_space_standard(s) != 0 && is_range(r)))
        return false;
  return matrix_of_colour(2, kRangeLimited) == kBt601Video && matrix_of_colour(6, kRangeFull) == kBt2020Full &&
         media_format_standard(3) == 0 && media_format_standard(4) == 2 && data_space_standard(7) == 0;
}
static_assert(colours_have_matrices(), "");
static_assert(!is_order(-1) && is_order(kOrderCount - 1) && !is_order(kOrderCount), "");
static_assert(is_rotation(270) && !is_rotation(45) && !is_rotation(-90) && !is_rotation(360), "");
}  // namespace checks

}  // namespace ondavel
