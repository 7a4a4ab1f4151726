// The NEON kernel's exact 16-bit form of each matrix, derived from its
// colour_matrix record: constants and their proofs only (see core/kernel.h).
// The form is data, the lanes of a row_form that the row functions load
// once per row pair; what the code fixes is the form's shape.
//
// With L = max(Y - black, 0), g = gain / 8 and S as in colour/window_form.h, each
// channel is a luma part P plus a chroma part, added with saturation, and a
// saturating shift left by one leaves the clamped channel in the high byte:
//   plain (g = 128, black 0, one blue term): P = L << 7 and the part is
//          floor(T / 8) + rounding / 8, so that sat16(P + part) = sat16(S)
//   window: P = g L + rounding / 8 - 16384 and the part is floor(T / 8):
//          sat16(P + part) = sat16(S - 16384), whose signed shift is the
//          channel less 128; blue, where floor(k u / 8) spans more than 16
//          bits, as (P + floor((k - 2048) u / 8)) + 256 u, the first add
//          without saturation
// The parts come from the signed samples v = V - 128 and u = U - 128:
// sqdmulh(c << 8, 16 k) = floor(c k / 8) for red and blue, and green's
// floor((-kv v - ku u) / 8) as the pair's whole eighths, -(wv v + wu u),
// plus the floor of what is left of them, (-(rv v + ru u)) >> 3, all 16-bit
// multiplies by element.
//
// Beside the forms, the rows NEON keeps compiled for one matrix, where
// make bench counts them: a speed choice, listed in kFixedRows, each in its
// fixed form (fixed_form_of), the matrix's leftover eighths taken by a few
// 8-bit halving steps.
#pragma once

#include <stdint.h>

#include "colour/form_tables.h"
#include "colour/window_form.h"
#include "colour/yuv_to_rgb.h"
#include "core/byte_order.h"
#include "core/frame.h"

