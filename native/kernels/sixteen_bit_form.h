// The conversion in 16-bit lanes, exactly, for the vector kernels.
//
// With L = max(Y - 16, 0) and a chroma term T, a channel is
//   clamp(1192 L + T, 0, 262143) >> 10 = clamp(floor(S / 128), 0, 255),
//   S = floor((1192 L + T) / 8) = 149 L + floor(T / 8),
// because 1192 = 8 * 149. S needs 17 bits, but only its range -16384 ..
// 16383 around 16384 matters, so the kernels add it in that window with
// signed saturation:
//   S' = sat16((149 L - 16384) + t), channel = sat8(S' >> 7) + 128,
// where sat8 clamps to -128 .. 127 (a saturating narrow) and + 128 is an
// XOR of the byte with 0x80. The chroma parts t, each exactly floor(T / 8)
// and within 16 bits, with v = V - 128 and u = U - 128:
//   red:   + (204 v + (v >> 2))
//   green: - (104 v + 50 u + ((v + 7) >> 3))
//   blue:  + 256 u and + ((9 u) >> 2), the small part added first (without
//          saturation) and the large one with it: floor(2066 u / 8) spans
//          more than 16 bits on its own.
// Only constants here: kernel files must not share inline functions with
// the baseline code (see row_kernel.h).
#pragma once

#include <stdint.h>

#include "../yuv_to_rgb.h"

namespace ondavel {
namespace sixteen_bit {

constexpr int32_t kLumaGain8 = kLumaGain / 8;  // 149
constexpr int32_t kWindowBias = -16384;        // S' = S - 16384
constexpr int32_t kRedV = 204;                 // red: 204 v + (v >> 2)
constexpr int32_t kGreenV = 104;               // green: -(104 v + 50 u + ((v + 7) >> 3))
constexpr int32_t kGreenU = 50;
constexpr int32_t kBlueU = 256;  // blue: 256 u + ((9 u) >> 2)
constexpr int32_t kBlueUSmall = 9;

static_assert(kLumaGain == 8 * kLumaGain8, "the luma gain must divide by 8");

namespace checks {
constexpr int32_t floor_div8(int32_t x) { return x >= 0 ? x / 8 : -((-x + 7) / 8); }
constexpr bool splits_exact() {
  for (int32_t c = -128; c < 128; ++c) {
    if (kRedV * c + (c >> 2) != floor_div8(kVToRed * c)) return false;
    if (kBlueU * c + ((kBlueUSmall * c) >> 2) != floor_div8(kUToBlue * c)) return false;
    for (int32_t u = -128; u < 128; u += 5)
      if (-(kGreenV * c + kGreenU * u + ((c + 7) >> 3)) != floor_div8(-kVToGreen * c - kUToGreen * u)) return false;
  }
  return true;
}
static_assert(splits_exact(), "each chroma part is floor(T / 8)");
// Every sum before the saturating step fits 16 bits.
static_assert(kLumaGain8 * 239 + kWindowBias <= INT16_MAX && kWindowBias >= INT16_MIN, "luma part");
static_assert(kLumaGain8 * 239 + kWindowBias + ((kBlueUSmall * 127) >> 2) <= INT16_MAX &&
                  kWindowBias + ((kBlueUSmall * -128) >> 2) >= INT16_MIN,
              "blue's small part is added without saturation");
static_assert(kRedV * 128 + 32 <= INT16_MAX && kGreenV * 128 + kGreenU * 128 + 16 <= INT16_MAX, "chroma parts");
}  // namespace checks

// Every matrix in the same form: with g = luma_gain / 8 and rounding a
// multiple of 8, floor((gain L + T + rounding) / 8) = g L + floor(T / 8) +
// rounding / 8, so a kernel sums S = g L + chroma_eighths(T) in whatever
// window it keeps, and each channel is clamp(floor(S / 128), 0, 255).
constexpr int32_t floor_div(int32_t x, int32_t d) { return x >= 0 ? x / d : -((-x + d - 1) / d); }
constexpr int32_t luma_gain8(const colour_matrix& m) { return m.luma_gain / 8; }
constexpr int32_t chroma_eighths(const colour_matrix& m, int32_t t) { return floor_div(t, 8) + m.rounding / 8; }
constexpr bool in_eighths(const colour_matrix& m) { return m.luma_gain % 8 == 0 && m.rounding % 8 == 0; }
static_assert(in_eighths(kBt601VideoMatrix) && in_eighths(kBt601FullMatrix) && in_eighths(kBt709VideoMatrix),
              "gains and roundings divide by 8");

}  // namespace sixteen_bit
}  // namespace ondavel
