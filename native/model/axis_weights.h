// One axis of a resize in fixed point: each tensor pixel's real weights
// (resample.h: whole numbers over the axis's denominator) as whole numbers
// summing to exactly kWeightOne, the same on every path.
//
// Every weight but a pixel's last is its real weight times 2^14 rounded
// down; the last takes the rest, so it is at least its real weight and all
// are at least 0. Why that is close enough: let d_k be tap k's fixed weight
// over 2^14 less its real weight. The d_k sum to 0, only the last is
// positive, and it is below (taps - 1) / 2^14. For samples s_k in 0..255 the
// error sum d_k s_k therefore lies within 255 (taps - 1) / 2^14, below 0.234
// for at most kMaxTaps taps. A resize does that twice (once per axis) and
// rounds once between (the vertical sums keep 7 fraction bits: at most
// 1/256), so the value before the final rounding is within 0.472 of the real
// one r, and rounding it half up gives floor(r) or ceil(r); nearly always
// the nearest, since the error is that large only for extreme samples. An
// axis whose pixels take more than kMaxTaps source pixels (AREA shrinking
// more than about 15 times) is summed exactly instead (see tensor_fill.cpp).
//
// Equal sizes, NEAREST and every single tap are weight 2^14 alone: the
// source pixel itself.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <utility>

#include "line_passes.h"
#include "resample.h"

namespace ondavel {

// floor(2^14 * part / whole) for 0 <= part <= whole, whole >= 1: fifteen
// steps of long division, no divide instruction.
constexpr int32_t weight_of(uint32_t part, uint32_t whole) {
  if (part >= whole) return kWeightOne;
  uint64_t rest = part;
  int32_t q = 0;
  for (int bit = 0; bit < kWeightBits; ++bit) {
    rest <<= 1;
    q <<= 1;
    if (rest >= whole) rest -= whole, q |= 1;
  }
  return q;
}

// The fixed weights of one tensor pixel: taps source pixels from first
// (an index within the source run), in increasing source order.
struct fixed_taps {
  int32_t first, count;
  int16_t weights[kMaxTaps];
};

// t's weights in fixed point, in the order of t's source pixels: first,
// middle ones, last, then zeros. Laid out element by element, as GCC makes a
// zeroed array a memset call on ARM, and there is no libc.
struct tap_weights {
  int32_t count;
  int16_t first, middle, last;
};
constexpr int16_t weight_at(const tap_weights& w, int32_t k) {
  return k >= w.count ? 0 : k == w.count - 1 ? w.last : k == 0 ? w.first : w.middle;
}
template <size_t... K>
constexpr fixed_taps laid_out(const taps& t, const tap_weights& w, std::index_sequence<K...>) {
  return {t.first, t.count, {weight_at(w, int32_t(K))...}};
}
constexpr fixed_taps fixed_weights(const taps& t, uint32_t denominator) {
  const int32_t first = weight_of(t.first_weight, denominator), middle = weight_of(t.middle_weight, denominator);
  const int32_t used = t.count < 2 ? 0 : first + (t.count - 2) * middle;
  return laid_out(t, {t.count, int16_t(first), int16_t(middle), int16_t(kWeightOne - used)},
                  std::make_index_sequence<kMaxTaps>());
}

// The most source pixels any tensor pixel of the axis takes. AREA takes
// the most where a pixel's interval starts just before a source pixel
// ends: at most ceil(m / n) + 1.
constexpr int32_t most_taps(filter_id filter, int32_t m, int32_t n) {
  if (filter == kNearest || m == n) return 1;
  if (filter == kBilinear || m < n) return 2;
  const quotient_remainder q = long_divide(uint64_t(m), uint64_t(n));  // no 64-bit divide call on 32-bit ARM
  const uint64_t whole = q.quotient + (q.remainder != 0);
  return whole + 1 > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(whole + 1);
}

namespace checks {
static_assert(weight_of(1, 2) == 8192 && weight_of(1, 3) == 5461 && weight_of(7, 7) == kWeightOne, "");
static_assert(weight_of(0, 5) == 0 && weight_of(4294967294u, 4294967295u) == 16383, "");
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
