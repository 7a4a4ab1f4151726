// AVX2 kernel: 32 columns of both rows of a pair per step; the steps are
// kernels/x86/rows_tpl.h's, in each 128-bit lane of 256-bit vectors, and the tile
// placers kernels/x86/place_tpl.h's.
#include <immintrin.h>
#include <stdint.h>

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

typedef __m256i vec;
constexpr int32_t kColumns = 32;

// Where the columns go. For 3-byte pixels lane 0 holds columns 0..15 and
// lane 1 16..31. For 4-byte pixels lane 0 holds 0..3, 8..11, 16..19 and
// 24..27, lane 1 the groups between, so that each quarter of a lane's pixels
// meets the next four columns in the other lane and every store is one
// register: one vpermd a load (luma or chroma) instead of one vperm2i128 a
// store.
template <int32_t kBytes>
ONDAVEL_INLINE vec placed(vec x) {
  return kBytes == 4 ? _mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)) : x;
}
template <int32_t kBytes>
ONDAVEL_INLINE vec load(const uint8_t* p) {
  return placed<kBytes>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}
// 16 U and 16 V: the V, U pairs of 32 columns.
template <int32_t kBytes>
ONDAVEL_INLINE vec load_planar(const uint8_t* u, const uint8_t* v) {
  const __m128i u16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
  const __m128i v16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
  return placed<kBytes>(
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi8(v16, u16)), _mm_unpackhi_epi8(v16, u16), 1));
}
ONDAVEL_INLINE void store_quarters(uint8_t* dst, vec q0, vec q1, vec q2, vec q3) {
  __m256i* out = reinterpret_cast<__m256i*>(dst);
  _mm256_storeu_si256(out + 0, q0);
  _mm256_storeu_si256(out + 1, q1);
  _mm256_storeu_si256(out + 2, q2);
  _mm256_storeu_si256(out + 3, q3);
}
// Each lane's 48 bytes are three runs; the stores put the six runs in order.
ONDAVEL_INLINE void store_thirds(uint8_t* dst, vec a, vec b, vec c) {
  __m256i* out = reinterpret_cast<__m256i*>(dst);
  _mm256_storeu_si256(out + 0, _mm256_permute2x128_si256(a, b, 0x20));
  _mm256_storeu_si256(out + 1, _mm256_blend_epi32(c, a, 0xF0));
  _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(b, c, 0x31));
}
// The same with the lanes' runs swapped: lane 1's columns come first.
ONDAVEL_INLINE void store_thirds_reversed(uint8_t* dst, vec a, vec b, vec c) {
  __m256i* out = reinterpret_cast<__m256i*>(dst);
  _mm256_storeu_si256(out + 0, _mm256_permute2x128_si256(a, b, 0x31));
  _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(c, a, 0x21));
  _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(b, c, 0x20));
}
ONDAVEL_INLINE vec reversed_pixels(vec x) {
  return _mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}

