// The conversion rearranged for speed. The pixels of a 2 x 2 block share one
// V, U pair, so its chroma terms are formed once for all of them. Two forms,
// each the fastest somewhere; both give exactly the bytes of yuv_to_rgb,
// which a test checks for every (Y, U, V). Each reads its matrix from a
// record of its own (coefficients), made at compile time for a walk of one
// matrix and at run time for the walk that takes any.
#pragma once

#include <stdint.h>

#include <type_traits>

#include "colour/yuv_to_rgb.h"
#include "kernels/scalar/fixed_multiply.h"
#include "rgb_writers.h"

namespace ondavel {

// max(x, 0): on ARM one clear by the shifted sign, which GCC would split in
// two.
__attribute__((always_inline)) inline int32_t not_below_zero(int32_t x) {
#if defined(__arm__)
  int32_t out;
  __asm__("bic %0, %1, %1, asr #31" : "=r"(out) : "r"(x));
  return out;
#else
  return x & ~(x >> 31);
#endif
}

// A sum outside 0..kSumMax moved to one that gives the same channel: on ARM
// the clear above, then a compare and a conditional move of 255 << 10 (kSumMax
// itself is no ARM immediate).
__attribute__((always_inline)) inline int32_t clamped_sum(int32_t sum) {
  const int32_t not_negative = not_below_zero(sum);
  return not_negative > kSumMax ? 255 << kFractionBits : not_negative;
}

// Scalar form: the three fixed-point sums, and one range test that lets
// most pixels of a camera frame skip the clamps. The rounding term rides in
// the chroma terms.
struct range_tested_pixels {
  struct terms {
    int32_t red, green, blue;
  };
  using coefficients = ondavel::coefficients;

  static constexpr coefficients coefficients_for(const colour_matrix& m) { return coefficients_of(m); }

  __attribute__((always_inline)) static terms terms_of(const coefficients& k, int32_t u, int32_t v) {
    const int32_t cu = u - 128;
    const int32_t cv = v - 128;
    return {red_term(k, cv) + k.rounding, green_term(k, cu, cv) + k.rounding, blue_term(k, cu) + k.rounding};
  }

  template <typename Writer>
  __attribute__((always_inline)) static void write(const coefficients& k, int32_t y, terms c, const rgb_cb_ctx* ctx,
                                                   Writer writer) {
    const int32_t above_black = y - k.black;
    if (k.black > 0 && __builtin_expect(above_black < 0, 0)) {
      // Luma below black counts as black: the sums are the chroma terms
      // alone. The sign test comes first, so y - black need not stay live
      // past the sums.
      write_clamped(c.red, c.green, c.blue, ctx, writer);
      return;
    }
    const int32_t r = luma_plus(k, above_black, c.red);
    const int32_t g = luma_plus(k, above_black, c.green);
    const int32_t b = luma_plus(k, above_black, c.blue);
    // kSumMax is all ones, so one unsigned compare of the OR asks whether the
    // three sums all lie in 0..kSumMax.
    if (__builtin_expect(static_cast<uint32_t>(r | g | b) <= static_cast<uint32_t>(kSumMax), 1)) {
      write_in_range(r, g, b, ctx, writer);
    } else {
      write_clamped(r, g, b, ctx, writer);
    }
  }

 private:
  // Each branch calls the writer itself, so the fast one folds its shifts
  // into the writer's stores. The branch hints keep the fast path straight.
  template <typename Writer>
  __attribute__((always_inline)) static void write_in_range(int32_t r, int32_t g, int32_t b, const rgb_cb_ctx* ctx,
                                                            Writer writer) {
    // Tell the compiler so, and the writers' masks fold away.
    if (static_cast<uint32_t>(r) > kSumMax || static_cast<uint32_t>(g) > kSumMax ||
        static_cast<uint32_t>(b) > kSumMax)
      __builtin_unreachable();
    writer(r >> kFractionBits, g >> kFractionBits, b >> kFractionBits, ctx);
  }

  // The clamping branches write through a copy of the destination hidden
  // from the optimiser: were their stores merged with the fast branch's,
  // the fast channels would be masked to bytes again before byte stores.
  template <typename Writer>
  __attribute__((always_inline)) static void write_clamped(int32_t r, int32_t g, int32_t b, const rgb_cb_ctx* ctx,
                                                           Writer writer) {
    rgb_cb_ctx apart = *ctx;
    __asm__("" : "+r"(apart.dst));
    write_in_range(clamped_sum(r), clamped_sum(g), clamped_sum(b), &apart, writer);
  }
};

// Vector form, branch-free, for compilers that vectorise the walk: 16-bit
// lanes hold twice as many pixels as 32-bit ones. With L = max(Y - black, 0),
// the luma gain 1024 + F and a chroma term T (rounding included)
// = 1024 q + rem (0 <= rem < 1024), a channel is
//   ((1024 + F) L + T) >> 10 = L + q + ((F L + rem) >> 10),
// and every part of the right-hand side fits in 16 bits: F L + rem is at
// most 168 * 239 + 1023 = 41175. Clamping to 0..255 after the shift gives the
// same bytes as clamping the sum before it.
struct split_pixels {
  struct split_term {
    int16_t whole;      // T >> 10
    uint16_t fraction;  // T & 1023
  };
  struct terms {
    split_term red, green, blue;
  };

