// The 16-bit window the vector kernels sum each channel in, and the integer
// helpers their forms and proofs share. Constants and constexpr functions
// only (see row_kernel.h).
//
// With g = luma_gain / 8 and the rounding a multiple of 8, a channel's
// fixed-point sum X over 8 is S = g L + floor((T + rounding) / 8) for the
// chroma term T, and the channel is clamp(floor(S / 128), 0, 255). S needs
// 17 bits, but only -16384 .. 16383 around 16384 decides a channel, so the
// kernels keep S' = S + kWindowBias in a signed 16-bit lane.
#pragma once

#include <stdint.h>

#include "../yuv_to_rgb.h"

namespace ondavel {
namespace window {

constexpr int32_t kWindowBias = -16384;

constexpr int64_t floor_div(int64_t x, int64_t d) { return x >= 0 ? x / d : -((-x + d - 1) / d); }
constexpr bool fits16(int64_t x) { return x >= INT16_MIN && x <= INT16_MAX; }
constexpr int32_t clamp(int32_t x, int32_t low, int32_t high) { return x < low ? low : x > high ? high : x; }

// Whether a matrix has a 16-bit form at all: its gain and rounding divide
// by 8.
constexpr bool in_eighths(const colour_matrix& m) { return m.luma_gain % 8 == 0 && m.rounding % 8 == 0; }
constexpr bool all_in_eighths() {
  for (const colour_matrix* m : kMatrices)
    if (!in_eighths(*m)) return false;
  return true;
}
static_assert(all_in_eighths(), "every matrix's gain and rounding divide by 8");

}  // namespace window
}  // namespace ondavel
