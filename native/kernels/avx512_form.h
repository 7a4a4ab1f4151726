// The AVX-512 kernel's form of the 16-bit window of window_form.h
// (constants and constexpr functions only; see row_kernel.h).
#pragma once

#include <stdint.h>

#include "../yuv_to_rgb.h"
#include "window_form.h"

namespace ondavel {
namespace avx512_form {

// One matrix in lane arithmetic. P = luma_gain * (max(Y - black, 0) - 128)
// is one vpmaddubsw of the unsigned gain and the signed luma; each term
// below, added to P, gives S' of its channel.
struct matrix_form {
  int32_t luma_gain;  // gain / 8
  int32_t black;
  int32_t red_mul, red_add;  // vpmulhuw(V << 8, red_mul) + red_add
  // vpmulhw(v << 8, green_v) + vpmulhw(u << 8, green_u) + green_add, and
  // with green_carry + floor(-(U + V) / 4) as well.
  int32_t green_v, green_u, green_add;
  bool green_carry;
  // Split: P + (vpmulhw(u << 8, blue_mul) + blue_add) without saturation,
  // then + (u << 8) with it. Otherwise one term, vpmulhuw(U << 8, blue_mul) +
  // blue_add.
  bool blue_split;
  int32_t blue_mul, blue_add;
};

// For a byte c, mulhi(c << 8, 32 k) = floor(c k / 8) and mulhi(c << 8, 256 k)
// = c k, so each coefficient over 8 costs one multiply. A green pair is
// floor((a v + b u) / 8), which is the sum of two such floors when b divides
// by 8; BT.709's 546 and 218 are 8 * 68 + 2 and 8 * 27 + 2, so there it is
// -68 v - 27 u + floor(-(u + v) / 4), and -(u + v) = 256 - (U + V).
constexpr matrix_form form_of(const colour_matrix& m) {
  matrix_form f{};
  f.luma_gain = window::luma_gain8(m);
  f.black = m.black;
  const int32_t bias = f.luma_gain * 128 + window::kWindowBias + m.rounding / 8;
  // V unsigned: red's multiplier needs all 16 bits.
  f.red_mul = m.v_to_red * 32;
  f.red_add = bias - m.v_to_red * 16;
  f.green_carry = m.u_to_green % 8 != 0;
  f.green_v = f.green_carry ? -(m.v_to_green / 8) * 256 : -m.v_to_green * 32;
  f.green_u = f.green_carry ? -(m.u_to_green / 8) * 256 : -m.u_to_green * 32;
  f.green_add = bias + (f.green_carry ? 64 : 0);
  // floor(k u / 8) spans more than 16 bits for k > 2047: then 256 u plus
  // floor((k - 2048) u / 8).
  f.blue_split = m.u_to_blue > 2047;
  f.blue_mul = f.blue_split ? (m.u_to_blue - 2048) * 32 : m.u_to_blue * 32;
  f.blue_add = f.blue_split ? bias : bias - m.u_to_blue * 16;
  return f;
}

// The form of matrix_id Matrix, for the kernel's templates.
template <int32_t Matrix>
inline constexpr matrix_form kFormOf = form_of(*kMatrices[Matrix]);

namespace checks {

using window::fits16;
using window::mulhi;

// What a term must be: floor((T + rounding) / 8), moved into the window
// and past P's -128 * gain.
constexpr int32_t wanted(const colour_matrix& m, int32_t t) {
  return window::chroma_eighths(m, t) + window::luma_gain8(m) * 128 + window::kWindowBias;
}

constexpr int32_t luma_product(const matrix_form& f, int32_t y) {
  return f.luma_gain * window::clamp(y - 128 - f.black, -128, 127);
}

// Every luma, chroma sample and pair, through the lanes' arithmetic.
constexpr bool exact(const colour_matrix& m, const matrix_form& f) {
  if (!window::in_eighths(m) || f.luma_gain > 255 || f.black > 128) return false;
  int32_t p_low = INT16_MAX, p_high = INT16_MIN;
  for (int32_t y = 0; y < 256; ++y) {
    const int32_t p = luma_product(f, y);
    if (p != luma_term(m, y) / 8 - f.luma_gain * 128 || !fits16(p)) return false;
    p_low = p < p_low ? p : p_low, p_high = p > p_high ? p : p_high;
  }
  if (f.red_mul > UINT16_MAX || !fits16(f.green_v) || !fits16(f.green_u)) return false;
  if (f.blue_split ? !fits16(f.blue_mul) : f.blue_mul > UINT16_MAX) return false;
  for (int32_t c = 0; c < 256; ++c) {
    const int32_t red = mulhi(c * 256, f.red_mul) + f.red_add;
    if (red != wanted(m, m.v_to_red * (c - 128)) || !fits16(red)) return false;
    const int32_t u = c - 128;
    if (f.blue_split) {
      const int32_t small = mulhi(u * 256, f.blue_mul) + f.blue_add;
      if (small + u * 256 != wanted(m, m.u_to_blue * u)) return false;
      if (!fits16(p_low + small) || !fits16(p_high + small)) return false;  // added without saturation
    } else {
      const int32_t blue = mulhi(c * 256, f.blue_mul) + f.blue_add;
      if (blue != wanted(m, m.u_to_blue * u) || !fits16(blue)) return false;
    }
    const int32_t u_part = mulhi(u * 256, f.green_u) + f.green_add;
    for (int32_t cv = 0; cv < 256; ++cv) {
      const int32_t v = cv - 128;
      const int32_t green = mulhi(v * 256, f.green_v) + u_part +
                            (f.green_carry ? int32_t(window::floor_div(-(c + cv), 4)) : 0);
      if (green != wanted(m, -m.v_to_green * v - m.u_to_green * u) || !fits16(green)) return false;
    }
  }
  return true;
}

// Every matrix's form, each sum then taken through window_form.h's window.
constexpr bool all_forms_exact() {
  for (const colour_matrix* m : kMatrices)
    if (!exact(*m, form_of(*m))) return false;
  return true;
}
static_assert(all_forms_exact(), "every matrix's AVX-512 form is exact");
static_assert(!kFormOf<kBt601Full>.blue_split && kFormOf<kBt601Video>.blue_split, "full range's blue is one term");

}  // namespace checks

}  // namespace avx512_form
}  // namespace ondavel
