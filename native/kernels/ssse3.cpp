// SSSE3 kernel: 16 columns of both rows of a pair per step, in the 16-bit
// window of sixteen_bit_form.h.
//
// Luma is split into even and odd columns by two pmaddubsw, so each 16-bit
// lane lines up with the lane of its column pair's V, U pair without any
// spreading; the even/odd order is undone by the byte shuffles that
// interleave the channels. The chroma terms of a step are formed once for
// both rows. The same steps as the AVX2 kernel, on half the width.
#include <stdint.h>
#include <tmmintrin.h>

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
  __m128i red, green, blue_small, blue_large;
};

ONDAVEL_INLINE chroma_terms chroma_of(__m128i vu) {
  const __m128i v_high = _mm_slli_epi16(vu, 8);                                // V << 8, unsigned
  const __m128i signed_high = _mm_xor_si128(v_high, _mm_set1_epi16(-0x8000));  // v << 8
  const __m128i u_high = _mm_and_si128(_mm_xor_si128(vu, _mm_set1_epi8(-128)), _mm_set1_epi16(-256));  // 256 u
  const __m128i red = _mm_add_epi16(_mm_mulhi_epu16(v_high, _mm_set1_epi16(int16_t(kVToRed * kEighth))),
                                    _mm_set1_epi16(kLumaBiasFix - kRedOffset));
  const __m128i green = _mm_add_epi16(_mm_sub_epi16(_mm_mulhi_epi16(signed_high, _mm_set1_epi16(-kVToGreen * kEighth)),
                                                    _mm_mulhi_epi16(u_high, _mm_set1_epi16(kUToGreen * kEighth))),
                                      _mm_set1_epi16(kLumaBiasFix));
  const __m128i blue_small =
      _mm_add_epi16(_mm_mulhi_epi16(u_high, _mm_set1_epi16(kBlueSmall * kEighth)), _mm_set1_epi16(kLumaBiasFix));
  return {red, green, blue_small, u_high};
}

// S' >> 7. A shift, where the AVX2 kernel multiplies: it needs no register
// for a constant, and i686 has only eight.
ONDAVEL_INLINE __m128i scaled(__m128i s) { return _mm_srai_epi16(s, 7); }

struct channels {
  __m128i b, g, r;  // signed bytes, the channel minus 128: even columns, then odd ones
};

ONDAVEL_INLINE channels convert(const uint8_t* luma, const chroma_terms& c) {
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma));
  // max(Y - 16, 0) - 128 as signed bytes.
  const __m128i l = _mm_subs_epi8(_mm_xor_si128(y, _mm_set1_epi8(-128)), _mm_set1_epi8(16));
  const __m128i even = _mm_maddubs_epi16(_mm_set1_epi16(sb::kLumaGain8), l);
  const __m128i odd = _mm_maddubs_epi16(_mm_set1_epi16(int16_t(sb::kLumaGain8 << 8)), l);
  channels out;
  out.r = _mm_packs_epi16(scaled(_mm_adds_epi16(even, c.red)), scaled(_mm_adds_epi16(odd, c.red)));
  out.g = _mm_packs_epi16(scaled(_mm_adds_epi16(even, c.green)), scaled(_mm_adds_epi16(odd, c.green)));
  out.b = _mm_packs_epi16(scaled(_mm_adds_epi16(_mm_add_epi16(even, c.blue_small), c.blue_large)),
                          scaled(_mm_adds_epi16(_mm_add_epi16(odd, c.blue_small), c.blue_large)));
  return out;
}

constexpr char Z = -128;  // pshufb: zero

