// The chroma multiplies of the frame walk, with the coefficients held in
// registers.
//
// Left to itself the compiler turns each multiply by a constant into three
// or four shifts and adds, and four coefficients in registers crowd out the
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
};

inline coefficients coefficients_in_registers() {
  coefficients k = {
      static_cast<int32_t>((uint32_t(-kVToGreen) << 16) | uint32_t(kVToRed)),
      static_cast<int32_t>((uint32_t(-kUToGreen) << 16) | uint32_t(kUToBlue)),
  };
  return k;
}

// The operands are signed 16-bit values in the low halves: chroma offsets
// lie in -128..127.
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

#undef ONDAVEL_DSP
#undef ONDAVEL_DSP_ACC

#else

// Other targets multiply by the constants themselves.
struct coefficients {};
inline coefficients coefficients_in_registers() { return {}; }

inline int32_t red_term(const coefficients&, int32_t cv) { return kVToRed * cv; }
inline int32_t blue_term(const coefficients&, int32_t cu) { return kUToBlue * cu; }
inline int32_t green_term(const coefficients&, int32_t cu, int32_t cv) { return -kVToGreen * cv - kUToGreen * cu; }
#endif

}  // namespace ondavel
