// The multiplies of the frame walk, with the coefficients held in registers.
//
// Left to itself the compiler turns each multiply by a constant into three
// or four shifts and adds, and five coefficients in registers crowd out the
// walk's pointers. On ARMv5TE the DSP multiplies (SMULxy, SMLAxy) take
// either 16-bit half of a register, so two coefficients share one register
// and each product or product-plus-sum is one instruction.
#pragma once

#include <stdint.h>

#include "yuv_to_rgb.h"

namespace ondavel {

#if defined(__arm__) && defined(__ARM_FEATURE_DSP)

struct coefficients {
  int32_t v_terms;  // low half: V to red; high half: minus V to green
  int32_t u_terms;  // low half: U to blue; high half: minus U to green
  int32_t luma;     // low half: luma gain; high half: a countdown
};

// The matrix is in the values, so every matrix shares the one record type.
template <const colour_matrix& M>
using coefficients_of = coefficients;

template <const colour_matrix& M>
inline coefficients coefficients_in_registers() {
  coefficients k = {
      static_cast<int32_t>((uint32_t(-M.v_to_green) << 16) | uint32_t(M.v_to_red)),
      static_cast<int32_t>((uint32_t(-M.u_to_green) << 16) | uint32_t(M.u_to_blue)),
      M.luma_gain,
  };
  return k;
}

// The operands are signed 16-bit values in the low halves: chroma and luma
// offsets lie in -128..255.
#define ONDAVEL_DSP(insn, a, b) \
  ({                            \
    int32_t out_;               \
    __asm__(insn " %0, %1, %2" : "=r"(out_) : "r"(a), "r"(b)); \
    out_;                       \
  })
#define ONDAVEL_DSP_ACC(insn, a, b, c) \
  ({                                   \
    int32_t out_;                      \
    __asm__(insn " %0, %1, %2, %3" : "=r"(out_) : "r"(a), "r"(b), "r"(c)); \
    out_;                              \
  })

inline int32_t red_term(const coefficients& k, int32_t cv) { return ONDAVEL_DSP("smulbb", cv, k.v_terms); }
inline int32_t blue_term(const coefficients& k, int32_t cu) { return ONDAVEL_DSP("smulbb", cu, k.u_terms); }
inline int32_t green_term(const coefficients& k, int32_t cu, int32_t cv) {
  return ONDAVEL_DSP_ACC("smlabt", cu, k.u_terms, ONDAVEL_DSP("smulbt", cv, k.v_terms));
}
// gain * (y - 16) + term
inline int32_t luma_plus(const coefficients& k, int32_t above_black, int32_t term) {
  return ONDAVEL_DSP_ACC("smlabb", above_black, k.luma, term);
}

#undef ONDAVEL_DSP
#undef ONDAVEL_DSP_ACC

// A loop counter in the high half of the luma gain's register, which the
// multiplies never read: the 2 x 2 walk is one register short without it.
// start_countdown(k, n) with 1 <= n <= kMaxCountdown, then count_down(k)
// is true n - 1 times; its subtract sets the flags the loop branches on. The
// start is hidden from the compiler, which would otherwise compare the whole
// register with its known last value, loaded as a literal.
constexpr int32_t kMaxCountdown = 1 << 15;
inline void start_countdown(coefficients& k, int32_t steps) {
  k.luma = (k.luma & 0xFFFF) | (steps - 1) << 16;
  __asm__("" : "+r"(k.luma));
}
inline bool count_down(coefficients& k) {
  k.luma -= 1 << 16;
  return k.luma >= 0;
}

#else

// Other targets multiply by the constants themselves; the matrix rides in
// the record's type.
template <const colour_matrix& M>
struct coefficients_of {
  int32_t countdown;
};
template <const colour_matrix& M>
inline coefficients_of<M> coefficients_in_registers() {
  return {0};
}

template <const colour_matrix& M>
inline int32_t red_term(const coefficients_of<M>&, int32_t cv) {
  return M.v_to_red * cv;
}
template <const colour_matrix& M>
inline int32_t blue_term(const coefficients_of<M>&, int32_t cu) {
  return M.u_to_blue * cu;
}
template <const colour_matrix& M>
inline int32_t green_term(const coefficients_of<M>&, int32_t cu, int32_t cv) {
  return -M.v_to_green * cv - M.u_to_green * cu;
}
template <const colour_matrix& M>
inline int32_t luma_plus(const coefficients_of<M>&, int32_t above_black, int32_t term) {
  return M.luma_gain * above_black + term;
}

constexpr int32_t kMaxCountdown = INT32_MAX;
template <const colour_matrix& M>
inline void start_countdown(coefficients_of<M>& k, int32_t steps) {
  k.countdown = steps;
}
template <const colour_matrix& M>
inline bool count_down(coefficients_of<M>& k) {
  return --k.countdown > 0;
}

#endif

}  // namespace ondavel
