// The x86 kernels' form of the 16-bit window of colour/window_form.h, shared by
// the SSSE3, AVX2 and AVX-512 kernels (constants and constexpr functions
// only; see core/kernel.h). Each matrix's form is data: its row_form lanes,
// which the row functions broadcast once per row pair. What the code
// itself fixes is the form's shape.
#pragma once

#include <stdint.h>

#include "colour/form_tables.h"
#include "colour/window_form.h"
#include "colour/yuv_to_rgb.h"

namespace ondavel {
namespace x86_form {

// For a byte c, mulhi(c << 8, 32 k) = floor(c k / 8): each chroma product
// over 8, whole, in one multiply.
constexpr int32_t kEighth = 32;

// Every matrix in the same lane arithmetic. With v = V - 128, u = U - 128
// and P = luma_gain8 * (max(Y - black, 0) - 128) (one pmaddubsw), each
// channel's S' is P plus its term:
//   red:   mulhi_epu16(V << 8, red_multiplier) + red_add
//   green: ((8 bias - (rest_v v + rest_u u)) >> 3) - (green_v v + green_u u),
//          both sums one pmaddubsw each: the coefficients' whole eighths and
//          what is left of them, so the floor of the pair is taken once
//   blue:  when floor(k u / 8) fits 16 bits (full range), one term as red:
//          mulhi_epu16(U << 8, blue_multiplier) + blue_add; otherwise
//          mulhi(u << 8, blue_multiplier) + blue_add without saturation, then
//          u << 8 with it: floor(k u / 8) = 256 u + floor((k - 2048) u / 8)
// bias moves P into the window and carries the rounding: floor((T + 512) / 8)
// = floor(T / 8) + 64.
struct matrix_form {
  int32_t luma_gain8, black;
  int32_t bias;
  int32_t red_multiplier, red_add;
  int32_t green_v, green_u, rest_v, rest_u;  // unsigned bytes
  bool blue_whole;
  int32_t blue_multiplier, blue_add;
  bool gray_is_luma;  // the grey of a luma is that luma: grey rows copy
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
          m.v_to_green / 8,
          m.u_to_green / 8,
          m.v_to_green % 8,
          m.u_to_green % 8,
          whole_blue,
          (whole_blue ? m.u_to_blue : m.u_to_blue - 2048) * kEighth,
          whole_blue ? bias - m.u_to_blue * 128 / 8 : bias,
          gray_is_luma(m)};
}

// What the row functions compile: blue in one term or two, the black
// subtracted or not, grey as a copy or through the form.
enum shape_bit : int32_t { kBlueWhole = 1, kBlackSubtracted = 2, kGrayCopies = 4 };
constexpr int32_t shape_code(const matrix_form& f) {
  return (f.blue_whole ? kBlueWhole : 0) | (f.black != 0 ? kBlackSubtracted : 0) | (f.gray_is_luma ? kGrayCopies : 0);
}

// The lanes of a row_form, each a 16-bit value as the code broadcasts it.
// pmaddubsw's constants take the V factor at V's byte: the low one when V
// comes first in a pair's lane, else the high one.
enum lane : int32_t {
  kLumaEven,   // luma_gain8: pmaddubsw of the even columns' bytes
  kLumaOdd,    // luma_gain8 << 8: of the odd ones
  kBlackBytes, // black in both bytes
  kRedMultiplier,
  kRedAdd,
  kGreenWholeVLow,  // green_v | green_u << 8
  kGreenRestVLow,   // rest_v | rest_u << 8
  kGreenWholeVHigh,
  kGreenRestVHigh,
  kGreenBias8,  // 8 bias
  kBlueMultiplier,
  kBlueAdd,
  kLaneCount
};
static_assert(kLaneCount <= kFormLanes, "the lanes fit a row_form");

constexpr row_form lanes_of(const matrix_form& f, int32_t shape) {
  row_form r = {};
  const int32_t at[kLaneCount] = {f.luma_gain8,
                                  f.luma_gain8 << 8,
                                  f.black | f.black << 8,
                                  f.red_multiplier,
                                  f.red_add,
                                  f.green_v | f.green_u << 8,
                                  f.rest_v | f.rest_u << 8,
                                  f.green_u | f.green_v << 8,
                                  f.rest_u | f.rest_v << 8,
                                  8 * f.bias,
                                  f.blue_multiplier,
                                  f.blue_add};
  for (int32_t i = 0; i < kLaneCount; ++i) r.lanes[i] = int16_t(uint16_t(at[i]));
  r.shape = int16_t(shape);
  return r;
}

// The shapes the matrices take, and every matrix's lanes: the one table
// the three x86 kernels read.
inline constexpr shape_list kShapes =
    distinct_shapes(codes_of_matrices([](int32_t m) { return shape_code(form_of(*kMatrices[m])); }).of);
inline constexpr form_table kForms = forms_of_matrices(
    [](int32_t m, int32_t slot) { return lanes_of(form_of(*kMatrices[m]), slot); }, kShapes);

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

// Each constant fits the lane it is broadcast into.
constexpr bool lanes_hold(const colour_matrix& m, const matrix_form& f) {
  if (!window::in_eighths(m) || f.luma_gain8 > 255 || f.black < 0 || f.black > 127) return false;
  if (f.red_multiplier > UINT16_MAX || (f.blue_whole ? f.blue_multiplier > UINT16_MAX : !fits16(f.blue_multiplier)))
    return false;
  if (f.green_v > 255 || f.green_u > 255 || f.rest_v > 7 || f.rest_u > 7) return false;
  return fits16(f.bias) && fits16(8 * f.bias) && fits16(f.red_add) && fits16(f.blue_add) && fits16(luma_high(f)) &&
         fits16(luma_low(f));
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

// Green: every (v, u), and the operands before the last subtraction (each
// linear in u, so u's ends bound them).
constexpr bool green_exact(const colour_matrix& m, const matrix_form& f) {
  for (int32_t v = -128; v < 128; ++v) {
    for (int32_t u = -128; u < 128; ++u) {
      const int32_t green = ((8 * f.bias - (f.rest_v * v + f.rest_u * u)) >> 3) - (f.green_v * v + f.green_u * u);
      if (!fits16(green) || green != wanted(m, -m.v_to_green * v - m.u_to_green * u)) return false;
    }
    if (!fits16(f.green_v * v + f.green_u * 127) || !fits16(f.green_v * v - f.green_u * 128) ||
        !fits16(8 * f.bias - f.rest_v * v - f.rest_u * 127) || !fits16(8 * f.bias - f.rest_v * v + f.rest_u * 128))
      return false;
  }
  return true;
}

// The proof of one matrix's form, each sum then taken through
// colour/window_form.h's window: tests/native/form_test.cpp runs it for every
// matrix and names the one that fails, so no build grows with the list.
constexpr bool exact(const colour_matrix& m) {
  const matrix_form f = form_of(m);
  return lanes_hold(m, f) && single_terms_exact(m, f) && green_exact(m, f);
}

}  // namespace checks

}  // namespace x86_form
}  // namespace ondavel
