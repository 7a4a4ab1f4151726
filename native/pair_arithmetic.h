// The conversion rearranged for speed: the two pixels of a column pair share
// one V, U pair, so its chroma terms are formed once for both. Each target
// gets the form its compiler turns into the fewest instructions; both give
// exactly the bytes of yuv_to_rgb, which a test checks for every (Y, U, V).
#pragma once

#include <stdint.h>

#include "fixed_multiply.h"
#include "yuv_to_rgb.h"

namespace ondavel {

#if defined(__arm__)

// 32-bit ARM, scalar: the three fixed-point chroma sums of the pair.
struct chroma_terms {
  int32_t red, green, blue;
};

__attribute__((always_inline)) inline chroma_terms chroma_terms_of(const coefficients& k, int32_t u, int32_t v) {
  const int32_t cu = u - 128;
  const int32_t cv = v - 128;
  return {red_term(k, cv), green_term(k, cu, cv), blue_term(k, cu)};
}

// Most pixels of a camera frame have all three sums inside 0..kSumMax and
// need no clamping: one test finds them, the rest take the plain clamp.
__attribute__((always_inline)) inline rgb_triple pixel_rgb(const coefficients& k, int32_t y, chroma_terms c) {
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
    return {r >> kFractionBits, g >> kFractionBits, b >> kFractionBits};
  }
  // luma_term(y), from y - 16 so that y itself need not stay live.
  const int32_t luma = above_black > 0 ? luma_plus(k, above_black, 0) : 0;
  return {channel_from_sum(luma + c.red), channel_from_sum(luma + c.green), channel_from_sum(luma + c.blue)};
}

#else

// Elsewhere the compiler vectorises the walk, and 16-bit lanes hold twice
// as many pixels as 32-bit ones. With L = max(Y - 16, 0) and a chroma term
// T = 1024 q + rem (0 <= rem < 1024), a channel is
//   (1192 L + T) >> 10 = L + q + ((168 L + rem) >> 10),
// and every part of the right-hand side fits in 16 bits: 168 L + rem is at
// most 41175. Clamping to 0..255 after the shift gives the same bytes as
// clamping the sum before it.
struct split_term {
  int16_t whole;     // T >> 10
  uint16_t fraction; // T & 1023
};

constexpr split_term split(int32_t term) {
  return {static_cast<int16_t>(term >> kFractionBits), static_cast<uint16_t>(term & ((1 << kFractionBits) - 1))};
}

struct chroma_terms {
  split_term red, green, blue;
};

constexpr int32_t kLumaGainFraction = kLumaGain - (1 << kFractionBits);  // 168

__attribute__((always_inline)) inline chroma_terms chroma_terms_of(const coefficients&, int32_t u, int32_t v) {
  const int32_t cu = u - 128;
  const int32_t cv = v - 128;
  return {split(kVToRed * cv), split(-kVToGreen * cv - kUToGreen * cu), split(kUToBlue * cu)};
}

constexpr int32_t clamp_byte(int32_t x) { return x < 0 ? 0 : x > 255 ? 255 : x; }

__attribute__((always_inline)) inline int32_t split_channel(uint16_t luma, uint16_t luma_fraction, split_term t) {
  return clamp_byte(static_cast<int16_t>(luma + t.whole +
                                         static_cast<uint16_t>(static_cast<uint16_t>(luma_fraction + t.fraction) >>
                                                               kFractionBits)));
}

__attribute__((always_inline)) inline rgb_triple pixel_rgb(const coefficients&, int32_t y, chroma_terms c) {
  const uint16_t luma = static_cast<uint16_t>(y > 16 ? y - 16 : 0);
  const uint16_t luma_fraction = static_cast<uint16_t>(luma * kLumaGainFraction);
  return {split_channel(luma, luma_fraction, c.red), split_channel(luma, luma_fraction, c.green),
          split_channel(luma, luma_fraction, c.blue)};
}

#endif

}  // namespace ondavel