ONDAVEL_INLINE vec splat8(int8_t x) { return _mm256_set1_epi8(x); }
ONDAVEL_INLINE vec splat16(int16_t x) { return _mm256_set1_epi16(x); }
ONDAVEL_INLINE vec splat32(int32_t x) { return _mm256_set1_epi32(x); }
// pshufb indices, the same for both lanes.
ONDAVEL_INLINE vec lanes16(char b0, char b1, char b2, char b3, char b4, char b5, char b6, char b7, char b8, char b9,
                           char b10, char b11, char b12, char b13, char b14, char b15) {
  return _mm256_setr_epi8(b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15, b0, b1, b2, b3, b4, b5,
                          b6, b7, b8, b9, b10, b11, b12, b13, b14, b15);
}
ONDAVEL_INLINE vec and_(vec a, vec b) { return _mm256_and_si256(a, b); }
ONDAVEL_INLINE vec or_(vec a, vec b) { return _mm256_or_si256(a, b); }
ONDAVEL_INLINE vec xor_(vec a, vec b) { return _mm256_xor_si256(a, b); }
ONDAVEL_INLINE vec add16(vec a, vec b) { return _mm256_add_epi16(a, b); }
ONDAVEL_INLINE vec adds16(vec a, vec b) { return _mm256_adds_epi16(a, b); }
ONDAVEL_INLINE vec sub16(vec a, vec b) { return _mm256_sub_epi16(a, b); }
ONDAVEL_INLINE vec subs8(vec a, vec b) { return _mm256_subs_epi8(a, b); }
template <int kBits>
ONDAVEL_INLINE vec shl16(vec a) { return _mm256_slli_epi16(a, kBits); }
template <int kBits>
ONDAVEL_INLINE vec sra16(vec a) { return _mm256_srai_epi16(a, kBits); }
ONDAVEL_INLINE vec mulhi16(vec a, vec b) { return _mm256_mulhi_epi16(a, b); }
ONDAVEL_INLINE vec mulhi16u(vec a, vec b) { return _mm256_mulhi_epu16(a, b); }
ONDAVEL_INLINE vec maddubs(vec unsigned_bytes, vec signed_bytes) {
  return _mm256_maddubs_epi16(unsigned_bytes, signed_bytes);
}
ONDAVEL_INLINE vec packs16(vec a, vec b) { return _mm256_packs_epi16(a, b); }
ONDAVEL_INLINE vec shuffle8(vec a, vec indices) { return _mm256_shuffle_epi8(a, indices); }
ONDAVEL_INLINE vec unpacklo8(vec a, vec b) { return _mm256_unpacklo_epi8(a, b); }
ONDAVEL_INLINE vec unpackhi8(vec a, vec b) { return _mm256_unpackhi_epi8(a, b); }
ONDAVEL_INLINE vec unpacklo16(vec a, vec b) { return _mm256_unpacklo_epi16(a, b); }
ONDAVEL_INLINE vec unpackhi16(vec a, vec b) { return _mm256_unpackhi_epi16(a, b); }
// S' >> 7. A shift, not the high half of S' * 512: on the Zen 4 host the
// multiply measured 5 to 8% slower (in this body and in the earlier one),
// and the shift needs no register for its constant.
ONDAVEL_INLINE vec scaled(vec s) { return _mm256_srai_epi16(s, 7); }

// One vec from or to memory, columns in order.
ONDAVEL_INLINE vec load_block(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
ONDAVEL_INLINE void store_block(uint8_t* p, vec x) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x); }
// The 32 bytes from the last back: each lane's, then the lanes swapped.
ONDAVEL_INLINE vec reversed_bytes(vec x) {
  const __m128i back = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(x, _mm256_broadcastsi128_si256(back)), 0x4E);
}

#include "kernels/x86/rows_tpl.h"

// Tile placers: 8 x 8 blocks of pixels transposed by unpacks and
// vperm2i128, or reversed by one vpermd (and a vpshufb for 3-byte pixels).

// The first 24 bytes of x.
ONDAVEL_INLINE void store_packed(uint8_t* p, vec x) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(x));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(x, 1));
}