ONDAVEL_INLINE void store_argb(const channels& p, uint8_t* dst) {
  const __m128i columns = _mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  const __m128i b = _mm_shuffle_epi8(p.b, columns), g = _mm_shuffle_epi8(p.g, columns);
  const __m128i bg_low = _mm_unpacklo_epi8(b, g), bg_high = _mm_unpackhi_epi8(b, g);
  const __m128i r_low = _mm_shuffle_epi8(p.r, _mm_setr_epi8(0, Z, 8, Z, 1, Z, 9, Z, 2, Z, 10, Z, 3, Z, 11, Z));
  const __m128i r_high = _mm_shuffle_epi8(p.r, _mm_setr_epi8(4, Z, 12, Z, 5, Z, 13, Z, 6, Z, 14, Z, 7, Z, 15, Z));
  // + 128 on B, G, R; alpha 0 becomes 255.
  const __m128i flip = _mm_set1_epi32(int32_t(0xFF808080u));
  __m128i* out = reinterpret_cast<__m128i*>(dst);
  _mm_storeu_si128(out + 0, _mm_xor_si128(_mm_unpacklo_epi16(bg_low, r_low), flip));
  _mm_storeu_si128(out + 1, _mm_xor_si128(_mm_unpackhi_epi16(bg_low, r_low), flip));
  _mm_storeu_si128(out + 2, _mm_xor_si128(_mm_unpacklo_epi16(bg_high, r_high), flip));
  _mm_storeu_si128(out + 3, _mm_xor_si128(_mm_unpackhi_epi16(bg_high, r_high), flip));
}

// Each 16 bytes of output: one pshufb of each channel, or-ed.
ONDAVEL_INLINE __m128i rgb24_run(const channels& p, __m128i from_b, __m128i from_g, __m128i from_r) {
  const __m128i bgr = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(p.b, from_b), _mm_shuffle_epi8(p.g, from_g)),
                                   _mm_shuffle_epi8(p.r, from_r));
  return _mm_xor_si128(bgr, _mm_set1_epi8(-128));
}

// Column c sits at byte c / 2 + 8 (c & 1) of each channel.
ONDAVEL_INLINE void store_rgb24(const channels& p, uint8_t* dst) {
  __m128i* out = reinterpret_cast<__m128i*>(dst);
  _mm_storeu_si128(out + 0, rgb24_run(p, _mm_setr_epi8(0, Z, Z, 8, Z, Z, 1, Z, Z, 9, Z, Z, 2, Z, Z, 10),
                                      _mm_setr_epi8(Z, 0, Z, Z, 8, Z, Z, 1, Z, Z, 9, Z, Z, 2, Z, Z),
                                      _mm_setr_epi8(Z, Z, 0, Z, Z, 8, Z, Z, 1, Z, Z, 9, Z, Z, 2, Z)));
  _mm_storeu_si128(out + 1, rgb24_run(p, _mm_setr_epi8(Z, Z, 3, Z, Z, 11, Z, Z, 4, Z, Z, 12, Z, Z, 5, Z),
                                      _mm_setr_epi8(10, Z, Z, 3, Z, Z, 11, Z, Z, 4, Z, Z, 12, Z, Z, 5),
                                      _mm_setr_epi8(Z, 10, Z, Z, 3, Z, Z, 11, Z, Z, 4, Z, Z, 12, Z, Z)));
  _mm_storeu_si128(out + 2, rgb24_run(p, _mm_setr_epi8(Z, 13, Z, Z, 6, Z, Z, 14, Z, Z, 7, Z, Z, 15, Z, Z),
                                      _mm_setr_epi8(Z, Z, 13, Z, Z, 6, Z, Z, 14, Z, Z, 7, Z, Z, 15, Z),
                                      _mm_setr_epi8(5, Z, Z, 13, Z, Z, 6, Z, Z, 14, Z, Z, 7, Z, Z, 15)));
}

template <bool kArgb>
void row_pair(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* /*u*/, const uint8_t* chroma, uint8_t* dst0,
              uint8_t* dst1, int32_t pixels) {
  constexpr int32_t kBytes = kArgb ? 4 : 3;
  for (int32_t col = 0; col < pixels; col += 16) {
    const chroma_terms c = chroma_of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma + col)));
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
  kernel k = {"ssse3", kCpuSsse3, 16, {}};
  k.rows[kBt601Video][kBgra][kChromaVu] = row_pair<true>;
  k.rows[kBt601Video][kBgr][kChromaVu] = row_pair<false>;
  return k;
}

}  // namespace

constexpr kernel kSsse3Kernel = make_kernel();

}  // namespace ondavel
