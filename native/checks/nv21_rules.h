// LumivexDrawer.decodeYUV420SP's rules: which type codes mean which output,
// and how long each array must be for a width x height frame. Sizes are
// computed in 64 bits: width x height may pass 2^31.
//
// NV21: a width x height luma plane, then one chroma row per two pixel rows,
// each width bytes of interleaved pairs, V (Cr) before U (Cb). One pair serves
// a 2 x 2 block of pixels.
#pragma once

#include <stdint.h>

#include "core/byte_order.h"

namespace ondavel {

// Output format codes; any code but 2 means 24-bit.
constexpr int32_t kTypeRgb24 = 1;
constexpr int32_t kTypeArgb = 2;

constexpr bool is_argb(int32_t type) { return type == kTypeArgb; }

// ARGB ints are BGRA bytes on a little-endian CPU; 24-bit pixels are B, G, R.
constexpr order_id output_order(int32_t type) { return is_argb(type) ? kBgra : kBgr; }

// Non-positive sizes convert nothing and need nothing.
constexpr bool has_pixels(int32_t width, int32_t height) { return width > 0 && height > 0; }

// Where pixel (row, col) finds its samples in the frame: its Y, and the V
// and U of its 2 x 2 block.
constexpr uint64_t nv21_y_index(int32_t width, int32_t row, int32_t col) {
  return uint64_t(row) * uint64_t(width) + uint64_t(col);
}
constexpr uint64_t nv21_v_index(int32_t width, int32_t height, int32_t row, int32_t col) {
  return uint64_t(width) * uint64_t(height) + uint64_t(row / 2) * uint64_t(width) + uint64_t(col & ~1);
}
constexpr uint64_t nv21_u_index(int32_t width, int32_t height, int32_t row, int32_t col) {
  return nv21_v_index(width, height, row, col) + 1;
}

// An odd width puts the last column's U one byte past the chroma row.
constexpr uint64_t frame_bytes_needed(int32_t width, int32_t height) {
  return has_pixels(width, height)
             ? uint64_t(width) * uint64_t(height) + uint64_t(width) * ((uint64_t(height) + 1) / 2) + (width & 1)
             : 0;
}

constexpr uint64_t output_bytes(int32_t width, int32_t height, int32_t type) {
  return has_pixels(width, height) ? uint64_t(width) * uint64_t(height) * order_of(output_order(type)).bytes : 0;
}

// 24-bit pixels are packed across int boundaries, so round up to whole ints.
constexpr uint64_t output_ints_needed(int32_t width, int32_t height, int32_t type) {
  return (output_bytes(width, height, type) + 3) / 4;
}

namespace checks {
// The frame ends at the last pixel's U, and every sample lies before it.
constexpr bool ends_at_last_u(int32_t width, int32_t height) {
  return frame_bytes_needed(width, height) == nv21_u_index(width, height, height - 1, width - 1) + 1 &&
         nv21_y_index(width, height - 1, width - 1) < nv21_v_index(width, height, 0, 0);
}
static_assert(ends_at_last_u(1, 1) && ends_at_last_u(2, 2) && ends_at_last_u(640, 480), "");
static_assert(ends_at_last_u(3, 3) && ends_at_last_u(5, 2) && ends_at_last_u(4, 7), "odd sizes");
static_assert(ends_at_last_u(INT32_MAX, INT32_MAX) && ends_at_last_u(INT32_MAX, 1) && ends_at_last_u(1, INT32_MAX),
              "no overflow at INT32_MAX");
static_assert(nv21_u_index(3, 3, 0, 2) == nv21_v_index(3, 3, 2, 0), "odd width: the last U opens the next chroma row");
static_assert(nv21_v_index(4, 2, 1, 3) == nv21_v_index(4, 2, 0, 2), "one pair serves a 2 x 2 block");
static_assert(frame_bytes_needed(1, 1) == 1 + 1 + 1, "smallest frame: its one pair's U sits past the chroma row");
static_assert(frame_bytes_needed(2, 1) == 2 + 2 && frame_bytes_needed(2, 2) == 4 + 2, "one pair a 2 x 2 block");
static_assert(frame_bytes_needed(640, 480) == 460800, "even frame: 1.5 bytes per pixel");
static_assert(frame_bytes_needed(3, 3) == 9 + 6 + 1, "odd sizes: two chroma rows and one U past them");
static_assert(frame_bytes_needed(0, 480) == 0 && frame_bytes_needed(640, -1) == 0, "empty frames");
static_assert(frame_bytes_needed(INT32_MAX, INT32_MAX) == 6917529022272372738ull, "no overflow at INT32_MAX");
static_assert(output_ints_needed(1, 1, kTypeRgb24) == 1 && output_ints_needed(1, 1, kTypeArgb) == 1, "");
static_assert(output_ints_needed(2, 2, kTypeRgb24) == 3 && output_ints_needed(2, 2, kTypeArgb) == 4, "");
static_assert(output_ints_needed(3, 3, kTypeRgb24) == 7, "27 bytes of 24-bit pixels round up to 7 ints");
static_assert(output_ints_needed(2, 2, 0) == 3 && output_ints_needed(2, 2, 7) == 3, "any other code is 24-bit");
static_assert(output_ints_needed(0, 5, kTypeArgb) == 0 && output_ints_needed(5, -2, kTypeRgb24) == 0, "");
static_assert(output_ints_needed(INT32_MAX, INT32_MAX, kTypeArgb) == uint64_t(INT32_MAX) * INT32_MAX,
              "no overflow at INT32_MAX");
}  // namespace checks

}  // namespace ondavel