// Eight pixels' first three bytes in the low 24 bytes: each lane's packed
// 12 bytes, then the lanes' dwords in order, or lane 1's first and each
// lane's pixels from the last back.
ONDAVEL_INLINE vec packed3(vec x) {
  return _mm256_permutevar8x32_epi32(shuffle8(x, lanes16(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z)),
                                     _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
}
ONDAVEL_INLINE vec reversed3(vec x) {
  return _mm256_permutevar8x32_epi32(shuffle8(x, lanes16(12, 13, 14, 8, 9, 10, 4, 5, 6, 0, 1, 2, Z, Z, Z, Z)),
                                     _mm256_setr_epi32(4, 5, 6, 0, 1, 2, 3, 3));
}

ONDAVEL_INLINE void transposed_block(const uint8_t* from, ptrdiff_t step, vec out[8]) {
  vec r[8], t[8];
  for (int32_t k = 0; k < 8; ++k) r[k] = load_block(from + k * step);
  for (int32_t k = 0; k < 8; k += 2) t[k] = _mm256_unpacklo_epi32(r[k], r[k + 1]), t[k + 1] = _mm256_unpackhi_epi32(r[k], r[k + 1]);
  for (int32_t k = 0; k < 8; k += 4) {
    r[k] = _mm256_unpacklo_epi64(t[k], t[k + 2]), r[k + 1] = _mm256_unpackhi_epi64(t[k], t[k + 2]);
    r[k + 2] = _mm256_unpacklo_epi64(t[k + 1], t[k + 3]), r[k + 3] = _mm256_unpackhi_epi64(t[k + 1], t[k + 3]);
  }
  for (int32_t k = 0; k < 4; ++k) {
    out[k] = _mm256_permute2x128_si256(r[k], r[k + 4], 0x20);
    out[k + 4] = _mm256_permute2x128_si256(r[k], r[k + 4], 0x31);
  }
}

#include "kernels/x86/place_tpl.h"

// The ModelInput steps' wrappers (kernels/x86/passes_tpl.h).
ONDAVEL_INLINE vec loadv(const void* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
ONDAVEL_INLINE void storev(void* p, vec x) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x); }
ONDAVEL_INLINE vec load_widened(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
template <int kBits>
ONDAVEL_INLINE vec srl16(vec a) { return _mm256_srli_epi16(a, kBits); }
ONDAVEL_INLINE vec mulhrs16(vec a, vec b) { return _mm256_mulhrs_epi16(a, b); }
ONDAVEL_INLINE vec madd16(vec a, vec b) { return _mm256_madd_epi16(a, b); }
ONDAVEL_INLINE vec add32(vec a, vec b) { return _mm256_add_epi32(a, b); }
template <int kBits>
ONDAVEL_INLINE vec sra32(vec a) { return _mm256_srai_epi32(a, kBits); }
ONDAVEL_INLINE vec packs32(vec a, vec b) { return _mm256_packs_epi32(a, b); }
#include "kernels/x86/word_loads_tpl.h"
ONDAVEL_INLINE vec gather_words(const int16_t* base, const int32_t* at) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(eight_words(base, at)), eight_words(base, at + 8), 1);
}
ONDAVEL_INLINE vec ordered_bytes16(vec a, vec b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8); }
ONDAVEL_INLINE vec lanes_from(const void* lane0, const void* lane1) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lane0))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane1)), 1);
}
ONDAVEL_INLINE vec sub8(vec a, vec b) { return _mm256_sub_epi8(a, b); }
ONDAVEL_INLINE vec adds8u(vec a, vec b) { return _mm256_adds_epu8(a, b); }
ONDAVEL_INLINE vec cmpgt16(vec a, vec b) { return _mm256_cmpgt_epi16(a, b); }
ONDAVEL_INLINE vec hadd32(vec a, vec b) { return _mm256_hadd_epi32(a, b); }
ONDAVEL_INLINE vec gather_pairs(const int16_t* base, const int32_t* at) {
  return _mm256_setr_epi32(pair_at(base + at[0]), pair_at(base + at[1]), pair_at(base + at[2]), pair_at(base + at[3]),
                           pair_at(base + at[4]), pair_at(base + at[5]), pair_at(base + at[6]), pair_at(base + at[7]));
}
ONDAVEL_INLINE vec gather_strided(const int16_t* base, int32_t stride) {
  return _mm256_setr_epi32(pair_at(base), pair_at(base + stride), pair_at(base + 2 * stride), pair_at(base + 3 * stride),
                           pair_at(base + 4 * stride), pair_at(base + 5 * stride), pair_at(base + 6 * stride),
                           pair_at(base + 7 * stride));
}
// The packs work within lanes: the dwords come as a0 b0 c0 d0 a1 b1 c1 d1.
ONDAVEL_INLINE vec ordered_bytes(vec a, vec b, vec c, vec d) {
  return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d)),
                                     _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}
ONDAVEL_INLINE __m128i lane_of(vec x, int32_t i) {
  return i == 0 ? _mm256_castsi256_si128(x) : _mm256_extracti128_si256(x, 1);
}
// Float elements one by one, each sample by pextrb: Zen 3's vpgatherdd
// measured slower.
ONDAVEL_INLINE void put_floats(uint8_t* to, ptrdiff_t step, const uint32_t* table, __m128i x, int32_t n) {
  alignas(16) uint8_t v[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(v), x);
  for (int32_t i = 0; i < n; ++i) __builtin_memcpy(to + i * step, table + v[i], 4);
}

#include "kernels/x86/passes_tpl.h"

}  // namespace

constexpr kernel kAvx2Kernel = with_passes(with_placers(make_kernel("avx2", kCpuAvx2)));

}  // namespace ondavel
