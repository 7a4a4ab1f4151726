// AVX2 kernel: 32 columns of both rows of a pair per step, in the 16-bit
// window of sixteen_bit_form.h.
//
// Luma is split into even and odd columns by two pmaddubsw, so each 16-bit
// lane lines up with the lane of its column pair's V, U pair without any
// spreading; the even/odd order is undone by the byte shuffles that
// interleave the channels. The chroma terms of a step are formed once for
// both rows.
#include <immintrin.h>
#include <stdint.h>

#include "../cpu_features.h"
#include "../byte_order.h"
#include "../yuv_to_rgb.h"
#include "row_kernel.h"
#include "sixteen_bit_form.h"
#include "x86_form.h"

namespace ondavel {
namespace {

namespace sb = sixteen_bit;

#define ONDAVEL_INLINE __attribute__((always_inline)) inline

using namespace x86_form;

// The per-pair terms, added to 149 L - 19072 they give S' of each channel
// (blue in two steps: the small part without saturation, 256 u with it).
struct chroma_terms {
  __m256i red, green, blue_small, blue_large;
};

ONDAVEL_INLINE chroma_terms chroma_of(__m256i vu) {
  const __m256i v_high = _mm256_slli_epi16(vu, 8);                                   // V << 8, unsigned
  const __m256i signed_high = _mm256_xor_si256(v_high, _mm256_set1_epi16(-0x8000));  // v << 8
  const __m256i u_high =
      _mm256_and_si256(_mm256_xor_si256(vu, _mm256_set1_epi8(-128)), _mm256_set1_epi16(-256));  // 256 u
  const __m256i red = _mm256_add_epi16(_mm256_mulhi_epu16(v_high, _mm256_set1_epi16(int16_t(kVToRed * kEighth))),
                                       _mm256_set1_epi16(kLumaBiasFix - kRedOffset));
  const __m256i green =
      _mm256_add_epi16(_mm256_sub_epi16(_mm256_mulhi_epi16(signed_high, _mm256_set1_epi16(-kVToGreen * kEighth)),
                                        _mm256_mulhi_epi16(u_high, _mm256_set1_epi16(kUToGreen * kEighth))),
                       _mm256_set1_epi16(kLumaBiasFix));
  const __m256i blue_small = _mm256_add_epi16(_mm256_mulhi_epi16(u_high, _mm256_set1_epi16(kBlueSmall * kEighth)),
                                              _mm256_set1_epi16(kLumaBiasFix));
  return {red, green, blue_small, u_high};
}

// S' >> 7, as the high half of S' * 512: on AMD cores shifts share the
// shuffles' pipes, and the multipliers have room.
ONDAVEL_INLINE __m256i scaled(__m256i s) { return _mm256_mulhi_epi16(s, _mm256_set1_epi16(512)); }

struct channels {
  // Signed bytes, the channel minus 128. Each 128-bit lane holds 16 columns
  // (0..15, 16..31), the even ones then the odd ones.
  __m256i b, g, r;
};

ONDAVEL_INLINE channels convert(const uint8_t* luma, const chroma_terms& c) {
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma));
  // max(Y - 16, 0) - 128 as signed bytes.
  const __m256i l = _mm256_subs_epi8(_mm256_xor_si256(y, _mm256_set1_epi8(-128)), _mm256_set1_epi8(16));
  const __m256i even = _mm256_maddubs_epi16(_mm256_set1_epi16(sb::kLumaGain8), l);
  const __m256i odd = _mm256_maddubs_epi16(_mm256_set1_epi16(int16_t(sb::kLumaGain8 << 8)), l);
  channels out;
  out.r = _mm256_packs_epi16(scaled(_mm256_adds_epi16(even, c.red)), scaled(_mm256_adds_epi16(odd, c.red)));
  out.g = _mm256_packs_epi16(scaled(_mm256_adds_epi16(even, c.green)), scaled(_mm256_adds_epi16(odd, c.green)));
  out.b = _mm256_packs_epi16(scaled(_mm256_adds_epi16(_mm256_add_epi16(even, c.blue_small), c.blue_large)),
                             scaled(_mm256_adds_epi16(_mm256_add_epi16(odd, c.blue_small), c.blue_large)));
  return out;
}

// pshufb indices, the same for both lanes: bytes 0..7 of a channel hold its
// even columns, 8..15 its odd ones.
#define ONDAVEL_LANES(...) _mm256_setr_epi8(__VA_ARGS__, __VA_ARGS__)
constexpr char Z = -128;  // pshufb: zero

