// The multiplies of the frame walk, with the coefficients held in registers.
//
// Left to itself the compiler turns each multiply by a constant into three
// or four shifts and adds, and five coefficients in registers crowd out the
// walk's pointers. On ARMv5TE the DSP multiplies (SMULxy, SMLAxy) take
// either 16-bit half of a register, so two coefficients share one register
// and each product or product-plus-sum is one instruction.
#pragma once

#include <stdint.h>

#include "colour/yuv_to_rgb.h"

namespace ondavel {

// The record the scalar form reads a matrix from. A walk made for one matrix
// builds it at compile time, so its numbers fold into the code; the walks
// that take their matrix at run time build it once per frame.
#if defined(__arm__) && defined(__ARM_FEATURE_DSP)

struct coefficients {
  int32_t v_terms;  // low half: V to red; high half: minus V to green
  int32_t u_terms;  // low half: U to blue; high half: minus U to green
  int32_t luma;     // low half: luma gain; high half: a countdown
  int32_t black, rounding;
};

constexpr coefficients coefficients_of(const colour_matrix& m) {
  return {static_cast<int32_t>((uint32_t(-m.v_to_green) << 16) | uint32_t(m.v_to_red)),
          static_cast<int32_t>((uint32_t(-m.u_to_green) << 16) | uint32_t(m.u_to_blue)), m.luma_gain, m.black,
          m.rounding};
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

// Other targets multiply by the numbers themselves: constants in a walk made
// for one matrix, which the compiler turns into shifts and adds.
struct coefficients {
  int32_t luma_gain, black;
  int32_t v_to_red, v_to_green, u_to_green, u_to_blue;
  int32_t rounding;
  int32_t countdown;
};

constexpr coefficients coefficients_of(const colour_matrix& m) {
  return {m.luma_gain, m.black, m.v_to_red, m.v_to_green, m.u_to_green, m.u_to_blue, m.rounding, 0};
}

inline int32_t red_term(const coefficients& k, int32_t cv) { return k.v_to_red * cv; }
inline int32_t blue_term(const coefficients& k, int32_t cu) { return k.u_to_blue * cu; }
inline int32_t green_term(const coefficients& k, int32_t cu, int32_t cv) {
  return -k.v_to_green * cv - k.u_to_green * cu;
}
inline int32_t luma_plus(const coefficients& k, int32_t above_black, int32_t term) {
  return k.luma_gain * above_black + term;
}

constexpr int32_t kMaxCountdown = INT32_MAX;
inline void start_countdown(coefficients& k, int32_t steps) { k.countdown = steps; }
inline bool count_down(coefficients& k) { return --k.countdown > 0; }

#endif

}  // namespace ondavel
