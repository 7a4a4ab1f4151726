// The x86 kernels' form of the 16-bit window of window_form.h, shared by
// the SSSE3 and AVX2 kernels (constants and constexpr functions only; see
// row_kernel.h).
#pragma once

#include <stdint.h>

#include "../yuv_to_rgb.h"
#include "window_form.h"

namespace ondavel {
namespace x86_form {

// For a byte c, mulhi(c << 8, 32 k) = floor(c k / 8): each chroma product
// over 8, whole, in one multiply.
constexpr int32_t kEighth = 32;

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
  const int32_t gain8 = window::luma_gain8(m);
  const int32_t bias = gain8 * 128 + window::kWindowBias + m.rounding / 8;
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
          (whole_blue ? m.u_to_blue : m.u_to_blue - 2048) * kEighth,
          whole_blue ? bias - m.u_to_blue * 128 / 8 : bias};
}

// The form of matrix_id Matrix, for the kernels' templates.
template <int32_t Matrix>
inline constexpr matrix_form kFormOf = form_of(*kMatrices[Matrix]);

namespace checks {

using window::fits16;
using window::mulhi;
constexpr int32_t luma_low(const matrix_form& f) { return f.luma_gain8 * -128; }
constexpr int32_t luma_high(const matrix_form& f) { return f.luma_gain8 * (255 - f.black - 128); }

// What a term must be: floor((T + rounding) / 8), moved into the window
// and past P's -128 * gain8.
constexpr int32_t wanted(const colour_matrix& m, int32_t t) {
  return window::chroma_eighths(m, t) + window::luma_gain8(m) * 128 + window::kWindowBias;
}

constexpr bool lanes_hold(const colour_matrix& m, const matrix_form& f) {
  if (!window::in_eighths(m) || f.luma_gain8 > 255 || f.black < 0 || f.black > 127) return false;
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
    const int32_t red = mulhi((c + 128) << 8, f.red_multiplier) + f.red_add;
    if (!fits16(red) || red != wanted(m, m.v_to_red * c)) return false;
    if (f.blue_whole) {
      const int32_t blue = mulhi((c + 128) << 8, f.blue_multiplier) + f.blue_add;
      if (!fits16(blue) || blue != wanted(m, m.u_to_blue * c)) return false;
      continue;
    }
    const int32_t blue_small = mulhi(c * 256, f.blue_multiplier) + f.blue_add;
    if (blue_small + 256 * c != wanted(m, m.u_to_blue * c)) return false;
    if (!fits16(luma_high(f) + blue_small) || !fits16(luma_low(f) + blue_small)) return false;
  }
  return true;
}

// Green: every (v, u).
constexpr bool green_exact(const colour_matrix& m, const matrix_form& f) {
  for (int32_t v = -128; v < 128; ++v) {
    const int32_t v_whole = f.green_v * v, v_rest = f.rest_v * v, v_part = mulhi(v * 256, f.green_v_multiplier);
    for (int32_t u = -128; u < 128; ++u) {
      const int32_t green =
          f.green_by_multiplies ? v_part - mulhi(u * 256, f.green_u_multiplier) + f.bias
                                : ((8 * f.bias - (v_rest + f.rest_u * u)) >> 3) - (v_whole + f.green_u * u);
      if (!fits16(green) || green != wanted(m, -m.v_to_green * v - m.u_to_green * u)) return false;
    }
  }
  // The operands before the last add. With the multiplies, u's part must be
  // exact and the parts' difference fit; otherwise both sums must fit. Each
  // is linear or monotonic in u, so u's ends bound it.
  for (int32_t c = -128; c < 128; ++c) {  // c: v, and u in u's part
    const int32_t v_part = mulhi(c * 256, f.green_v_multiplier);
    if (f.green_by_multiplies ? mulhi(c * 256, f.green_u_multiplier) * 8 != m.u_to_green * c ||
                                    !fits16(v_part - mulhi(127 * 256, f.green_u_multiplier)) ||
                                    !fits16(v_part - mulhi(-128 * 256, f.green_u_multiplier))
                              : !fits16(f.green_v * c + f.green_u * 127) || !fits16(f.green_v * c - f.green_u * 128) ||
                                    !fits16(8 * f.bias - f.rest_v * c - f.rest_u * 127) ||
                                    !fits16(8 * f.bias - f.rest_v * c + f.rest_u * 128))
      return false;
  }
  return true;
}

// Every matrix's form, each sum then taken through window_form.h's window.
constexpr bool all_forms_exact() {
  for (const colour_matrix* m : kMatrices) {
    const matrix_form f = form_of(*m);
    if (!lanes_hold(*m, f) || !single_terms_exact(*m, f) || !green_exact(*m, f)) return false;
  }
  return true;
}
static_assert(all_forms_exact(), "every matrix's x86 form is exact");
static_assert(!kFormOf<kBt601Video>.blue_whole && kFormOf<kBt601Full>.blue_whole, "full range has one blue term");

}  // namespace checks

}  // namespace x86_form
}  // namespace ondavel
