// LumivexDrawer's NV21 frame through the frame walk: its planes, and its
// conversion into packed pixels.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "frame_walk.h"
#include "nv21_rules.h"

namespace ondavel {

// Chroma rows of width bytes, V first. With an odd width the chroma rows are
// odd too, so the last column's U is the first byte of the next chroma row.
inline yuv_planes nv21_planes(const uint8_t* frame, int32_t width, int32_t height) {
  const uint8_t* chroma = frame + int64_t{width} * height;
  return {frame, chroma + 1, chroma, width, width, 2, width, height};
}

// A checked frame in BT.601 video, row after row without gaps.
inline void convert_frame_with(const kernel& k, const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height,
                               int32_t type) {
  if (!has_pixels(width, height)) return;
  const layout_id layout = output_layout(type);
  const rgb_target target = {dst, ptrdiff_t{width} * order_of(layout).bytes, 0, false};
  convert_with(k, nv21_planes(frame, width, height), {kBt601Video, layout}, target);
}

inline void convert_frame(const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height, int32_t type) {
  convert_frame_with(chosen_kernel(), frame, dst, width, height, type);
}

}  // namespace ondavel
