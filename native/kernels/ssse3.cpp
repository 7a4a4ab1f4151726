// SSSE3 kernel: 16 columns of both rows of a pair per step; the steps are
// x86_body.h's, on 128-bit vectors.
#include <stdint.h>
#include <tmmintrin.h>

#include "../byte_order.h"
#include "../cpu_features.h"
#include "../yuv_to_rgb.h"
#include "row_kernel.h"
#include "x86_form.h"

namespace ondavel {
namespace {

#define ONDAVEL_INLINE __attribute__((always_inline)) inline

typedef __m128i vec;
constexpr int32_t kColumns = 16;

// Columns in order, whatever the pixel size.
template <int32_t kBytes>
ONDAVEL_INLINE vec load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// 8 U and 8 V: the V, U pairs of 16 columns.
template <int32_t kBytes>
ONDAVEL_INLINE vec load_planar(const uint8_t* u, const uint8_t* v) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u)));
}
ONDAVEL_INLINE void store_quarters(uint8_t* dst, vec q0, vec q1, vec q2, vec q3) {
  __m128i* out = reinterpret_cast<__m128i*>(dst);
  _mm_storeu_si128(out + 0, q0);
  _mm_storeu_si128(out + 1, q1);
  _mm_storeu_si128(out + 2, q2);
  _mm_storeu_si128(out + 3, q3);
}
ONDAVEL_INLINE void store_thirds(uint8_t* dst, vec a, vec b, vec c) {
  __m128i* out = reinterpret_cast<__m128i*>(dst);
  _mm_storeu_si128(out + 0, a);
  _mm_storeu_si128(out + 1, b);
  _mm_storeu_si128(out + 2, c);
}
// One lane is 16 columns, so a reversed run's thirds are in order.
ONDAVEL_INLINE void store_thirds_reversed(uint8_t* dst, vec a, vec b, vec c) { store_thirds(dst, a, b, c); }
ONDAVEL_INLINE vec reversed_pixels(vec x) { return _mm_shuffle_epi32(x, 0x1B); }

ONDAVEL_INLINE vec splat8(int8_t x) { return _mm_set1_epi8(x); }
ONDAVEL_INLINE vec splat16(int16_t x) { return _mm_set1_epi16(x); }
ONDAVEL_INLINE vec splat32(int32_t x) { return _mm_set1_epi32(x); }
ONDAVEL_INLINE vec lanes16(char b0, char b1, char b2, char b3, char b4, char b5, char b6, char b7, char b8, char b9,
                           char b10, char b11, char b12, char b13, char b14, char b15) {
  return _mm_setr_epi8(b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15);
}
ONDAVEL_INLINE vec and_(vec a, vec b) { return _mm_and_si128(a, b); }
ONDAVEL_INLINE vec or_(vec a, vec b) { return _mm_or_si128(a, b); }
ONDAVEL_INLINE vec xor_(vec a, vec b) { return _mm_xor_si128(a, b); }
ONDAVEL_INLINE vec add16(vec a, vec b) { return _mm_add_epi16(a, b); }
ONDAVEL_INLINE vec adds16(vec a, vec b) { return _mm_adds_epi16(a, b); }
ONDAVEL_INLINE vec sub16(vec a, vec b) { return _mm_sub_epi16(a, b); }
ONDAVEL_INLINE vec subs8(vec a, vec b) { return _mm_subs_epi8(a, b); }
template <int kBits>
ONDAVEL_INLINE vec shl16(vec a) { return _mm_slli_epi16(a, kBits); }
template <int kBits>
ONDAVEL_INLINE vec sra16(vec a) { return _mm_srai_epi16(a, kBits); }
ONDAVEL_INLINE vec mulhi16(vec a, vec b) { return _mm_mulhi_epi16(a, b); }
ONDAVEL_INLINE vec mulhi16u(vec a, vec b) { return _mm_mulhi_epu16(a, b); }
ONDAVEL_INLINE vec maddubs(vec unsigned_bytes, vec signed_bytes) { return _mm_maddubs_epi16(unsigned_bytes, signed_bytes); }
ONDAVEL_INLINE vec packs16(vec a, vec b) { return _mm_packs_epi16(a, b); }
ONDAVEL_INLINE vec shuffle8(vec a, vec indices) { return _mm_shuffle_epi8(a, indices); }
ONDAVEL_INLINE vec unpacklo8(vec a, vec b) { return _mm_unpacklo_epi8(a, b); }
ONDAVEL_INLINE vec unpackhi8(vec a, vec b) { return _mm_unpackhi_epi8(a, b); }
ONDAVEL_INLINE vec unpacklo16(vec a, vec b) { return _mm_unpacklo_epi16(a, b); }
ONDAVEL_INLINE vec unpackhi16(vec a, vec b) { return _mm_unpackhi_epi16(a, b); }
// S' >> 7: a shift needs no register for a constant, and i686 has only
// eight.
ONDAVEL_INLINE vec scaled(vec s) { return _mm_srai_epi16(s, 7); }

#include "x86_body.h"

// Tile placers: 4 x 4 blocks of pixels transposed by unpacks, or reversed
// by one pshufd (pshufb for 3-byte pixels); what no block covers goes a
// pixel at a time.

