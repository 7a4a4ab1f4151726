// LumivexDrawer's NV21 frame through the frame walk: its planes, and its
// conversion into packed pixels.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "checks/converter_rules.h"
#include "checks/nv21_rules.h"
#include "convert/frame_walk.h"

namespace ondavel {

// Chroma rows of width bytes, V first. With an odd width the chroma rows are
// odd too, so the last column's U is the first byte of the next chroma row.
inline yuv_planes nv21_planes(const uint8_t* frame, int32_t width, int32_t height) {
  const uint8_t* v = frame + nv21_v_index(width, height, 0, 0);
  return {frame, v + 1, v, width, width, 2, width, height};
}

namespace checks {
// The walk reads the planes above by YuvConverter's index rules: chroma
// rows of width bytes, pixel stride 2, V from the first chroma byte and U
// from the next.
constexpr bool planes_match(int32_t width, int32_t height, int32_t row, int32_t col) {
  return nv21_y_index(width, row, col) == y_index(row, col, width) &&
         nv21_v_index(width, height, row, col) == nv21_v_index(width, height, 0, 0) + uv_index(row, col, width, 2) &&
         nv21_u_index(width, height, row, col) == nv21_v_index(width, height, 0, 0) + 1 + uv_index(row, col, width, 2);
}
static_assert(planes_match(1, 1, 0, 0) && planes_match(3, 3, 2, 2) && planes_match(5, 4, 3, 1), "odd sizes");
static_assert(planes_match(640, 480, 479, 639) && planes_match(INT32_MAX, INT32_MAX, INT32_MAX - 1, INT32_MAX - 1),
              "");
}  // namespace checks

// A checked frame in BT.601 video, row after row without gaps.
inline void convert_frame_with(const kernel& k, const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height,
                               int32_t type) {
  if (!has_pixels(width, height)) return;
  const order_id order = output_order(type);
  const rgb_target target = {dst, ptrdiff_t{width} * order_of(order).bytes, 0, false};
  convert_with(k, nv21_planes(frame, width, height), {kBt601Video, order}, target);
}

inline void convert_frame(const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height, int32_t type) {
  convert_frame_with(chosen_kernel(), frame, dst, width, height, type);
}

}  // namespace ondavel
