// SSSE3 kernel: 16 columns of both rows of a pair per step; the steps are
// kernels/x86/rows_tpl.h's, on 128-bit vectors, and the tile placers kernels/x86/place_tpl.h's.
#include <stdint.h>
#include <tmmintrin.h>

#include "colour/x86_form.h"
#include "colour/yuv_to_rgb.h"
#include "core/byte_order.h"
#include "core/cpu_features.h"
#include "core/kernel.h"
#include "kernels/scalar/scalar_passes.h"
#include "kernels/tile_placing.h"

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

// One vec from or to memory, columns in order.
ONDAVEL_INLINE vec load_block(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
ONDAVEL_INLINE void store_block(uint8_t* p, vec x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }
// The 16 bytes from the last back.
ONDAVEL_INLINE vec reversed_bytes(vec x) {
  return _mm_shuffle_epi8(x, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}

#include "kernels/x86/rows_tpl.h"

// Tile placers: 4 x 4 blocks of pixels transposed by unpacks, or reversed
// by one pshufd (pshufb for 3-byte pixels).

// The first 12 bytes of x, in two stores.
ONDAVEL_INLINE void store_packed(uint8_t* p, vec x) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), x);
  const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(x, 8));
  __builtin_memcpy(p + 8, &last, 4);
}

// The first three bytes of each pixel, then four that a later store
// overwrites or store_packed leaves out.
ONDAVEL_INLINE vec packed3(vec x) { return shuffle8(x, lanes16(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z)); }
ONDAVEL_INLINE vec reversed3(vec x) { return shuffle8(x, lanes16(12, 13, 14, 8, 9, 10, 4, 5, 6, 0, 1, 2, Z, Z, Z, Z)); }

ONDAVEL_INLINE void transposed_block(const uint8_t* from, ptrdiff_t step, vec out[4]) {
  const vec a = load_block(from), b = load_block(from + step), c = load_block(from + 2 * step),
            d = load_block(from + 3 * step);
  const vec ab_low = _mm_unpacklo_epi32(a, b), ab_high = _mm_unpackhi_epi32(a, b);
  const vec cd_low = _mm_unpacklo_epi32(c, d), cd_high = _mm_unpackhi_epi32(c, d);
  out[0] = _mm_unpacklo_epi64(ab_low, cd_low), out[1] = _mm_unpackhi_epi64(ab_low, cd_low);
  out[2] = _mm_unpacklo_epi64(ab_high, cd_high), out[3] = _mm_unpackhi_epi64(ab_high, cd_high);
}

#include "kernels/x86/place_tpl.h"

// The ModelInput steps' wrappers (kernels/x86/passes_tpl.h).
ONDAVEL_INLINE vec loadv(const void* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
ONDAVEL_INLINE void storev(void* p, vec x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }
ONDAVEL_INLINE vec load_widened(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
template <int kBits>
ONDAVEL_INLINE vec srl16(vec a) { return _mm_srli_epi16(a, kBits); }
ONDAVEL_INLINE vec mulhrs16(vec a, vec b) { return _mm_mulhrs_epi16(a, b); }
ONDAVEL_INLINE vec madd16(vec a, vec b) { return _mm_madd_epi16(a, b); }
ONDAVEL_INLINE vec add32(vec a, vec b) { return _mm_add_epi32(a, b); }
template <int kBits>
ONDAVEL_INLINE vec sra32(vec a) { return _mm_srai_epi32(a, kBits); }
ONDAVEL_INLINE vec packs32(vec a, vec b) { return _mm_packs_epi32(a, b); }
#include "kernels/x86/word_loads_tpl.h"
ONDAVEL_INLINE vec gather_words(const int16_t* base, const int32_t* at) { return eight_words(base, at); }
ONDAVEL_INLINE vec ordered_bytes16(vec a, vec b) { return _mm_packus_epi16(a, b); }
ONDAVEL_INLINE vec lanes_from(const void* lane0, const void*) { return loadv(lane0); }
ONDAVEL_INLINE vec sub8(vec a, vec b) { return _mm_sub_epi8(a, b); }
ONDAVEL_INLINE vec adds8u(vec a, vec b) { return _mm_adds_epu8(a, b); }
ONDAVEL_INLINE vec cmpgt16(vec a, vec b) { return _mm_cmpgt_epi16(a, b); }
ONDAVEL_INLINE vec hadd32(vec a, vec b) { return _mm_hadd_epi32(a, b); }
ONDAVEL_INLINE vec gather_pairs(const int16_t* base, const int32_t* at) {
  return _mm_setr_epi32(pair_at(base + at[0]), pair_at(base + at[1]), pair_at(base + at[2]), pair_at(base + at[3]));
}
ONDAVEL_INLINE vec gather_strided(const int16_t* base, int32_t stride) {
  return _mm_setr_epi32(pair_at(base), pair_at(base + stride), pair_at(base + 2 * stride), pair_at(base + 3 * stride));
}
ONDAVEL_INLINE vec ordered_bytes(vec a, vec b, vec c, vec d) {
  return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}
ONDAVEL_INLINE __m128i lane_of(vec x, int32_t) { return x; }
// Float elements one by one (no gather); the samples four at a time out of
// the vector, as SSSE3 has no pextrb.
ONDAVEL_INLINE void put_floats(uint8_t* to, ptrdiff_t step, const uint32_t* table, __m128i x, int32_t n) {
  const uint32_t quads[4] = {uint32_t(_mm_cvtsi128_si32(x)), uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(x, 4))),
                             uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(x, 8))),
                             uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(x, 12)))};
  for (int32_t i = 0; i < n; ++i) __builtin_memcpy(to + i * step, table + ((quads[i / 4] >> (8 * (i % 4))) & 0xFF), 4);
}

#include "kernels/x86/passes_tpl.h"

}  // namespace

constexpr kernel kSsse3Kernel = with_passes(with_placers(make_kernel("ssse3", kCpuSsse3)));

}  // namespace ondavel