template <int32_t kBytes>
void place_pixels(const uint8_t* tile, ptrdiff_t tile_stride, int32_t i0, int32_t i1, int32_t j0, int32_t j1,
                  uint8_t* origin, ptrdiff_t row_step, ptrdiff_t col_step) {
  for (int32_t i = i0; i < i1; ++i)
    for (int32_t j = j0; j < j1; ++j)
      __builtin_memcpy(origin + i * row_step + j * col_step, tile + i * tile_stride + 4 * j, kBytes);
}

ONDAVEL_INLINE vec load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
ONDAVEL_INLINE void store16(uint8_t* p, vec x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }
// The first 12 bytes of x, in two stores.
ONDAVEL_INLINE void store12(uint8_t* p, vec x) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), x);
  const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(x, 8));
  __builtin_memcpy(p + 8, &last, 4);
}

// The first three bytes of each pixel, then four that a later store
// overwrites or store12 leaves out.
ONDAVEL_INLINE vec packed3(vec x) { return shuffle8(x, lanes16(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z)); }

// Rows i0 .. i0 + 3 of columns j0 .. j0 + 3: each column's four pixels in
// the order they lie in the output.
ONDAVEL_INLINE void transposed4(const uint8_t* tile, ptrdiff_t tile_stride, bool reverse, vec out[4]) {
  const ptrdiff_t first = reverse ? 3 * tile_stride : 0, step = reverse ? -tile_stride : tile_stride;
  const vec a = load16(tile + first), b = load16(tile + first + step), c = load16(tile + first + 2 * step),
            d = load16(tile + first + 3 * step);
  const vec ab_low = _mm_unpacklo_epi32(a, b), ab_high = _mm_unpackhi_epi32(a, b);
  const vec cd_low = _mm_unpacklo_epi32(c, d), cd_high = _mm_unpackhi_epi32(c, d);
  out[0] = _mm_unpacklo_epi64(ab_low, cd_low), out[1] = _mm_unpackhi_epi64(ab_low, cd_low);
  out[2] = _mm_unpacklo_epi64(ab_high, cd_high), out[3] = _mm_unpackhi_epi64(ab_high, cd_high);
}

// Each tile column is one run of the output. The blocks of a column group
// go in address order, so a 3-byte block's 16-byte stores spill only into
// the next block, which is stored after it; the last is stored exactly.
template <int32_t kBytes>
void place_transposed(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows, int32_t cols, uint8_t* origin,
                      ptrdiff_t row_step, ptrdiff_t col_step) {
  const int32_t rows4 = rows & -4, cols4 = cols & -4;
  const bool reverse = row_step < 0;
  for (int32_t j0 = 0; j0 < cols4; j0 += 4) {
    for (int32_t n = 0; n < rows4; n += 4) {
      const int32_t i0 = reverse ? rows4 - 4 - n : n;
      vec run[4];
      transposed4(tile + i0 * tile_stride + 4 * j0, tile_stride, reverse, run);
      uint8_t* to = origin + j0 * col_step + (reverse ? i0 + 3 : i0) * row_step;
      for (int32_t c = 0; c < 4; ++c, to += col_step) {
        if (kBytes == 4) {
          store16(to, run[c]);
        } else if (n + 4 < rows4) {
          store16(to, packed3(run[c]));
        } else {
          store12(to, packed3(run[c]));
        }
      }
    }
  }
  place_pixels<kBytes>(tile, tile_stride, 0, rows4, cols4, cols, origin, row_step, col_step);
  place_pixels<kBytes>(tile, tile_stride, rows4, rows, 0, cols, origin, row_step, col_step);
}

// Each tile row reversed, four pixels a step from the far end down, so a
// 3-byte block's spill lands in the block stored next.
template <int32_t kBytes>
void place_reversed(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows, int32_t cols, uint8_t* origin,
                    ptrdiff_t row_step) {
  const int32_t cols4 = cols & -4;
  for (int32_t i = 0; i < rows; ++i) {
    const uint8_t* from = tile + i * tile_stride;
    uint8_t* row = origin + i * row_step - kBytes * 3;
    for (int32_t j0 = cols4 - 4; j0 >= 0; j0 -= 4) {
      const vec x = load16(from + 4 * j0);
      uint8_t* to = row - kBytes * j0;
      if (kBytes == 4) {
        store16(to, _mm_shuffle_epi32(x, 0x1B));
      } else {
        const vec reversed = shuffle8(x, lanes16(12, 13, 14, 8, 9, 10, 4, 5, 6, 0, 1, 2, Z, Z, Z, Z));
        if (j0 > 0) {
          store16(to, reversed);
        } else {
          store12(to, reversed);
        }
      }
    }
  }
  place_pixels<kBytes>(tile, tile_stride, 0, rows, cols4, cols, origin, row_step, -kBytes);
}

template <int32_t kBytes>
void place(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows, int32_t cols, uint8_t* origin,
           ptrdiff_t row_step, ptrdiff_t col_step) {
  if (row_step == kBytes || row_step == -kBytes) {
    place_transposed<kBytes>(tile, tile_stride, rows, cols, origin, row_step, col_step);
  } else if (col_step == -kBytes) {
    place_reversed<kBytes>(tile, tile_stride, rows, cols, origin, row_step);
  } else {
    place_pixels<kBytes>(tile, tile_stride, 0, rows, 0, cols, origin, row_step, col_step);
  }
}

constexpr kernel with_placers(kernel k) {
  k.placers[0] = &place<3>;
  k.placers[1] = &place<4>;
  return k;
}

}  // namespace

constexpr kernel kSsse3Kernel = with_placers(make_kernel("ssse3", kCpuSsse3));

}  // namespace ondavel
