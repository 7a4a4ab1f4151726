// Where an NV21 frame keeps its samples, and how big the arrays of a call
// must be.
//
// NV21: a width x height luma plane, then one chroma row per two pixel rows,
// each width bytes of interleaved pairs, V (Cr) before U (Cb). One pair serves
// a 2 x 2 block of pixels.
#pragma once

#include <stdint.h>

#include "frame_walk.h"

namespace ondavel {

// Output format codes; any code but 2 means 24-bit.
constexpr int32_t kTypeRgb24 = 1;
constexpr int32_t kTypeArgb = 2;

constexpr bool is_argb(int32_t type) { return type == kTypeArgb; }

// Sizes are computed in 64 bits: width x height may pass 2^31. Non-positive
// sizes convert nothing and need nothing.
constexpr bool has_pixels(int32_t width, int32_t height) { return width > 0 && height > 0; }

// An odd width puts the last column's U one byte past the chroma row.
constexpr uint64_t frame_bytes_needed(int32_t width, int32_t height) {
  return has_pixels(width, height)
             ? uint64_t(width) * uint64_t(height) + uint64_t(width) * ((uint64_t(height) + 1) / 2) + (width & 1)
             : 0;
}

constexpr uint64_t output_bytes(int32_t width, int32_t height, int32_t type) {
  return has_pixels(width, height) ? uint64_t(width) * uint64_t(height) * (is_argb(type) ? 4 : 3) : 0;
}

// 24-bit pixels are packed across int boundaries, so round up to whole ints.
constexpr uint64_t output_ints_needed(int32_t width, int32_t height, int32_t type) {
  return (output_bytes(width, height, type) + 3) / 4;
}

// The NV21 frame as planes: chroma rows of width bytes, V first. With an
// odd width the chroma rows are odd too, so the last column's U is the first
// byte of the next chroma row.
inline yuv_planes nv21_planes(const uint8_t* frame, int32_t width, int32_t height) {
  const uint8_t* chroma = frame + int64_t{width} * height;
  return {frame, chroma + 1, chroma, width, width, 2, width, height};
}

// LumivexDrawer's conversion of a checked, non-empty frame: BT.601 video, row
// by row into packed pixels.
inline void convert_frame_with(const kernel& k, const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height,
                               int32_t type) {
  if (!has_pixels(width, height)) return;
  const layout_id layout = is_argb(type) ? kBgra : kBgr;
  const rgb_target target = {dst, ptrdiff_t{width} * order_of(layout).bytes, 0, false};
  convert_with(k, nv21_planes(frame, width, height), {kBt601Video, layout}, target);
}

inline void convert_frame(const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height, int32_t type) {
  convert_frame_with(chosen_kernel(), frame, dst, width, height, type);
}

namespace checks {
static_assert(frame_bytes_needed(640, 480) == 460800, "even frame: 1.5 bytes per pixel");
static_assert(frame_bytes_needed(3, 3) == 9 + 6 + 1, "odd sizes: two chroma rows and one U past them");
static_assert(frame_bytes_needed(0, 480) == 0 && frame_bytes_needed(640, -1) == 0, "empty frames");
static_assert(output_ints_needed(2, 2, kTypeRgb24) == 3 && output_ints_needed(2, 2, kTypeArgb) == 4, "");
static_assert(frame_bytes_needed(INT32_MAX, INT32_MAX) > uint64_t(INT32_MAX) * INT32_MAX, "no overflow");
}  // namespace checks

}  // namespace ondavel
