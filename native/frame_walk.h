// Walks an NV21 frame row by row, left to right, converting each pixel and
// handing it to a writer chosen at compile time, so the writer inlines.
#pragma once

#include <stdint.h>

#include "nv21_layout.h"
#include "rgb_writers.h"
#include "yuv_to_rgb.h"

namespace ondavel {

template <rgb_cb Writer>
void walk_frame(const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height) {
  rgb_cb_ctx ctx = {dst, width, height, 0, 0, 0};
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t col = 0; col < width; ++col) {
      const uint8_t* chroma = frame + chroma_offset(width, height, row, col);
      const rgb_triple rgb = yuv_to_rgb(frame[luma_offset(width, row, col)], chroma[1], chroma[0]);
      ctx.row = row;
      ctx.col = col;
      Writer(rgb.r, rgb.g, rgb.b, &ctx);
    }
  }
}

// The writer is chosen once per frame from the output format code.
inline void convert_frame(const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height, int32_t type) {
  if (is_argb(type)) {
    walk_frame<argb_cb>(frame, dst, width, height);
  } else {
    walk_frame<rgb24_cb>(frame, dst, width, height);
  }
}

}  // namespace ondavel
