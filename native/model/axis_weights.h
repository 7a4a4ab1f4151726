// One axis of a resize in fixed point: each tensor pixel's real weights
// (resample.h: whole numbers over the axis's denominator) as whole numbers
// summing to exactly kWeightOne, the same on every path.
//
// The running sums of a pixel's weights are rounded, not the weights: with
// C_k the real sum of its first k + 1 weights, R_k = 2^14 C_k rounded half
// up and R_{-1} = 0, tap k weighs R_k - R_{k-1}. So no weight is negative and
// the last sum is exactly 2^14. Why that is close enough: with e_k = R_k -
// 2^14 C_k, at most 1/2 and zero at both ends, the error on samples s_k is
// (sum over k of e_k (s_k - s_{k+1})) / 2^14, within 255 (taps - 1) / 2^15:
// below 0.117 for at most kMaxTaps taps, and less for chroma, whose equal
// neighbours cancel. A resize does that twice (once per axis) and rounds
// once between (the vertical sums keep 7 fraction bits: at most 1/256), so
// the value before the final rounding is within 0.238 of the real one r, and
// rounding it half up gives floor(r) or ceil(r); the nearest unless r lies
// that close to a half, which the smooth samples of a photograph seldom put
// it. An axis whose pixels take more than kMaxTaps source pixels (AREA
// shrinking more than about 15 times) is summed exactly instead (see
// tensor_fill.cpp).
//
// Equal sizes, NEAREST and every single tap are weight 2^14 alone: the
// source pixel itself.
#pragma once

#include <stdint.h>

#include "core/line_passes.h"
#include "core/long_division.h"
#include "model/resample.h"

namespace ondavel {

// floor(2^15 * part / whole) for 0 <= part <= whole < 2^32, whole >= 1, and
// the remainder: on 32-bit CPUs sixteen steps of long division (see
// core/long_division.h for why not libgcc's).
struct fraction15 {
  int32_t quotient;
  uint64_t remainder;
};
constexpr fraction15 fraction_of(uint64_t part, uint64_t whole) {
#if __SIZEOF_POINTER__ == 8
  // 64-bit CPUs divide in one instruction, without libgcc.
  if (!__builtin_is_constant_evaluated()) {
    const uint64_t scaled = part << (kWeightBits + 1);
    return {int32_t(scaled / whole), scaled % whole};
  }
#endif
  uint64_t rest = part;
  int32_t q = 0;
  for (int bit = 0; bit <= kWeightBits + 1; ++bit) {
    const bool one = rest >= whole;
    q = q << 1 | one;
    if (one) rest -= whole;
    rest <<= 1;
  }
  return {q, rest >> 1};
}

// The fixed weights of one tensor pixel: taps source pixels from first
// (an index within the source run), in increasing source order.
struct fixed_taps {
  int32_t first, count;
  int16_t weights[kMaxTaps];
};

// t's weights in fixed point, in the order of t's source pixels. The
// running sums first + k middle advance by one fraction each, with carry.
constexpr fixed_taps fixed_weights(const taps& t, uint32_t denominator) {
  fixed_taps f = {t.first, t.count, {}};
  fraction15 sum = fraction_of(t.first_weight, denominator);
  const fraction15 step = t.count > 2 ? fraction_of(t.middle_weight, denominator) : fraction15{0, 0};
  int32_t previous = 0;
  for (int32_t k = 0; k + 1 < t.count; ++k) {
    const int32_t rounded = (sum.quotient + 1) >> 1;  // 2^14 C_k rounded half up
    f.weights[k] = int16_t(rounded - previous);
    previous = rounded;
    sum.quotient += step.quotient;
    sum.remainder += step.remainder;
    if (sum.remainder >= denominator) sum.remainder -= denominator, ++sum.quotient;
  }
  f.weights[t.count - 1] = int16_t(kWeightOne - previous);
  return f;
}

// The most source pixels any tensor pixel of the axis takes. AREA takes
// the most where a pixel's interval starts just before a source pixel
// ends: at most ceil(m / n) + 1.
constexpr int32_t most_taps(filter_id filter, int32_t m, int32_t n) {
  if (filter == kNearest || m == n) return 1;
  if (filter == kBilinear || m < n) return 2;
  const quotient_remainder q = long_divide(uint64_t(m), uint64_t(n));  // no libgcc division on 32-bit ARM
  const uint64_t whole = q.quotient + (q.remainder != 0);
  return whole + 1 > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(whole + 1);
}

namespace checks {
static_assert(fraction_of(1, 2).quotient == 16384 && fraction_of(1, 3).quotient == 10922 &&
                  fraction_of(1, 3).remainder == 2 && fraction_of(7, 7).quotient == 32768,
              "");
static_assert(fraction_of(0, 5).quotient == 0 && fraction_of(4294967294u, 4294967295u).quotient == 32767, "");
constexpr bool sums_to_one(const fixed_taps& f) {
  int32_t s = 0;
  for (int32_t k = 0; k < f.count; ++k) s += f.weights[k];
  return s == kWeightOne;
}
// 1080 -> 224 AREA: 4.82 source pixels a tensor pixel.
static_assert(sums_to_one(fixed_weights(axis_resize(kArea, 1080, 224).current(), 1080)), "");
static_assert(fixed_weights(axis_resize(kBilinear, 1920, 1920).current(), 3840).count == 1, "equal sizes");
static_assert(most_taps(kArea, 1080, 224) == 6 && most_taps(kArea, 15, 1) == 16 && most_taps(kArea, 16, 1) == 17,
              "");
}  // namespace checks

}  // namespace ondavel
