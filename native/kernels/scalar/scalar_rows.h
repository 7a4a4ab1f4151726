// The scalar walk over part of a row pair: each pixel converted and handed to
// a writer whose type is chosen at compile time, so the writer inlines. Armeabi converts
// whole frames this way; elsewhere it finishes the columns a vector kernel
// leaves, and converts the frames no kernel serves.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "core/kernel.h"
#include "kernels/scalar/fixed_multiply.h"
#include "kernels/scalar/pair_arithmetic.h"
#include "rgb_writers.h"

namespace ondavel {

// One chroma row, addressed by its first pair: V, U pairs start at V, every
// other order at U. A walk that reads its chroma arrangement at run time
// (Mode kAtRunTime) steps by the planes' pixel stride.
template <int32_t Mode>
struct chroma_row {
  static constexpr bool kAdjacent = Mode == kChromaVu || Mode == kChromaUv;
  static constexpr int32_t kStep = Mode == kChromaPlanar ? 1 : 2;  // bytes from a pair to the next

  const uint8_t* first;
  ptrdiff_t to_second;  // bytes from a pair's first sample to its other one
  int32_t pixel_stride;

  static chroma_row of(const uint8_t* u, const uint8_t* v, int32_t pixel_stride) {
    return Mode == kChromaVu ? chroma_row{v, u - v, 2} : chroma_row{u, v - u, pixel_stride};
  }
  int32_t step() const { return Mode == kAtRunTime ? pixel_stride : kStep; }
  ptrdiff_t second() const { return kAdjacent ? 1 : to_second; }
  int32_t u_at(const uint8_t* pair) const { return Mode == kChromaVu ? pair[1] : pair[0]; }
  int32_t v_at(const uint8_t* pair) const { return Mode == kChromaVu ? pair[0] : pair[second()]; }
};

// Columns first_col .. width - 1 of one pixel row, left to right; first_col
// is even. luma and chroma hold the row's column 0; ctx has the row set.
template <typename Pixels, int32_t Mode, typename Writer>
__attribute__((always_inline)) inline void scalar_row(const typename Pixels::coefficients& k, Writer writer,
                                                      const uint8_t* luma, chroma_row<Mode> chroma, rgb_cb_ctx ctx,
                                                      int32_t first_col) {
  const int32_t width = ctx.width;
  const int32_t paired_width = width & ~1;
  const int32_t step = chroma.step();
  const uint8_t* pair = chroma.first + (first_col >> 1) * step;
  for (int32_t col = first_col; col < paired_width; col += 2, pair += step) {
    const typename Pixels::terms c = Pixels::terms_of(k, chroma.u_at(pair), chroma.v_at(pair));
    ctx.col = col;
    Pixels::write(k, luma[col], c, &ctx, writer);
    ctx.col = col + 1;
    Pixels::write(k, luma[col + 1], c, &ctx, writer);
  }
  if (paired_width < width && first_col <= paired_width) {  // odd width: the last column has a pair of its own
    ctx.col = paired_width;
    Pixels::write(k, luma[paired_width], Pixels::terms_of(k, chroma.u_at(pair), chroma.v_at(pair)), &ctx, writer);
  }
}

// The 2 x 2 walk below needs every register of 32-bit ARM. A value passed
// through opaque() is new to the compiler each time, so it keeps no derived
// copy in a register of its own (4 * stride beside stride, say).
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

// Columns first_col .. width - 1 of two upright rows in 2 x 2 blocks: one
// chroma pair and its three chroma terms serve four pixels. Pointers walk
// the upper luma row, the chroma row and the upper destination row; the
// lower rows are reached by their strides. upper holds the upper row's
// destination as row 0.
template <int32_t Bytes, int32_t Mode, typename Writer>
__attribute__((always_inline)) inline void scalar_blocks(range_tested_pixels::coefficients k, Writer writer,
                                                         const uint8_t* luma, chroma_row<Mode> chroma,
                                                         rgb_cb_ctx upper, ptrdiff_t luma_step, int32_t first_col) {
  static_assert(Bytes != kAtRunTime && Mode != kAtRunTime, "the blocks' steps are constants");
  using pixels = range_tested_pixels;
  constexpr int32_t kBytes = Bytes;
  const int32_t width = upper.width;
  upper.dst += ptrdiff_t{kBytes} * first_col;
  luma += first_col;
  const uint8_t* pair = chroma.first + (first_col >> 1) * chroma.kStep;
  const ptrdiff_t to_second = chroma.second();
  const int32_t paired_width = width & ~1;
  for (int32_t blocks = (paired_width - first_col) / 2; blocks > 0;) {
    const int32_t steps = blocks < kMaxCountdown ? blocks : kMaxCountdown;
    blocks -= steps;
    start_countdown(k, steps);
    do {
      opaque(luma_step);
      int32_t u, v;
      if (Mode == kChromaVu) {
        u = pair[1];
        v = load_then_advance<2>(pair);
      } else if (chroma.kAdjacent) {
        v = pair[1];
        u = load_then_advance<2>(pair);
      } else {
        v = pair[to_second];
        u = load_then_advance<chroma_row<Mode>::kStep>(pair);
      }
      const typename pixels::terms c = pixels::terms_of(k, u, v);
      rgb_cb_ctx lower = upper;
      lower.row = 1;
#pragma GCC unroll 2
      for (int32_t col = 0; col < 2; ++col) {
        // The lower pixel first: the upper one's load moves the pointer on.
        lower.col = col;
        pixels::write(k, luma[luma_step], c, &lower, writer);
        upper.col = col;
        pixels::write(k, load_then_advance<1>(luma), c, &upper, writer);
      }
      upper.dst += 2 * kBytes;
    } while (count_down(k));
  }
  if (paired_width < width) {  // odd width: the last column has a pair of its own
    const typename pixels::terms c = pixels::terms_of(k, chroma.u_at(pair), chroma.v_at(pair));
    upper.col = 0;
    pixels::write(k, luma[0], c, &upper, writer);
    upper.row = 1;
    pixels::write(k, luma[luma_step], c, &upper, writer);
  }
}

// Columns first_col .. width - 1 of the two rows that share a chroma row;
// luma1 == luma0 on the last row of an odd height. ctx holds the upper row
// as its row 0 (dst, row_step, col_step, width). The split form is there to
// be vectorised, which goes row by row; the range-tested form shares each
// chroma pair between a 2 x 2 block where the walk's steps are constants.
template <typename Pixels, int32_t Bytes, int32_t Placement, int32_t Mode, typename Writer>
__attribute__((always_inline)) inline void scalar_rows(const typename Pixels::coefficients& k, Writer writer,
                                                       const uint8_t* luma0, const uint8_t* luma1,
                                                       chroma_row<Mode> chroma, rgb_cb_ctx ctx, int32_t first_col) {
  if constexpr (Placement == kUpright && Bytes != kAtRunTime && Mode != kAtRunTime &&
                std::is_same_v<Pixels, range_tested_pixels>) {
    if (luma1 != luma0) {
      scalar_blocks<Bytes, Mode>(k, writer, luma0, chroma, ctx, luma1 - luma0, first_col);
      return;
    }
  }
  ctx.row = 0;
  scalar_row<Pixels>(k, writer, luma0, chroma, ctx, first_col);
  if (luma1 != luma0) {
    ctx.row = 1;
    scalar_row<Pixels>(k, writer, luma1, chroma, ctx, first_col);
  }
}

}  // namespace ondavel
