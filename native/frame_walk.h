// Walks an NV21 frame row by row, left to right, converting each pixel and
// handing it to a writer chosen at compile time, so the writer inlines.
#pragma once

#include <stdint.h>

#include "nv21_layout.h"
#include "pair_arithmetic.h"
#include "rgb_writers.h"

namespace ondavel {

template <rgb_cb Writer>
void walk_frame(const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height) {
  if (!has_pixels(width, height)) return;
  using pixels = pixels_for<Writer>;
  const coefficients k = coefficients_in_registers();
  rgb_cb_ctx ctx = {dst, width, height, 0, 0, 0};
  const int32_t paired_width = width & ~1;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* luma = frame + luma_offset(width, row, 0);
    // The chroma row, addressed from the luma pointer: one pointer walks both.
    const ptrdiff_t to_chroma = chroma_offset(width, height, row, 0) - luma_offset(width, row, 0);
    const uint8_t* const paired_end = luma + paired_width;
    ctx.row = row;
    for (int32_t col = 0; luma != paired_end; col += 2, luma += 2) {
      const typename pixels::terms c = pixels::terms_of(k, luma[to_chroma + 1], luma[to_chroma]);
      ctx.col = col;
      pixels::template write<Writer>(k, luma[0], c, &ctx);
      ctx.col = col + 1;
      pixels::template write<Writer>(k, luma[1], c, &ctx);
    }
    if (paired_width < width) {  // odd width: the last column's U is the byte past the chroma row
      ctx.col = paired_width;
      pixels::template write<Writer>(k, luma[0], pixels::terms_of(k, luma[to_chroma + 1], luma[to_chroma]), &ctx);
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
