// The 16-bit window the vector kernels sum each channel in, and the integer
// helpers their forms and proofs share. Constants and constexpr functions
// only (see core/kernel.h).
//
// With g = luma_gain / 8 and the rounding a multiple of 8, a channel's
// fixed-point sum X over 8 is S = g L + floor((T + rounding) / 8) for the
// chroma term T, and the channel is clamp(floor(S / 128), 0, 255). S needs
// 17 bits, but only -16384 .. 16383 around 16384 decides a channel, so the
// kernels keep S' = S + kWindowBias in a signed 16-bit lane.
#pragma once

#include <stdint.h>

#include "colour/yuv_to_rgb.h"

namespace ondavel {
namespace window {

constexpr int32_t kWindowBias = -16384;

constexpr int64_t floor_div(int64_t x, int64_t d) { return x >= 0 ? x / d : -((-x + d - 1) / d); }
constexpr bool fits16(int64_t x) { return x >= INT16_MIN && x <= INT16_MAX; }
constexpr int32_t clamp(int32_t x, int32_t low, int32_t high) { return x < low ? low : x > high ? high : x; }
// The high half of a 16 x 16-bit product (signed or unsigned operands).
constexpr int32_t mulhi(int64_t a, int64_t b) { return int32_t(floor_div(a * b, 65536)); }

// Whether a matrix has a 16-bit form at all: its gain and rounding divide
// by 8.
constexpr bool in_eighths(const colour_matrix& m) { return m.luma_gain % 8 == 0 && m.rounding % 8 == 0; }
constexpr bool all_in_eighths() {
  for (const colour_matrix* m : kMatrices)
    if (!in_eighths(*m)) return false;
  return true;
}
static_assert(all_in_eighths(), "every matrix's gain and rounding divide by 8");

// The two parts of S: g, and floor((T + rounding) / 8) for a chroma term T.
constexpr int32_t luma_gain8(const colour_matrix& m) { return m.luma_gain / 8; }
constexpr int32_t chroma_eighths(const colour_matrix& m, int32_t t) { return int32_t(floor_div(t + m.rounding, 8)); }

// What the lanes make of S': saturated to 16 bits, shifted right by 7,
// narrowed with saturation to a signed byte, + 128 (an XOR with 0x80).
constexpr int32_t channel_of_lanes(int32_t s) {
  return clamp(int32_t(floor_div(clamp(s, INT16_MIN, INT16_MAX), 128)), -128, 127) + 128;
}
// That is the formula's channel for every sum X with floor(X / 8) = S' -
// kWindowBias and every S' that a sum of two 16-bit lanes can hold. Both
// sides change only where S' crosses a multiple of 128 (kWindowBias is
// one), so those points settle it.
constexpr bool window_exact() {
  for (int32_t k = -512; k <= 512; ++k) {
    for (int32_t s = 128 * k - 1; s <= 128 * k; ++s) {
      const int32_t x = 8 * (s - kWindowBias);
      if (channel_of_lanes(s) != channel_from_sum(x) || channel_of_lanes(s) != channel_from_sum(x + 7)) return false;
    }
  }
  return true;
}
static_assert(window_exact(), "the window gives the formula's channel");

}  // namespace window
}  // namespace ondavel