namespace ondavel {
namespace neon_form {

// S = luma_gain8 L + chroma_eighths(T), from the shared window.
using window::chroma_eighths;
using window::luma_gain8;

struct matrix_form {
  int32_t black, luma_gain8;
  bool luma_plain;    // P = L << 7, no window
  bool blue_split;    // blue in two parts, the second 256 u
  bool gray_is_luma;  // the grey of a luma is that luma: grey rows copy
  int32_t red_multiplier, blue_multiplier;  // sqdmulh(c << 8, multiplier)
  int32_t green_whole_v, green_whole_u, green_rest_v, green_rest_u;  // multipliers of v and u
  int32_t luma_add, part_add;
};

constexpr matrix_form form_of(const colour_matrix& m) {
  matrix_form f = {};
  const int32_t rounding = m.rounding / 8;
  f.black = m.black, f.luma_gain8 = luma_gain8(m);
  f.luma_plain = m.black == 0 && f.luma_gain8 == 128 && m.u_to_blue < 2048;
  f.blue_split = !f.luma_plain && m.u_to_blue >= 2048;
  f.gray_is_luma = gray_is_luma(m);
  f.red_multiplier = 16 * m.v_to_red;
  // Split: floor(k u / 8) = 256 u + floor((k - 2048) u / 8).
  f.blue_multiplier = 16 * (f.blue_split ? m.u_to_blue - 2048 : m.u_to_blue);
  f.green_whole_v = -(m.v_to_green / 8), f.green_whole_u = -(m.u_to_green / 8);
  f.green_rest_v = -(m.v_to_green % 8), f.green_rest_u = -(m.u_to_green % 8);
  f.luma_add = f.luma_plain ? 0 : rounding + window::kWindowBias;
  f.part_add = f.luma_plain ? rounding : 0;
  return f;
}

// What the row functions compile.
enum shape_bit : int32_t { kLumaPlain = 1, kBlueSplit = 2, kGrayCopies = 4 };
constexpr int32_t shape_code(const matrix_form& f) {
  return (f.luma_plain ? kLumaPlain : 0) | (f.blue_split ? kBlueSplit : 0) | (f.gray_is_luma ? kGrayCopies : 0);
}

// The lanes of a row_form: the six multipliers first, one 128-bit load for
// the multiplies by element.
enum lane : int32_t {
  kRedMultiplier,
  kBlueMultiplier,
  kGreenWholeV,
  kGreenWholeU,
  kGreenRestV,
  kGreenRestU,
  kLumaGain,
  kBlack,
  kLumaAdd,
  kPartAdd,
  kLaneCount
};
static_assert(kLaneCount <= kFormLanes && kFormLanes >= 8, "the lanes fit a row_form, the multipliers one load");

constexpr row_form lanes_of(const matrix_form& f, int32_t shape) {
  row_form r = {};
  const int32_t at[kLaneCount] = {f.red_multiplier, f.blue_multiplier, f.green_whole_v, f.green_whole_u,
                                  f.green_rest_v,   f.green_rest_u,    f.luma_gain8,    f.black,
                                  f.luma_add,       f.part_add};
  for (int32_t i = 0; i < kLaneCount; ++i) r.lanes[i] = int16_t(uint16_t(at[i]));
  r.shape = int16_t(shape);
  return r;
}

namespace checks {

using window::fits16;
using window::mulhi;

constexpr bool byte(int32_t x) { return x >= 0 && x <= 255; }
// sqdmulh(a, b) for int16 a and b: saturated only at a = b = -32768.
constexpr int32_t sqdmulh(int32_t a, int32_t b) { return a == INT16_MIN && b == INT16_MIN ? INT16_MAX : mulhi(2 * a, b); }

constexpr int32_t luma_part(const matrix_form& f, int32_t y) {
  const int32_t l = y > f.black ? y - f.black : 0;
  return f.luma_plain ? l << 7 : f.luma_gain8 * l + f.luma_add;
}
// What a part must be, with P, to make S (plain) or S - 16384 (window).
constexpr int32_t wanted(const colour_matrix& m, const matrix_form& f, int32_t t) {
  return chroma_eighths(m, t) - f.luma_add + (f.luma_plain ? 0 : window::kWindowBias);
}

// Each constant fits its lane, and P is an exact int16 for every luma.
constexpr bool lanes_hold(const colour_matrix& m, const matrix_form& f) {
  const bool multipliers = fits16(f.red_multiplier) && fits16(f.blue_multiplier) && f.blue_multiplier != INT16_MIN &&
                           fits16(f.green_whole_v) && fits16(f.green_whole_u);
  const bool luma = byte(f.luma_gain8) && byte(f.black) && fits16(f.luma_add) && fits16(luma_part(f, 0)) &&
                    fits16(luma_part(f, 255)) && (!f.luma_plain || (f.luma_gain8 == 128 && f.black == 0));
  return window::in_eighths(m) && multipliers && luma && fits16(f.part_add);
}

// Red and blue for every sample; blue's first add also for every luma part
// (P is monotonic in L, so its ends settle it).
constexpr bool single_parts_exact(const colour_matrix& m, const matrix_form& f) {
  for (int32_t c = -128; c < 128; ++c) {
    const int32_t red = sqdmulh(c * 256, f.red_multiplier) + f.part_add;
    const int32_t blue = sqdmulh(c * 256, f.blue_multiplier) + f.part_add + (f.blue_split ? 256 * c : 0);
    if (!fits16(red) || red != wanted(m, f, m.v_to_red * c)) return false;
    if (blue != wanted(m, f, m.u_to_blue * c)) return false;
    if (f.blue_split ? !fits16(luma_part(f, 0) + blue - 256 * c) || !fits16(luma_part(f, 255) + blue - 256 * c)
                     : !fits16(blue))
      return false;
  }
  return true;
}

// Green for every (v, u), each product and sum an exact int16.
constexpr bool green_exact(const colour_matrix& m, const matrix_form& f) {
  for (int32_t v = -128; v < 128; ++v) {
    for (int32_t u = -128; u < 128; ++u) {
      const int32_t whole = f.green_whole_v * v + f.green_whole_u * u, rest = f.green_rest_v * v + f.green_rest_u * u;
      const int32_t green = whole + (rest >> 3) + f.part_add;
      if (!fits16(whole) || !fits16(rest) || !fits16(green) || green != wanted(m, f, -m.v_to_green * v - m.u_to_green * u))
        return false;
    }
  }
  return true;
}

// The proof of one matrix's form: tests/native/form_test.cpp runs it for
// every matrix and names the one that fails, so no build grows with the
// list.
constexpr bool exact(const colour_matrix& m) {
  const matrix_form f = form_of(m);
  return lanes_hold(m, f) && single_parts_exact(m, f) && green_exact(m, f);
}

}  // namespace checks

// The shapes of form, each matrix's slot among them (the colour step's).
inline constexpr shape_list kShapes =
    distinct_shapes(codes_of_matrices([](int32_t m) { return shape_code(form_of(*kMatrices[m])); }).of);

// ---- fixed forms: the rows kept compiled for one matrix

// What make bench counts on NEON (bench/jobs.txt's jobs, LumivexDrawer's
// two, and the turned ones, which take BGRA's upright rows): those rows are
// compiled for their matrix, its form folded into the code, the leftover
// eighths of each coefficient taken by a few 8-bit halving steps that
// depend on the coefficient. A speed choice, not how a matrix is added:
// every other row, and every row of a new matrix, reads its form as data.
struct fixed_row {
  int32_t matrix, order, mode;
};
inline constexpr fixed_row kFixedRows[] = {
    {kBt601Video, kBgra, kChromaVu},     {kBt601Video, kBgr, kChromaVu}, {kBt601Video, kBgra, kChromaPlanar},
    {kBt601Video, kRgba, kChromaUv},     {kBt601Video, kRgb, kChromaPlanar}, {kBt601Full, kBgra, kChromaPlanar},
    {kBt709Video, kBgra, kChromaPlanar},
};
constexpr bool has_fixed_row(int32_t matrix, int32_t order, int32_t mode) {
  for (const fixed_row& r : kFixedRows)
    if (r.matrix == matrix && r.order == order && r.mode == mode) return true;
  return false;
}
constexpr bool has_fixed_rows(int32_t matrix) {
  for (const fixed_row& r : kFixedRows)
    if (r.matrix == matrix) return true;
  return false;
}

enum fraction_kind : int32_t {
  kNoFraction,
  kHalf,            // W >> 1
  kQuarter,         // W >> 2
  kEighthUp,        // hadd(W, 255) >> 2 = ceil(W / 8) + 31
  kThreeEighths,    // hadd(W, W >> 1) >> 1 = floor(3 W / 8)
  kThreeEighthsUp,  // rshr(rhadd(W, rshr(W, 1)), 1) = ceil(3 W / 8)
  kQuarterSumUp,    // rshr(rhadd(V, U), 1) = ceil((V + U) / 4)
  kUnsupported,
};

// The 8-bit steps as the kernel takes them, on bytes 0..255.
constexpr int32_t hadd(int32_t a, int32_t b) { return (a + b) >> 1; }
constexpr int32_t rhadd(int32_t a, int32_t b) { return (a + b + 1) >> 1; }
constexpr int32_t rshr1(int32_t a) { return (a + 1) >> 1; }
constexpr int32_t fraction_of(fraction_kind k, int32_t w, int32_t other) {
  return k == kHalf             ? w >> 1
         : k == kQuarter        ? w >> 2
         : k == kEighthUp       ? hadd(w, 255) >> 2
         : k == kThreeEighths   ? hadd(w, w >> 1) >> 1
         : k == kThreeEighthsUp ? rshr1(rhadd(w, rshr1(w)))
         : k == kQuarterSumUp   ? rshr1(rhadd(w, other))
                                : 0;
}

// A chroma part formed in 16-bit lanes from the unsigned samples, modulo
// 2^16: offset + v_gain V + u_gain U +/- a fraction, and only its final
// value an exact int16.
struct part {
  int32_t v_gain, u_gain;  // unsigned bytes
  fraction_kind kind;
  bool of_u;      // the fraction is of U (else of V)
  bool subtract;  // the fraction is subtracted (else added)
  int32_t offset;
};

constexpr int32_t value_of(const part& p, int32_t v_sample, int32_t u_sample) {
  const int32_t f = p.of_u ? fraction_of(p.kind, u_sample, v_sample) : fraction_of(p.kind, v_sample, u_sample);
  return p.offset + p.v_gain * v_sample + p.u_gain * u_sample + (p.subtract ? -f : f);
}

// floor(k c / 8) for c = W - 128: k / 8 whole, then the leftover eighths.
constexpr part floor_part(int32_t k, bool of_u) {
  const int32_t whole = k / 8, rest = k % 8;
  part p = {0, 0, kUnsupported, of_u, false, 0};
  int32_t& gain = of_u ? p.u_gain : p.v_gain;
  gain = whole;
  if (rest == 0) p.kind = kNoFraction;
  if (rest == 2) p.kind = kQuarter;
  if (rest == 4) p.kind = kHalf;
  if (rest == 3) p.kind = kThreeEighths;
  if (rest == 7) gain = whole + 1, p.kind = kEighthUp, p.subtract = true;  // 7 c / 8 = c - c / 8
  return p;
}

// ceil((kv v + ku u) / 8): the whole eighths of each, then what is left of
// the pair, taken once.
constexpr part ceil_part(int32_t kv, int32_t ku) {
  part p = {kv / 8, ku / 8, kUnsupported, false, false, 0};
  const int32_t rv = kv % 8, ru = ku % 8;
  if (rv == 0 && ru == 0) p.kind = kNoFraction;
  if (rv == 1 && ru == 0) p.kind = kEighthUp;
  if (rv == 3 && ru == 0) p.kind = kThreeEighthsUp;
  if (rv == 2 && ru == 2) p.kind = kQuarterSumUp;
  return p;
}

// With P = g L + bias, each channel sat16(P + red), sat16(P - green),
// sat16(P + blue) = sat16(S), or where blue splits sat16((P + blue) + 256 u)
// = sat16(S - 16384).
struct fixed_form {
  int32_t black, luma_gain8;
  int32_t luma_shift;  // log2 of luma_gain8 when black is 0 and it is a power of two, else -1
  int32_t bias;
  bool blue_split;
  part red, green, blue;
};

// What each part must be, from the signed c = sample - 128.
constexpr int32_t red_wanted(const colour_matrix& m, int32_t bias, int32_t v) {
  return chroma_eighths(m, m.v_to_red * v) - bias;
}
constexpr int32_t green_wanted(const colour_matrix& m, int32_t bias, int32_t v, int32_t u) {
  return bias - chroma_eighths(m, -m.v_to_green * v - m.u_to_green * u);
}
// Blue's sum in two parts is S + kWindowBias.
constexpr int32_t blue_wanted(const colour_matrix& m, int32_t bias, bool split, int32_t u) {
  return chroma_eighths(m, m.u_to_blue * u) - bias - (split ? 256 * u - window::kWindowBias : 0);
}

constexpr part with_offset(part p, int32_t wanted_at_128) {
  p.offset = wanted_at_128 - value_of(p, 128, 128);
  return p;
}

constexpr int32_t max_of(int32_t a, int32_t b) { return a > b ? a : b; }
constexpr int32_t min_of(int32_t a, int32_t b) { return a < b ? a : b; }

// The biases that keep P and the single parts exact int16: [low, high].
struct interval {
  int32_t low, high;
};
constexpr interval biases(const colour_matrix& m, bool blue_split) {
  const int32_t p_high = luma_gain8(m) * (255 - m.black);
  interval i = {INT16_MIN, INT16_MAX - p_high};
  // An added part t - bias, t in [t_low, t_high]; green is bias - t.
  const int32_t red_low = chroma_eighths(m, m.v_to_red * -128), red_high = chroma_eighths(m, m.v_to_red * 127);
  i.low = max_of(i.low, red_high - INT16_MAX), i.high = min_of(i.high, red_low - INT16_MIN);
  const int32_t green_low = chroma_eighths(m, -(m.v_to_green + m.u_to_green) * 127);
  const int32_t green_high = chroma_eighths(m, (m.v_to_green + m.u_to_green) * 128);
  i.low = max_of(i.low, green_high + INT16_MIN), i.high = min_of(i.high, green_low + INT16_MAX);
  if (!blue_split) {
    const int32_t blue_low = chroma_eighths(m, m.u_to_blue * -128);
    const int32_t blue_high = chroma_eighths(m, m.u_to_blue * 127);
    i.low = max_of(i.low, blue_high - INT16_MAX), i.high = min_of(i.high, blue_low - INT16_MIN);
  }
  return i;
}

// No bias when 0 will do; else the highest multiple of 256 (one move
// immediate) that will.
constexpr int32_t bias_in(interval i) {
  if (i.low <= 0 && 0 <= i.high) return 0;
  return int32_t(window::floor_div(i.high, 256)) * 256;
}

constexpr fixed_form fixed_form_of(const colour_matrix& m) {
  const interval single = biases(m, false);
  const bool split = single.low > single.high;
  const int32_t bias = bias_in(biases(m, split));
  const int32_t g = luma_gain8(m);
  int32_t shift = -1;
  for (int32_t s = 0; s < 8; ++s)
    if (m.black == 0 && g == 1 << s) shift = s;
  fixed_form f = {m.black, g, shift, bias, split, {}, {}, {}};
  f.red = with_offset(floor_part(m.v_to_red, false), red_wanted(m, bias, 0));
  f.green = with_offset(ceil_part(m.v_to_green, m.u_to_green), green_wanted(m, bias, 0, 0));
  part blue = floor_part(m.u_to_blue, true);
  if (split) blue.u_gain -= 256;  // the second part carries 256 u
  f.blue = with_offset(blue, blue_wanted(m, bias, split, 0));
  return f;
}

// The fixed form of matrix_id M, for the kernel's templates.
template <int32_t M>
inline constexpr fixed_form kFixedFormOf = fixed_form_of(*kMatrices[M]);

// The row functions' codes: a shape of form (shape_code), or a matrix with
// fixed rows, whose other rows are its shape's.
constexpr int32_t kFixedCode = 16;
static_assert(kGrayCopies < kFixedCode, "a shape's code is below the fixed ones");
constexpr int32_t row_code(int32_t matrix) {
  return has_fixed_rows(matrix) ? kFixedCode + matrix : shape_code(form_of(*kMatrices[matrix]));
}
inline constexpr shape_list kRowCodes = distinct_shapes(codes_of_matrices(row_code).of);

// ModelInput's colour steps (the group steps that colour turned tiles) kept
// compiled for the matrix its bench jobs take, camera frames' BT601_FULL:
// the same speed choice as kFixedRows, with the same proof.
inline constexpr int32_t kFixedStepMatrices[] = {kBt601Full};
constexpr bool has_fixed_steps(int32_t matrix) {
  for (int32_t m : kFixedStepMatrices)
    if (m == matrix) return true;
  return false;
}
// fixed_exact is proven for the matrices with fixed rows (form_test.cpp).
constexpr bool fixed_steps_have_fixed_rows() {
  for (int32_t m : kFixedStepMatrices)
    if (!has_fixed_rows(m)) return false;
  return true;
}
static_assert(fixed_steps_have_fixed_rows(), "a matrix with fixed steps has fixed rows");
constexpr int32_t step_code(int32_t matrix) {
  return has_fixed_steps(matrix) ? kFixedCode + matrix : shape_code(form_of(*kMatrices[matrix]));
}
inline constexpr shape_list kStepCodes = distinct_shapes(codes_of_matrices(step_code).of);

// Every matrix's lanes, each naming its slot among kRowCodes.
inline constexpr form_table kForms = forms_of_matrices(
    [](int32_t m, int32_t slot) { return lanes_of(form_of(*kMatrices[m]), slot); }, kRowCodes);

namespace checks {

constexpr bool formed(const part& p) { return p.kind != kUnsupported && byte(p.v_gain) && byte(p.u_gain); }

// The fixed form's proof: its luma part, the shape the kernel's multiplies
// assume (red of V alone, blue of U alone, green's fraction of V or of
// both), and every part for every sample or pair. form_test.cpp runs it for
// the matrices with fixed rows.
constexpr bool fixed_exact(const colour_matrix& m) {
  const fixed_form f = fixed_form_of(m);
  const bool luma = byte(f.luma_gain8) && byte(f.black) && fits16(f.bias) &&
                    fits16(f.luma_gain8 * (255 - f.black) + f.bias) &&
                    (f.luma_shift < 0 || (f.black == 0 && 1 << f.luma_shift == f.luma_gain8));
  if (!window::in_eighths(m) || !luma || !formed(f.red) || !formed(f.green) || !formed(f.blue) || f.red.u_gain != 0 ||
      f.red.of_u || f.blue.v_gain != 0 || !f.blue.of_u || f.green.of_u || f.green.subtract)
    return false;
  const int32_t p_low = f.bias, p_high = f.luma_gain8 * (255 - f.black) + f.bias;
  for (int32_t s = 0; s < 256; ++s) {
    const int32_t red = value_of(f.red, s, 0), blue = value_of(f.blue, 0, s);
    if (!fits16(red) || red != red_wanted(m, f.bias, s - 128)) return false;
    if (!fits16(blue) || blue != blue_wanted(m, f.bias, f.blue_split, s - 128)) return false;
    if (f.blue_split && (!fits16(p_low + blue) || !fits16(p_high + blue) || !fits16(256 * (s - 128)))) return false;
    for (int32_t u = 0; u < 256; ++u) {
      const int32_t green = value_of(f.green, s, u);
      if (!fits16(green) || green != green_wanted(m, f.bias, s - 128, u - 128)) return false;
    }
  }
  return true;
}

// Each byte step takes what its name says.
constexpr int32_t ceil_div(int32_t x, int32_t d) { return int32_t(-window::floor_div(-x, d)); }
constexpr bool fractions_as_named() {
  for (int32_t w = 0; w < 256; ++w) {
    if (fraction_of(kEighthUp, w, 0) != ceil_div(w, 8) + 31 || fraction_of(kThreeEighths, w, 0) != 3 * w / 8 ||
        fraction_of(kThreeEighthsUp, w, 0) != ceil_div(3 * w, 8))
      return false;
    // rhadd depends on the sum alone, so these pairs cover every sum.
    if (fraction_of(kQuarterSumUp, w, 0) != ceil_div(w, 4) ||
        fraction_of(kQuarterSumUp, 255, w) != ceil_div(255 + w, 4))
      return false;
  }
  return true;
}
static_assert(fractions_as_named(), "the byte steps");

// For every sum or difference x of two int16 operands: the high byte of the
// unsigned saturating shift of sat16(x) is clamp(floor(x / 128), 0, 255),
// and that of the signed one, plus 128, is the same for x + 16384. Each
// side changes only where x crosses a multiple of 128 (the saturations'
// ends are such multiples), so those points settle it.
constexpr bool windows_right() {
  using window::clamp, window::floor_div;
  for (int32_t k = 2 * INT16_MIN / 128; k <= (INT16_MAX - INT16_MIN + 1) / 128; ++k) {
    for (int32_t x = 128 * k - 1; x <= 128 * k; ++x) {
      if (x < 2 * INT16_MIN || x > INT16_MAX - INT16_MIN) continue;
      const int32_t sum = clamp(x, INT16_MIN, INT16_MAX);
      if (clamp(2 * sum, 0, UINT16_MAX) >> 8 != clamp(int32_t(floor_div(x, 128)), 0, 255)) return false;
      if (floor_div(clamp(2 * sum, INT16_MIN, INT16_MAX), 256) + 128 !=
          clamp(int32_t(floor_div(x - window::kWindowBias, 128)), 0, 255))
        return false;
    }
  }
  return true;
}
static_assert(windows_right(), "the saturating shifts give the clamped channel");

}  // namespace checks

}  // namespace neon_form
}  // namespace ondavel
