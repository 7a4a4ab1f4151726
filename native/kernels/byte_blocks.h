// Placing grey tiles (one byte a pixel) by 16 x 16 blocks: a transpose by
// four rounds of interleaves for a quarter turn, a byte reversal for rows
// laid right to left. The same code serves every file that includes it,
// compiled with that file's instruction set: SSE2 on x86 (the baseline of
// both ABIs), NEON on ARM where the file has it; elsewhere no blocks, and
// tile_placing.h's pixel loop places the tile.
//
// Internal linkage only (see tile_placing.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace ondavel {
namespace {

#if defined(__SSE2__) || defined(__ARM_NEON)
#if defined(__SSE2__)
typedef __m128i byte_vec;
__attribute__((always_inline)) inline byte_vec load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
__attribute__((always_inline)) inline void store16(uint8_t* p, byte_vec x) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
}
// The low (High false) or high halves of a and b, interleaved in elements of
// Width bytes.
template <int32_t Width, bool High>
__attribute__((always_inline)) inline byte_vec interleaved(byte_vec a, byte_vec b) {
  if (Width == 1) return High ? _mm_unpackhi_epi8(a, b) : _mm_unpacklo_epi8(a, b);
  if (Width == 2) return High ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b);
  if (Width == 4) return High ? _mm_unpackhi_epi32(a, b) : _mm_unpacklo_epi32(a, b);
  return High ? _mm_unpackhi_epi64(a, b) : _mm_unpacklo_epi64(a, b);
}
// The 16 bytes last first: the 16-bit words reversed, then each word's bytes.
__attribute__((always_inline)) inline byte_vec reversed16(byte_vec x) {
  x = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0x1B), 0x1B), 0x4E);
  return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}
#else
typedef uint8x16_t byte_vec;
__attribute__((always_inline)) inline byte_vec load16(const uint8_t* p) { return vld1q_u8(p); }
__attribute__((always_inline)) inline void store16(uint8_t* p, byte_vec x) { vst1q_u8(p, x); }
template <int32_t Width, bool High>
__attribute__((always_inline)) inline byte_vec interleaved(byte_vec a, byte_vec b) {
  if (Width == 8) {
    return High ? vcombine_u8(vget_high_u8(a), vget_high_u8(b)) : vcombine_u8(vget_low_u8(a), vget_low_u8(b));
  }
#if defined(__aarch64__)
  if (Width == 1) return High ? vzip2q_u8(a, b) : vzip1q_u8(a, b);
  if (Width == 2) {
    const uint16x8_t x = vreinterpretq_u16_u8(a), y = vreinterpretq_u16_u8(b);
    return vreinterpretq_u8_u16(High ? vzip2q_u16(x, y) : vzip1q_u16(x, y));
  }
  const uint32x4_t x = vreinterpretq_u32_u8(a), y = vreinterpretq_u32_u8(b);
  return vreinterpretq_u8_u32(High ? vzip2q_u32(x, y) : vzip1q_u32(x, y));
#else
  if (Width == 1) return vzipq_u8(a, b).val[High];
  if (Width == 2) return vreinterpretq_u8_u16(vzipq_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b)).val[High]);
  return vreinterpretq_u8_u32(vzipq_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)).val[High]);
#endif
}
__attribute__((always_inline)) inline byte_vec reversed16(byte_vec x) {
  const byte_vec halves = vrev64q_u8(x);
  return vextq_u8(halves, halves, 8);
}
#endif

// One round: each pair of neighbours interleaved, the low halves to the
// first eight registers, the high halves to the last eight.
template <int32_t Width>
__attribute__((always_inline)) inline void interleave_round(byte_vec r[16]) {
  byte_vec t[16];
  for (int32_t k = 0; k < 8; ++k) {
    t[k] = interleaved<Width, false>(r[2 * k], r[2 * k + 1]);
    t[k + 8] = interleaved<Width, true>(r[2 * k], r[2 * k + 1]);
  }
  for (int32_t k = 0; k < 16; ++k) r[k] = t[k];
}
// After the four rounds register k holds column reversed_bits(k), its rows
// in order.
constexpr int32_t reversed_bits(int32_t k) { return (k & 1) << 3 | (k & 2) << 1 | (k & 4) >> 1 | (k & 8) >> 3; }

struct byte_blocks {
  // 16 x 16 blocks; each tile column is one output run, rows from the
  // lowest address (the last row first when row_step is -1).
  __attribute__((always_inline)) static placed_part transposed(const uint8_t* tile, ptrdiff_t tile_stride,
                                                               int32_t rows, int32_t cols, uint8_t* origin,
                                                               ptrdiff_t row_step, ptrdiff_t col_step) {
    const int32_t whole_rows = rows & -16, whole_cols = cols & -16;
    const bool reverse = row_step < 0;
    const ptrdiff_t step = reverse ? -tile_stride : tile_stride;
    for (int32_t i0 = 0; i0 < whole_rows; i0 += 16) {
      const int32_t first = reverse ? i0 + 15 : i0;
      for (int32_t j0 = 0; j0 < whole_cols; j0 += 16) {
        byte_vec r[16];
        for (int32_t k = 0; k < 16; ++k) r[k] = load16(tile + first * tile_stride + k * step + j0);
        interleave_round<1>(r);
        interleave_round<2>(r);
        interleave_round<4>(r);
        interleave_round<8>(r);
        uint8_t* to = origin + j0 * col_step + first * row_step;
        for (int32_t c = 0; c < 16; ++c, to += col_step) store16(to, r[reversed_bits(c)]);
      }
    }
    return {whole_rows, whole_cols};
  }

  // Each tile row reversed, 16 bytes a step.
  __attribute__((always_inline)) static placed_part reversed(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows,
                                                             int32_t cols, uint8_t* origin, ptrdiff_t row_step) {
    const int32_t whole_cols = cols & -16;
    for (int32_t i = 0; i < rows; ++i)
      for (int32_t j0 = 0; j0 < whole_cols; j0 += 16)
        store16(origin + i * row_step - j0 - 15, reversed16(load16(tile + i * tile_stride + j0)));
    return {rows, whole_cols};
  }
};
#else
struct byte_blocks {
  static placed_part transposed(const uint8_t*, ptrdiff_t, int32_t, int32_t, uint8_t*, ptrdiff_t, ptrdiff_t) {
    return {0, 0};
  }
  static placed_part reversed(const uint8_t*, ptrdiff_t, int32_t, int32_t, uint8_t*, ptrdiff_t) { return {0, 0}; }
};
#endif

}  // namespace
}  // namespace ondavel
