// The scalar walk over part of a row pair: each pixel converted and handed to
// a writer chosen at compile time, so the writer inlines. Armeabi converts
// whole frames this way; elsewhere it finishes the columns a vector kernel
// leaves.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "fixed_multiply.h"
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

// The 2 x 2 walk below needs every register of 32-bit ARM. A value passed
// through opaque() is new to the compiler each time, so it keeps no derived
// copy in a register of its own (4 * width beside width, say).
template <typename T>
__attribute__((always_inline)) inline void opaque(T& value) {
  __asm__ volatile("" : "+r"(value));
}

// The byte at p, then p += step: on ARM one post-indexed load, which the
// compiler does not find by itself here.
template <int32_t step>
__attribute__((always_inline)) inline int32_t load_then_advance(const uint8_t*& p) {
#if defined(__arm__)
  int32_t value;
  __asm__("ldrb %0, [%1], %3" : "=r"(value), "+r"(p) : "m"(*p), "I"(step));
  return value;
#else
  const int32_t value = *p;
  p += step;
  return value;
#endif
}

// Columns first_col .. width - 1 of rows row0 and row0 + 1 in 2 x 2 blocks:
// one V, U pair and its three chroma terms serve four pixels. Pointers walk
// the upper luma row, the chroma row and the upper destination row; the
// lower rows are reached by an offset of width, so they cost no register.
template <rgb_cb Writer>
__attribute__((always_inline)) inline void scalar_blocks(const uint8_t* frame, uint8_t* dst, int32_t width,
                                                         int32_t height, int32_t row0, int32_t first_col) {
  using pixels = pixels_for<Writer>;
  constexpr int32_t kBytes = Writer == &argb_cb ? 4 : 3;
  coefficients k = coefficients_in_registers();
  // Columns 0 and 1 of row 0 are the block's upper pixels.
  rgb_cb_ctx upper = {dst + kBytes * luma_offset(width, row0, first_col), width, height, 0, 0, 0};
  const uint8_t* luma = frame + luma_offset(width, row0, first_col);
  const uint8_t* chroma = frame + chroma_offset(width, height, row0, first_col);
  const int32_t paired_width = width & ~1;
  int32_t row_step = width;
  for (int32_t blocks = (paired_width - first_col) / 2; blocks > 0;) {
    const int32_t steps = blocks < kMaxCountdown ? blocks : kMaxCountdown;
    blocks -= steps;
    start_countdown(k, steps);
    do {
      opaque(row_step);
      const int32_t u = chroma[1];
      const typename pixels::terms c = pixels::terms_of(k, u, load_then_advance<2>(chroma));
      rgb_cb_ctx lower = upper;
      // A four-byte pixel's store scales a row index for free; three-byte
      // pixels need a pointer of their own.
      if (kBytes == 4) {
        lower.width = row_step;
        lower.row = 1;
      } else {
        lower.dst += ptrdiff_t{kBytes} * row_step;
      }
#pragma GCC unroll 2
      for (int32_t col = 0; col < 2; ++col) {
        // The lower pixel first: the upper one's load moves the pointer on.
        lower.col = col;
        pixels::template write<Writer>(k, luma[row_step], c, &lower);
        upper.col = col;
        pixels::template write<Writer>(k, load_then_advance<1>(luma), c, &upper);
      }
      upper.dst += 2 * kBytes;
    } while (count_down(k));
  }
  if (paired_width < width) {  // odd width: the last column's U is the byte past the chroma row
    const typename pixels::terms c = pixels::terms_of(k, chroma[1], chroma[0]);
    upper.col = 0;
    pixels::template write<Writer>(k, luma[0], c, &upper);
    upper.row = 1;
    pixels::template write<Writer>(k, luma[width], c, &upper);
  }
}

// Columns first_col .. width - 1 of rows row0 and row1 = row0 + 1, which
// share a chroma row; row1 == row0 on the last row of an odd height. The
// split form is there to be vectorised, which goes row by row; the
// range-tested form shares each chroma pair between a 2 x 2 block.
template <rgb_cb Writer>
inline void scalar_rows(const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height, int32_t row0,
                        int32_t row1, int32_t first_col) {
  if constexpr (std::is_same_v<pixels_for<Writer>, range_tested_pixels>) {
    if (row1 != row0) {
      scalar_blocks<Writer>(frame, dst, width, height, row0, first_col);
      return;
    }
  }
  scalar_row<Writer>(frame, dst, width, height, row0, first_col);
  if (row1 != row0) scalar_row<Writer>(frame, dst, width, height, row1, first_col);
}

}  // namespace ondavel