// Within each lane: the channels in column order, B with G and R with a
// zero alpha as 16-bit pairs, then the pairs interleaved into pixels; the
// stores join the lanes' quarters in column order.
ONDAVEL_INLINE void store_argb(const channels& p, uint8_t* dst) {
  const __m256i columns = ONDAVEL_LANES(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  const __m256i b = _mm256_shuffle_epi8(p.b, columns), g = _mm256_shuffle_epi8(p.g, columns);
  const __m256i bg_low = _mm256_unpacklo_epi8(b, g), bg_high = _mm256_unpackhi_epi8(b, g);
  const __m256i r_low = _mm256_shuffle_epi8(p.r, ONDAVEL_LANES(0, Z, 8, Z, 1, Z, 9, Z, 2, Z, 10, Z, 3, Z, 11, Z));
  const __m256i r_high = _mm256_shuffle_epi8(p.r, ONDAVEL_LANES(4, Z, 12, Z, 5, Z, 13, Z, 6, Z, 14, Z, 7, Z, 15, Z));
  // + 128 on B, G, R; alpha 0 becomes 255.
  const __m256i flip = _mm256_set1_epi32(int32_t(0xFF808080u));
  const __m256i q0 = _mm256_xor_si256(_mm256_unpacklo_epi16(bg_low, r_low), flip);  // columns 0..3, 16..19
  const __m256i q1 = _mm256_xor_si256(_mm256_unpackhi_epi16(bg_low, r_low), flip);
  const __m256i q2 = _mm256_xor_si256(_mm256_unpacklo_epi16(bg_high, r_high), flip);
  const __m256i q3 = _mm256_xor_si256(_mm256_unpackhi_epi16(bg_high, r_high), flip);
  __m256i* out = reinterpret_cast<__m256i*>(dst);
  _mm256_storeu_si256(out + 0, _mm256_permute2x128_si256(q0, q1, 0x20));
  _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(q2, q3, 0x20));
  _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(q0, q1, 0x31));
  _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(q2, q3, 0x31));
}

// 16 bytes of output in each lane: one pshufb of each channel, or-ed.
ONDAVEL_INLINE __m256i rgb24_run(const channels& p, __m256i from_b, __m256i from_g, __m256i from_r) {
  const __m256i bgr =
      _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(p.b, from_b), _mm256_shuffle_epi8(p.g, from_g)),
                      _mm256_shuffle_epi8(p.r, from_r));
  return _mm256_xor_si256(bgr, _mm256_set1_epi8(-128));
}

// Column c sits at byte c / 2 + 8 (c & 1) of each channel. Each lane's 48
// bytes are three runs; the stores put the six runs in order.
ONDAVEL_INLINE void store_rgb24(const channels& p, uint8_t* dst) {
  const __m256i a = rgb24_run(p, ONDAVEL_LANES(0, Z, Z, 8, Z, Z, 1, Z, Z, 9, Z, Z, 2, Z, Z, 10),
                              ONDAVEL_LANES(Z, 0, Z, Z, 8, Z, Z, 1, Z, Z, 9, Z, Z, 2, Z, Z),
                              ONDAVEL_LANES(Z, Z, 0, Z, Z, 8, Z, Z, 1, Z, Z, 9, Z, Z, 2, Z));
  const __m256i b = rgb24_run(p, ONDAVEL_LANES(Z, Z, 3, Z, Z, 11, Z, Z, 4, Z, Z, 12, Z, Z, 5, Z),
                              ONDAVEL_LANES(10, Z, Z, 3, Z, Z, 11, Z, Z, 4, Z, Z, 12, Z, Z, 5),
                              ONDAVEL_LANES(Z, 10, Z, Z, 3, Z, Z, 11, Z, Z, 4, Z, Z, 12, Z, Z));
  const __m256i c = rgb24_run(p, ONDAVEL_LANES(Z, 13, Z, Z, 6, Z, Z, 14, Z, Z, 7, Z, Z, 15, Z, Z),
                              ONDAVEL_LANES(Z, Z, 13, Z, Z, 6, Z, Z, 14, Z, Z, 7, Z, Z, 15, Z),
                              ONDAVEL_LANES(5, Z, Z, 13, Z, Z, 6, Z, Z, 14, Z, Z, 7, Z, Z, 15));
  __m256i* out = reinterpret_cast<__m256i*>(dst);
  _mm256_storeu_si256(out + 0, _mm256_permute2x128_si256(a, b, 0x20));
  _mm256_storeu_si256(out + 1, _mm256_blend_epi32(c, a, 0xF0));
  _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(b, c, 0x31));
}

template <bool kArgb>
void row_pair(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* /*u*/, const uint8_t* chroma, uint8_t* dst0,
              uint8_t* dst1, int32_t pixels) {
  constexpr int32_t kBytes = kArgb ? 4 : 3;
  for (int32_t col = 0; col < pixels; col += 32) {
    const chroma_terms c = chroma_of(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(chroma + col)));
    const channels p0 = convert(luma0 + col, c);
    const channels p1 = convert(luma1 + col, c);
    if (kArgb) {
      store_argb(p0, dst0 + kBytes * col);
      store_argb(p1, dst1 + kBytes * col);
    } else {
      store_rgb24(p0, dst0 + kBytes * col);
      store_rgb24(p1, dst1 + kBytes * col);
    }
  }
}

constexpr kernel make_kernel() {
  kernel k = {"avx2", kCpuAvx2, 32, {}};
  k.rows[kBt601Video][kBgra][kChromaVu] = row_pair<true>;
  k.rows[kBt601Video][kBgr][kChromaVu] = row_pair<false>;
  return k;
}

}  // namespace

constexpr kernel kAvx2Kernel = make_kernel();

}  // namespace ondavel