  // c K (c in -128..127) with 16-bit products only, which keeps the
  // vectorised walk in 16-bit lanes: for the smallest power of two S with
  // 64 K / S within int16, the high half of (S c) * (64 K / S) is
  // (64 c K) >> 16 = (c K) >> 10, and the low ten bits of c K survive a
  // 16-bit product.
  struct split_factor {
    int16_t k, scale, scaled;  // K, S, 64 K / S
  };
  struct coefficients {
    split_factor v_to_red, minus_v_to_green, minus_u_to_green, u_to_blue;
    int16_t black;
    uint16_t luma_gain_fraction;  // the luma gain less 1024: 168 or 0
    split_term rounding;
  };

  static constexpr split_factor factor_for(int32_t k) {
    int32_t s = 1;
    while (64 * k / s > INT16_MAX || 64 * k / s < INT16_MIN) s *= 2;
    return {static_cast<int16_t>(k), static_cast<int16_t>(s), static_cast<int16_t>(64 * k / s)};
  }
  static constexpr bool splits(int32_t k) {
    const split_factor f = factor_for(k);
    return 64 * k % f.scale == 0 && 128 * f.scale <= 32768;  // both factors fit in 16 bits
  }
  static constexpr bool fits(const colour_matrix& m) {
    const int32_t fraction = m.luma_gain - (1 << kFractionBits);
    return fraction >= 0 && fraction * (255 - m.black) + 1023 <= UINT16_MAX && splits(m.v_to_red) &&
           splits(-m.v_to_green) && splits(-m.u_to_green) && splits(m.u_to_blue);
  }
  static constexpr coefficients coefficients_for(const colour_matrix& m) {
    return {factor_for(m.v_to_red),
            factor_for(-m.v_to_green),
            factor_for(-m.u_to_green),
            factor_for(m.u_to_blue),
            static_cast<int16_t>(m.black),
            static_cast<uint16_t>(m.luma_gain - (1 << kFractionBits)),
            {static_cast<int16_t>(m.rounding >> kFractionBits),
             static_cast<uint16_t>(m.rounding & ((1 << kFractionBits) - 1))}};
  }

  __attribute__((always_inline)) static split_term split_product(int32_t c, split_factor f) {
    const int32_t high = (static_cast<int16_t>(c * f.scale) * f.scaled) >> 16;
    const uint16_t low = static_cast<uint16_t>(static_cast<uint16_t>(c * f.k) & ((1 << kFractionBits) - 1));
    return {static_cast<int16_t>(high), low};
  }

  __attribute__((always_inline)) static split_term add(split_term a, split_term b) {
    const uint16_t fraction = static_cast<uint16_t>(a.fraction + b.fraction);
    return {static_cast<int16_t>(a.whole + b.whole + (fraction >> kFractionBits)),
            static_cast<uint16_t>(fraction & ((1 << kFractionBits) - 1))};
  }

  __attribute__((always_inline)) static terms terms_of(const coefficients& k, int32_t u, int32_t v) {
    const int32_t cu = u - 128;
    const int32_t cv = v - 128;
    // A truncating matrix made at compile time adds nothing.
    const bool rounds = k.rounding.whole != 0 || k.rounding.fraction != 0;
    const split_term red = split_product(cv, k.v_to_red);
    const split_term green = add(split_product(cv, k.minus_v_to_green), split_product(cu, k.minus_u_to_green));
    const split_term blue = split_product(cu, k.u_to_blue);
    if (__builtin_constant_p(rounds) && !rounds) return {red, green, blue};
    return {add(red, k.rounding), add(green, k.rounding), add(blue, k.rounding)};
  }

  static constexpr int32_t clamp_byte(int32_t x) { return x < 0 ? 0 : x > 255 ? 255 : x; }

  __attribute__((always_inline)) static int32_t channel(uint16_t luma, uint16_t luma_fraction, split_term t) {
    const uint16_t carry = static_cast<uint16_t>(static_cast<uint16_t>(luma_fraction + t.fraction) >> kFractionBits);
    return clamp_byte(static_cast<int16_t>(luma + t.whole + carry));
  }

  template <typename Writer>
  __attribute__((always_inline)) static void write(const coefficients& k, int32_t y, terms c, const rgb_cb_ctx* ctx,
                                                   Writer writer) {
    const uint16_t luma = static_cast<uint16_t>(y > k.black ? y - k.black : 0);
    const uint16_t luma_fraction = static_cast<uint16_t>(luma * k.luma_gain_fraction);
    writer(channel(luma, luma_fraction, c.red), channel(luma, luma_fraction, c.green),
           channel(luma, luma_fraction, c.blue), ctx);
  }
};

namespace checks {
constexpr bool every_matrix_splits() {
  for (const colour_matrix* m : kMatrices)
    if (!split_pixels::fits(*m)) return false;
  return true;
}
static_assert(every_matrix_splits(), "every matrix splits into 16-bit parts");
}  // namespace checks

// 32-bit ARM has no vector unit to use: the scalar form everywhere. Other
// targets vectorise the 4-byte orders well; 3-byte pixels vectorise badly,
// so they stay scalar, as does a walk whose order is read at run time.
template <int32_t Bytes>
#if defined(__arm__)
using pixels_for = range_tested_pixels;
#else
using pixels_for = std::conditional_t<Bytes == 4, split_pixels, range_tested_pixels>;
#endif

}  // namespace ondavel
