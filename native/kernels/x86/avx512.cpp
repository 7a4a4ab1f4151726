// AVX-512 kernel (F, BW, VL, VBMI): 64 columns of both rows of a pair per
// step, for every shape of form, byte order and chroma arrangement, in the
// 16-bit window of colour/window_form.h with the x86 forms of colour/x86_form.h (the
// matrix's constants read from its form): S' = sat16(P + t) with P the luma
// product and t a chroma term, channel = sat8(S' >> 7) + 128.
//
// Luma splits into even and odd columns by two vpmaddubsw, so each 16-bit
// lane lines up with its column pair's chroma. Each channel packs to bytes
// within 128-bit lanes; the byte permutes of VBMI then put them in pixel
// order at one or two instructions per 64 output bytes. The rows
// (avx512_rows_tpl.h) and ModelInput's steps (avx512_steps_tpl.h) are
// bodies in this file's anonymous namespace.
// GCC 12's AVX-512 intrinsics start many results from an undefined
// register, which it then reports as maybe uninitialized (clang has no such
// warning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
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

constexpr int32_t kBlock = 64;

using namespace x86_form;

ONDAVEL_INLINE __m512i set16(int32_t x) { return _mm512_set1_epi16(int16_t(uint16_t(x))); }

typedef __m512i vec;
ONDAVEL_INLINE vec splat8(int8_t x) { return _mm512_set1_epi8(x); }
ONDAVEL_INLINE vec splat16(int16_t x) { return _mm512_set1_epi16(x); }
ONDAVEL_INLINE vec and_(vec a, vec b) { return _mm512_and_si512(a, b); }
ONDAVEL_INLINE vec xor_(vec a, vec b) { return _mm512_xor_si512(a, b); }
ONDAVEL_INLINE vec add16(vec a, vec b) { return _mm512_add_epi16(a, b); }
ONDAVEL_INLINE vec adds16(vec a, vec b) { return _mm512_adds_epi16(a, b); }
ONDAVEL_INLINE vec sub16(vec a, vec b) { return _mm512_sub_epi16(a, b); }
ONDAVEL_INLINE vec subs8(vec a, vec b) { return _mm512_subs_epi8(a, b); }
template <int kBits>
ONDAVEL_INLINE vec shl16(vec a) { return _mm512_slli_epi16(a, kBits); }
template <int kBits>
ONDAVEL_INLINE vec sra16(vec a) { return _mm512_srai_epi16(a, kBits); }
ONDAVEL_INLINE vec mulhi16(vec a, vec b) { return _mm512_mulhi_epi16(a, b); }
ONDAVEL_INLINE vec mulhi16u(vec a, vec b) { return _mm512_mulhi_epu16(a, b); }
ONDAVEL_INLINE vec maddubs(vec unsigned_bytes, vec signed_bytes) { return _mm512_maddubs_epi16(unsigned_bytes, signed_bytes); }
ONDAVEL_INLINE vec packs16(vec a, vec b) { return _mm512_packs_epi16(a, b); }
// S' >> 7 as the high half of S' * 512, on the multipliers rather than the
// pipes the byte shuffles need.
ONDAVEL_INLINE vec scaled(vec s) { return _mm512_mulhi_epi16(s, _mm512_set1_epi16(512)); }

#include "kernels/x86/form_vecs_tpl.h"
#include "kernels/x86/terms_tpl.h"
#include "kernels/x86/avx512_rows_tpl.h"
#if defined(__x86_64__)  // 32-bit x86 CPUs with AVX-512 run AVX2's steps: the app is smaller
#include "kernels/x86/avx512_steps_tpl.h"
#endif

constexpr kernel make_kernel() {
  kernel k = {"avx512", kCpuAvx512, kBlock};
  k.forms = kForms.of;
  k.rows = kForwardRows.of;
  k.reversed = kReversedRows.of;
  k.placers[placer_slot(1)] = &place_tile<masked_blocks, 1>;
  k.placers[placer_slot(3)] = &place_tile<masked_blocks, 3>;
  k.placers[placer_slot(4)] = &place_tile<masked_blocks, 4>;
#if defined(__x86_64__)
  // No vertical step: AVX2's, whose plain loads measured faster on Zen 5
  // than masked 512-bit ones (cls-area 0.14 against 0.24 ms).
  k.passes = {nullptr, horizontal_step, sample_step, colour_step, emit_step};
  k.passes.horizontal_pair = horizontal_pair_step;
#endif
  return k;
}

}  // namespace

constexpr kernel kAvx512Kernel = make_kernel();

}  // namespace ondavel
