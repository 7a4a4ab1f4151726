// BT.601 video-range YUV to RGB in 10-bit fixed point, one pixel at a time.
#pragma once

#include <stdint.h>

namespace ondavel {

// BT.601 coefficients times 1024, rounded.
constexpr int32_t kLumaGain = 1192;   // 1.164
constexpr int32_t kVToRed = 1634;     // 1.596
constexpr int32_t kVToGreen = 833;    // 0.813
constexpr int32_t kUToGreen = 400;    // 0.391
constexpr int32_t kUToBlue = 2066;    // 2.018

constexpr int kFractionBits = 10;
// Largest fixed-point sum whose integer part is 255.
constexpr int32_t kSumMax = (256 << kFractionBits) - 1;

struct rgb_triple {
  int32_t r, g, b;
};

// Luma below 16 counts as 16, so this term is never negative.
constexpr int32_t luma_term(int32_t y) { return y >= 16 ? kLumaGain * (y - 16) : 0; }

// Clamp before the shift; the fraction is truncated, never rounded.
constexpr int32_t channel_from_sum(int32_t sum) {
  return (sum < 0 ? 0 : sum > kSumMax ? kSumMax : sum) >> kFractionBits;
}

// y, u, v are unsigned 8-bit samples; each result channel is 0..255.
constexpr rgb_triple yuv_to_rgb(int32_t y, int32_t u, int32_t v) {
  const int32_t luma = luma_term(y);
  const int32_t cu = u - 128;
  const int32_t cv = v - 128;
  return {channel_from_sum(luma + kVToRed * cv),
          channel_from_sum(luma - kVToGreen * cv - kUToGreen * cu),
          channel_from_sum(luma + kUToBlue * cu)};
}

namespace checks {
constexpr bool same(rgb_triple a, int32_t r, int32_t g, int32_t b) {
  return a.r == r && a.g == g && a.b == b;
}
static_assert(same(yuv_to_rgb(16, 128, 128), 0, 0, 0), "video black");
static_assert(same(yuv_to_rgb(0, 128, 128), 0, 0, 0), "luma below 16 is black");
static_assert(same(yuv_to_rgb(235, 128, 128), 254, 254, 254), "video white truncates");
static_assert(same(yuv_to_rgb(236, 128, 128), 255, 255, 255), "first full white");
static_assert(same(yuv_to_rgb(255, 0, 255), 255, 224, 19), "red clamps high alone");
static_assert(same(yuv_to_rgb(0, 0, 255), 202, 0, 0), "green and blue clamp low");
}  // namespace checks

}  // namespace ondavel
