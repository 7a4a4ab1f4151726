// The scalar walk over part of a row pair: each pixel converted and handed to
// a writer chosen at compile time, so the writer inlines. Armeabi converts
// whole frames this way; elsewhere it finishes the columns a vector kernel
// leaves.
#pragma once

#include <stdint.h>

#include "nv21_layout.h"
#include "pair_arithmetic.h"
#include "rgb_writers.h"

namespace ondavel {

// Columns first_col .. width - 1 of one pixel row, left to right; first_col
// is even.
template <rgb_cb Writer>
__attribute__((always_inline)) inline void scalar_row(const uint8_t* frame, uint8_t* dst, int32_t width,
                                                      int32_t height, int32_t row, int32_t first_col) {
  using pixels = pixels_for<Writer>;
  const coefficients k = coefficients_in_registers();
  rgb_cb_ctx ctx = {dst, width, height, 0, row, 0};
  const uint8_t* luma = frame + luma_offset(width, row, first_col);
  // The chroma row, addressed from the luma pointer: one pointer walks both.
  const ptrdiff_t to_chroma = chroma_offset(width, height, row, 0) - luma_offset(width, row, 0);
  const int32_t paired_width = width & ~1;
  const uint8_t* const paired_end = luma + (paired_width - first_col);
  for (int32_t col = first_col; luma != paired_end; col += 2, luma += 2) {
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

// Columns first_col .. width - 1 of rows row0 and row1 = row0 + 1, which
// share a chroma row; row1 == row0 on the last row of an odd height.
template <rgb_cb Writer>
inline void scalar_rows(const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height, int32_t row0,
                        int32_t row1, int32_t first_col) {
  scalar_row<Writer>(frame, dst, width, height, row0, first_col);
  if (row1 != row0) scalar_row<Writer>(frame, dst, width, height, row1, first_col);
}

}  // namespace ondavel
