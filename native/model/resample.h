// One axis of a resize, from m source pixels to n destination pixels, as
// integer weights: destination pixel j is the weighted sum of a run of
// source pixels divided by the axis's denominator, exactly the real-valued
// filter (no weight is rounded). The walk goes j = 0, 1, ... with one
// division at its start and none per pixel.
#pragma once

#include <stdint.h>

#include "core/long_division.h"

namespace ondavel {

// Numbered as ModelInput's constants.
enum filter_id : int32_t {
  kNearest = 0,   // pixel floor((2j + 1) m / 2n)
  kBilinear = 1,  // half-pixel centres x = (j + 1/2) m / n - 1/2, taps clamped to the source
  kArea = 2,      // the overlap of [j m / n, (j + 1) m / n) with each pixel; BILINEAR where it grows
};
constexpr int32_t kFilterCount = kArea + 1;

// Source pixels first .. first + count - 1 (indices within the source run),
// weighted first_weight, middle_weight each between, then last_weight; the
// weights sum to the axis's denominator. count 1 has first_weight only.
struct taps {
  int32_t first, count;
  uint32_t first_weight, middle_weight, last_weight;
};

class axis_resize {
 public:
  // m >= 1 (below 2^31), 1 <= n <= 16384.
  constexpr axis_resize(filter_id filter, int32_t m, int32_t n) : m_(uint32_t(m)), n_(uint32_t(n)) {
    kind_ = filter == kArea && m < n ? kBilinear : filter;
    // A running numerator t_j = t_0 + j * step, kept as index = floor(t / modulus)
    // and rest = t mod modulus. NEAREST: t = (2j + 1) m over 2n; BILINEAR:
    // t = (2j + 1) m - n over 2n, the tap position; AREA: t = (j + 1) m over n,
    // the end of pixel j's interval.
    modulus_ = kind_ == kArea ? n_ : 2 * n_;
    const quotient_remainder step = long_divide(m_, n_);
    step_index_ = uint32_t(step.quotient);
    step_rest_ = uint32_t(kind_ == kArea ? step.remainder : 2 * step.remainder);
    if (kind_ == kNearest || (kind_ == kBilinear && m_ >= n_)) {
      const quotient_remainder start = long_divide(kind_ == kNearest ? m_ : m_ - n_, modulus_);
      index_ = int32_t(start.quotient), rest_ = uint32_t(start.remainder);
    } else if (kind_ == kBilinear) {
      index_ = -1, rest_ = m_ + n_;
    } else {
      index_ = int32_t(step_index_), rest_ = step_rest_;
    }
  }

  constexpr uint32_t denominator() const { return kind_ == kNearest ? 1 : kind_ == kArea ? m_ : 2 * n_; }

  constexpr taps current() const {
    const uint32_t whole = denominator();
    if (kind_ == kNearest) return {index_, 1, whole, 0, 0};
    if (kind_ == kBilinear) {
      const int32_t last = int32_t(m_ - 1);
      if (index_ < 0) return {0, 1, whole, 0, 0};
      if (index_ >= last) return {last, 1, whole, 0, 0};
      if (rest_ == 0) return {index_, 1, whole, 0, 0};
      return {index_, 2, whole - rest_, 0, rest_};
    }
    const int32_t last = rest_ == 0 ? index_ - 1 : index_;
    const int32_t count = last - start_index_ + 1;
    if (count == 1) return {start_index_, 1, whole, 0, 0};
    return {start_index_, count, n_ - start_rest_, n_, rest_ == 0 ? n_ : rest_};
  }

  constexpr void advance() {
    start_index_ = index_, start_rest_ = rest_;
    index_ += int32_t(step_index_);
    rest_ += step_rest_;
    if (rest_ >= modulus_) rest_ -= modulus_, ++index_;
  }

 private:
  uint32_t m_ = 0, n_ = 0;
  filter_id kind_ = kNearest;
  uint32_t modulus_ = 1, step_index_ = 0, step_rest_ = 0;
  int32_t index_ = 0;
  uint32_t rest_ = 0;
  int32_t start_index_ = 0;  // AREA: where pixel j's interval starts
  uint32_t start_rest_ = 0;
};

}  // namespace ondavel
