// The constants of the x86 kernels' form of the 16-bit window, shared by
// the SSSE3 and AVX2 kernels (constants only; see row_kernel.h).
#pragma once

#include <stdint.h>

#include "sixteen_bit_form.h"

namespace ondavel {
namespace x86_form {

namespace sb = sixteen_bit;

// pmaddubsw multiplies unsigned bytes by signed ones, so luma enters as the
// signed L - 128 and its product carries -149 * 128 where the window has
// -16384; each chroma term adds the difference.
constexpr int32_t kLumaBiasFix = sb::kLumaGain8 * 128 + sb::kWindowBias;  // 2688
// The range of that luma product.
constexpr int32_t kLumaLow = sb::kLumaGain8 * -128, kLumaHigh = sb::kLumaGain8 * (255 - 16 - 128);
// For a byte c, mulhi(c << 8, 32 k) = floor(c k / 8): each chroma product
// over 8, whole, in one multiply.
constexpr int32_t kEighth = 32;
// Red's multiplier needs all 16 bits, so it takes V unsigned:
// floor(1634 V / 8) = floor(1634 v / 8) + 26144.
constexpr int32_t kRedOffset = kVToRed * 128 / 8;
// Blue: floor(2066 u / 8) = 256 u + floor(18 u / 8).
constexpr int32_t kBlueSmall = kUToBlue - 8 * sb::kBlueU;
static_assert(kVToRed * 128 % 8 == 0 && sb::kBlueU == 256, "the splits are exact");
static_assert(kVToRed * kEighth <= UINT16_MAX && kVToGreen * kEighth <= INT16_MAX && kUToGreen * kEighth <= INT16_MAX &&
                  kBlueSmall * kEighth <= INT16_MAX,
              "multipliers fit 16 bits");
// The operands of each saturating add are the true values.
static_assert(kVToRed * 255 / 8 - kRedOffset + kLumaBiasFix <= INT16_MAX && kLumaBiasFix - kRedOffset >= INT16_MIN,
              "red term fits");
static_assert((kVToGreen + kUToGreen) * 128 / 8 + kLumaBiasFix <= INT16_MAX, "green term fits");
static_assert(kLumaHigh + kLumaBiasFix + kBlueSmall * 127 / 8 <= INT16_MAX &&
                  kLumaLow + kLumaBiasFix - kBlueSmall * 128 / 8 >= INT16_MIN,
              "blue's small part adds without saturation");

// Every matrix in the same lane arithmetic. With v = V - 128, u = U - 128
// and P = luma_gain8 * (max(Y - black, 0) - 128) (one pmaddubsw), each
// channel's S' is P plus its term:
//   red:   mulhi_epu16(V << 8, red_multiplier) + red_add
//   green: when u's coefficient is whole eighths (BT.601),
//          mulhi(v << 8, green_v_multiplier) - mulhi(u << 8, green_u_multiplier)
//          + bias, as red and blue; otherwise (BT.709)
//          ((8 bias - (rest_v v + rest_u u)) >> 3) - (green_v v + green_u u),
//          both sums one pmaddubsw each: the coefficients' whole eighths and
//          what is left of them, so the floor of the pair is taken once
//   blue:  when floor(k u / 8) fits 16 bits (BT.601 full), one term as red:
//          mulhi_epu16(U << 8, blue_multiplier) + blue_add; otherwise
//          mulhi(u << 8, blue_multiplier) + blue_add without saturation, then
//          u << 8 with it: floor(k u / 8) = 256 u + floor((k - 2048) u / 8)
// bias moves P into the window and carries the rounding: floor((T + 512) / 8)
// = floor(T / 8) + 64.
struct matrix_form {
  int32_t luma_gain8, black;
  int32_t bias;
  int32_t red_multiplier, red_add;
  bool green_by_multiplies;
  int32_t green_v_multiplier, green_u_multiplier;
  int32_t green_v, green_u, rest_v, rest_u;  // unsigned bytes
  bool blue_whole;
  int32_t blue_multiplier, blue_add;
};

constexpr matrix_form form_of(const colour_matrix& m) {
  const int32_t gain8 = m.luma_gain / 8;
  const int32_t bias = gain8 * 128 + sb::kWindowBias + m.rounding / 8;
  const bool whole_blue = m.u_to_blue * 128 / 8 <= INT16_MAX;
  return {gain8,
          m.black,
          bias,
          m.v_to_red * kEighth,
          bias - m.v_to_red * 128 / 8,
          m.u_to_green % 8 == 0,
          -m.v_to_green * kEighth,
          m.u_to_green * kEighth,
          m.v_to_green / 8,
          m.u_to_green / 8,
          m.v_to_green % 8,
          m.u_to_green % 8,
          whole_blue,
          (whole_blue ? m.u_to_blue : m.u_to_blue - 8 * sb::kBlueU) * kEighth,
          whole_blue ? bias - m.u_to_blue * 128 / 8 : bias};
}

inline constexpr matrix_form kForms[kMatrixCount] = {form_of(kBt601VideoMatrix), form_of(kBt601FullMatrix),
                                                      form_of(kBt709VideoMatrix)};

namespace checks {

constexpr bool fits16(int32_t x) { return x >= INT16_MIN && x <= INT16_MAX; }
constexpr int32_t floor_div8(int32_t x) { return x >= 0 ? x / 8 : -((-x + 7) / 8); }
constexpr int32_t mulhi(int32_t a, int32_t b) { return (a * b) >> 16; }  // both signed 16-bit
constexpr int32_t mulhi_unsigned(int32_t a, int32_t b) { return int32_t((uint32_t(a) * uint32_t(b)) >> 16); }
constexpr int32_t luma_low(const matrix_form& f) { return f.luma_gain8 * -128; }
constexpr int32_t luma_high(const matrix_form& f) { return f.luma_gain8 * (255 - f.black - 128); }

// What a term must be: floor((T + rounding) / 8), moved into the window
// and past P's -128 * gain8.
constexpr int32_t wanted(const colour_matrix& m, int32_t t) {
  return floor_div8(t + m.rounding) + m.luma_gain / 8 * 128 + sb::kWindowBias;
}

constexpr bool lanes_hold(const colour_matrix& m, const matrix_form& f) {
  if (m.luma_gain % 8 != 0 || m.rounding % 8 != 0 || f.luma_gain8 > 255 || f.black < 0 || f.black > 127) return false;
  if (f.red_multiplier > UINT16_MAX || (f.blue_whole ? f.blue_multiplier > UINT16_MAX : !fits16(f.blue_multiplier)))
    return false;
  if (!fits16(f.green_v_multiplier) || !fits16(f.green_u_multiplier)) return false;
  if (f.green_v > 255 || f.green_u > 255 || f.rest_v > 7 || f.rest_u > 7) return false;
  return fits16(f.bias) && fits16(luma_high(f)) && fits16(luma_low(f));
}

// Red and blue: every c; each operand of the saturating add is a true
// 16-bit value, and blue's first add does not overflow.
constexpr bool single_terms_exact(const colour_matrix& m, const matrix_form& f) {
  for (int32_t c = -128; c < 128; ++c) {
    const int32_t red = mulhi_unsigned((c + 128) << 8, f.red_multiplier) + f.red_add;
    if (!fits16(red) || red != wanted(m, m.v_to_red * c)) return false;
    if (f.blue_whole) {
      const int32_t blue = mulhi_unsigned((c + 128) << 8, f.blue_multiplier) + f.blue_add;
      if (!fits16(blue) || blue != wanted(m, m.u_to_blue * c)) return false;
      continue;
    }
    const int32_t blue_small = mulhi(c * 256, f.blue_multiplier) + f.blue_add;
    if (blue_small + 256 * c != wanted(m, m.u_to_blue * c)) return false;
    if (!fits16(luma_high(f) + blue_small) || !fits16(luma_low(f) + blue_small)) return false;
  }
  return true;
}

// Green: every (v, u) in the rows from v_first on.
constexpr bool green_exact(const colour_matrix& m, const matrix_form& f, int32_t v_first, int32_t v_end) {
  for (int32_t v = v_first; v < v_end; ++v) {
    for (int32_t u = -128; u < 128; ++u) {
      const int32_t whole = f.green_v * v + f.green_u * u, rest = f.rest_v * v + f.rest_u * u;
      const int32_t v_part = mulhi(v * 256, f.green_v_multiplier), u_part = mulhi(u * 256, f.green_u_multiplier);
      const int32_t green = f.green_by_multiplies ? v_part - u_part + f.bias : ((8 * f.bias - rest) >> 3) - whole;
      if (f.green_by_multiplies ? !fits16(v_part - u_part) || u_part * 8 != m.u_to_green * u
                                : !fits16(whole) || !fits16(8 * f.bias - rest))
        return false;
      if (!fits16(green)) return false;
      if (green != wanted(m, -m.v_to_green * v - m.u_to_green * u)) return false;
    }
  }
  return true;
}

// sat8(sat16(S') >> 7) + 128 is clamp(floor((S' + 16384) / 128), 0, 255) for
// every sum of two 16-bit operands; both sides change only where S' crosses
// a multiple of 128, so those points settle it.
constexpr int32_t clamp(int32_t x, int32_t low, int32_t high) { return x < low ? low : x > high ? high : x; }
constexpr bool window_right() {
  for (int32_t k = -512; k < 512; ++k) {
    for (int32_t s = 128 * k - 1; s <= 128 * k; ++s) {
      const int32_t lanes = clamp(clamp(s, INT16_MIN, INT16_MAX) >> 7, -128, 127) + 128;
      if (lanes != clamp((s - sb::kWindowBias) >> 7, 0, 255)) return false;
    }
  }
  return true;
}
static_assert(window_right(), "the window gives the clamped channel");

#define ONDAVEL_X86_FORM_CHECKS(m, f)                                                              \
  static_assert(lanes_hold(m, f), "constants fit their lanes");                                    \
  static_assert(single_terms_exact(m, f), "red and blue terms are exact");                         \
  static_assert(green_exact(m, f, -128, -64) && green_exact(m, f, -64, 0), "green is exact, v < 0"); \
  static_assert(green_exact(m, f, 0, 64) && green_exact(m, f, 64, 128), "green is exact, v >= 0")
ONDAVEL_X86_FORM_CHECKS(kBt601VideoMatrix, kForms[kBt601Video]);
ONDAVEL_X86_FORM_CHECKS(kBt601FullMatrix, kForms[kBt601Full]);
ONDAVEL_X86_FORM_CHECKS(kBt709VideoMatrix, kForms[kBt709Video]);
#undef ONDAVEL_X86_FORM_CHECKS
static_assert(kForms[kBt601Video].bias == kLumaBiasFix && !kForms[kBt601Video].blue_whole && kForms[kBt601Full].blue_whole,
              "BT.601 video keeps its constants; full range has one blue term");

}  // namespace checks

}  // namespace x86_form
}  // namespace ondavel
