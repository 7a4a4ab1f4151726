// The conversion rearranged for speed. The two pixels of a column pair share
// one V, U pair, so its chroma terms are formed once for both. Two forms,
// each the fastest somewhere; both give exactly the bytes of yuv_to_rgb,
// which a test checks for every (Y, U, V).
#pragma once

#include <stdint.h>

#include <type_traits>

#include "fixed_multiply.h"
#include "rgb_writers.h"
#include "yuv_to_rgb.h"

namespace ondavel {

// channel_from_sum in three ARM instructions (compare, conditional
// move-not, shift): a sum outside 0..kSumMax becomes all zeros or all ones
// by its sign, and the low eight bits after the shift are the clamp.
constexpr int32_t clamped_channel(int32_t sum) {
  const uint32_t in_range = static_cast<uint32_t>(sum) > static_cast<uint32_t>(kSumMax) ? ~(sum >> 31) : sum;
  return static_cast<int32_t>((in_range >> kFractionBits) & 0xFF);
}

// Scalar form: the three fixed-point sums, and one range test that lets
// most pixels of a camera frame skip the clamps.
struct range_tested_pixels {
  struct terms {
    int32_t red, green, blue;
  };

  __attribute__((always_inline)) static terms terms_of(const coefficients& k, int32_t u, int32_t v) {
    const int32_t cu = u - 128;
    const int32_t cv = v - 128;
    return {red_term(k, cv), green_term(k, cu, cv), blue_term(k, cu)};
  }

  // Each branch calls the writer itself, so the fast one folds its shifts
  // into the writer's stores.
  template <rgb_cb Writer>
  __attribute__((always_inline)) static void write(const coefficients& k, int32_t y, terms c, const rgb_cb_ctx* ctx) {
    const int32_t above_black = y - 16;
    const int32_t r = luma_plus(k, above_black, c.red);
    const int32_t g = luma_plus(k, above_black, c.green);
    const int32_t b = luma_plus(k, above_black, c.blue);
    // kSumMax is all ones, so one unsigned compare of the OR asks whether the
    // three sums and y - 16 all lie in 0..kSumMax.
    if (static_cast<uint32_t>(r | g | b | above_black) <= static_cast<uint32_t>(kSumMax)) {
      // Tell the compiler so, and the writers' masks fold away.
      if (static_cast<uint32_t>(r) > kSumMax || static_cast<uint32_t>(g) > kSumMax ||
          static_cast<uint32_t>(b) > kSumMax)
        __builtin_unreachable();
      Writer(r >> kFractionBits, g >> kFractionBits, b >> kFractionBits, ctx);
    } else if (r - c.red < 0) {
      // Luma below 16 counts as 16: the sums are the chroma terms alone. Told
      // by the sign of the luma part, so that y - 16 need not stay live.
      Writer(clamped_channel(c.red), clamped_channel(c.green), clamped_channel(c.blue), ctx);
    } else {
      Writer(clamped_channel(r), clamped_channel(g), clamped_channel(b), ctx);
    }
  }
};

// Vector form, branch-free, for compilers that vectorise the walk: 16-bit
// lanes hold twice as many pixels as 32-bit ones. With L = max(Y - 16, 0)
// and a chroma term T = 1024 q + rem (0 <= rem < 1024), a channel is
//   (1192 L + T) >> 10 = L + q + ((168 L + rem) >> 10),
// and every part of the right-hand side fits in 16 bits: 168 L + rem is at
// most 41175. Clamping to 0..255 after the shift gives the same bytes as
// clamping the sum before it.
struct split_pixels {
  struct split_term {
    int16_t whole;      // T >> 10
    uint16_t fraction;  // T & 1023
  };
  struct terms {
    split_term red, green, blue;
  };

  static constexpr int32_t kLumaGainFraction = kLumaGain - (1 << kFractionBits);  // 168

  static constexpr split_term split(int32_t term) {
    return {static_cast<int16_t>(term >> kFractionBits), static_cast<uint16_t>(term & ((1 << kFractionBits) - 1))};
  }

  // split(c * K) for c in -128..127 with 16-bit products only, which keeps
  // the vectorised walk in 16-bit lanes: the high half of
  // (S c) * (64 K / S) is (64 c K) >> 16 = (c K) >> 10, and the low ten
  // bits of c K survive a 16-bit product.
  template <int32_t K, int32_t S>
  __attribute__((always_inline)) static split_term split_product(int32_t c) {
    static_assert(64 * K % S == 0 && 64 * K / S >= INT16_MIN && 64 * K / S <= INT16_MAX && 128 * S <= 32768,
                  "both factors must fit in 16 bits");
    const int32_t high = (static_cast<int16_t>(c * S) * static_cast<int16_t>(64 * K / S)) >> 16;
    const uint16_t low = static_cast<uint16_t>(static_cast<uint16_t>(c * K) & ((1 << kFractionBits) - 1));
    return {static_cast<int16_t>(high), low};
  }

  __attribute__((always_inline)) static split_term add(split_term a, split_term b) {
    const uint16_t fraction = static_cast<uint16_t>(a.fraction + b.fraction);
    return {static_cast<int16_t>(a.whole + b.whole + (fraction >> kFractionBits)),
            static_cast<uint16_t>(fraction & ((1 << kFractionBits) - 1))};
  }

  __attribute__((always_inline)) static terms terms_of(const coefficients&, int32_t u, int32_t v) {
    const int32_t cu = u - 128;
    const int32_t cv = v - 128;
    return {split_product<kVToRed, 4>(cv), add(split_product<-kVToGreen, 2>(cv), split_product<-kUToGreen, 2>(cu)),
            split_product<kUToBlue, 8>(cu)};
  }

  static constexpr int32_t clamp_byte(int32_t x) { return x < 0 ? 0 : x > 255 ? 255 : x; }

  __attribute__((always_inline)) static int32_t channel(uint16_t luma, uint16_t luma_fraction, split_term t) {
    const uint16_t carry = static_cast<uint16_t>(static_cast<uint16_t>(luma_fraction + t.fraction) >> kFractionBits);
    return clamp_byte(static_cast<int16_t>(luma + t.whole + carry));
  }

  template <rgb_cb Writer>
  __attribute__((always_inline)) static void write(const coefficients&, int32_t y, terms c, const rgb_cb_ctx* ctx) {
    const uint16_t luma = static_cast<uint16_t>(y > 16 ? y - 16 : 0);
    const uint16_t luma_fraction = static_cast<uint16_t>(luma * kLumaGainFraction);
    Writer(channel(luma, luma_fraction, c.red), channel(luma, luma_fraction, c.green),
           channel(luma, luma_fraction, c.blue), ctx);
  }
};

// 32-bit ARM has no vector unit to use: the scalar form everywhere. Other
// targets vectorise the 32-bit output well; 24-bit pixels, three bytes
// apart, vectorise badly, so they stay scalar.
#if defined(__arm__)
template <rgb_cb Writer>
using pixels_for = range_tested_pixels;
#else
template <rgb_cb Writer>
using pixels_for = std::conditional_t<Writer == &argb_cb, split_pixels, range_tested_pixels>;
#endif

}  // namespace ondavel
