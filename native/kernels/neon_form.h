// The NEON kernel's exact 16-bit form of each matrix: constants and their
// proofs only (see row_kernel.h), derived from colour_matrix.
//
// With L = max(Y - black, 0), g = gain / 8 and S as in window_form.h,
// the luma part is P = g L + bias, an exact int16 (one shift when g is 128
// and black 0). Each channel adds a chroma part to it:
//   red:   sat16(P + red)   = sat16(S)
//   green: sat16(P - green) = sat16(S)
//   blue:  sat16(P + blue)  = sat16(S), or, where floor(blue T / 8) spans
//          more than 16 bits, sat16((P + blue) + 256 u) = sat16(S - 16384),
//          the first add without saturation
// and a saturating shift left by one leaves the clamped channel in the high
// byte (sat16(S - 16384) as a signed byte, 128 below the channel).
//
// A chroma part is formed in 16-bit lanes from the unsigned samples, modulo
// 2^16, as offset + v_gain V + u_gain U +/- a fraction, the fraction a few
// 8-bit steps that take the floor of the coefficient's leftover eighths
// (only the part's final value must be an exact int16).
#pragma once

#include <stdint.h>

#include "../yuv_to_rgb.h"
#include "window_form.h"

namespace ondavel {
namespace neon_form {

// S = luma_gain8 L + chroma_eighths(T), from the shared window.
using window::chroma_eighths;
using window::luma_gain8;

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

struct matrix_form {
  int32_t black, luma_gain8;
  int32_t luma_shift;  // log2 of luma_gain8 when black is 0 and it is a power of two, else -1
  int32_t bias;
  bool blue_split;  // blue in two parts, the second 256 u
  part red, green, blue;
};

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

constexpr matrix_form form_of(const colour_matrix& m) {
  const interval single = biases(m, false);
  const bool split = single.low > single.high;
  const int32_t bias = bias_in(biases(m, split));
  const int32_t g = luma_gain8(m);
  int32_t shift = -1;
  for (int32_t s = 0; s < 8; ++s)
    if (m.black == 0 && g == 1 << s) shift = s;
  matrix_form f = {m.black, g, shift, bias, split, {}, {}, {}};
  f.red = with_offset(floor_part(m.v_to_red, false), red_wanted(m, bias, 0));
  f.green = with_offset(ceil_part(m.v_to_green, m.u_to_green), green_wanted(m, bias, 0, 0));
  part blue = floor_part(m.u_to_blue, true);
  if (split) blue.u_gain -= 256;  // the second part carries 256 u
  f.blue = with_offset(blue, blue_wanted(m, bias, split, 0));
  return f;
}

// Every matrix's form, in matrix_id order.
struct form_list {
  matrix_form of[kMatrixCount];
  constexpr const matrix_form& operator[](int32_t m) const { return of[m]; }
};
constexpr form_list all_forms() {
  form_list forms = {};
  for (int32_t m = 0; m < kMatrixCount; ++m) forms.of[m] = form_of(*kMatrices[m]);
  return forms;
}
inline constexpr form_list kForms = all_forms();

namespace checks {

using window::fits16;

constexpr bool byte(int32_t x) { return x >= 0 && x <= 255; }
constexpr bool formed(const part& p) { return p.kind != kUnsupported && byte(p.v_gain) && byte(p.u_gain); }

// The luma part, and the shape the kernel's multiplies assume: red of V
// alone, blue of U alone, green's fraction of V (or of both).
constexpr bool luma_and_shape(const matrix_form& f) {
  const bool luma = byte(f.luma_gain8) && byte(f.black) && fits16(f.bias) &&
                    fits16(f.luma_gain8 * (255 - f.black) + f.bias) &&
                    (f.luma_shift < 0 || (f.black == 0 && 1 << f.luma_shift == f.luma_gain8));
  return luma && formed(f.red) && formed(f.green) && formed(f.blue) && f.red.u_gain == 0 && !f.red.of_u &&
         f.blue.v_gain == 0 && f.blue.of_u && !f.green.of_u && !f.green.subtract;
}

// Red and blue for every sample; blue's first add also for every luma part
// (P is monotonic in L, so its ends settle it).
constexpr bool single_parts_exact(const colour_matrix& m, const matrix_form& f) {
  const int32_t p_low = f.bias, p_high = f.luma_gain8 * (255 - f.black) + f.bias;
  for (int32_t s = 0; s < 256; ++s) {
    const int32_t red = value_of(f.red, s, 0), blue = value_of(f.blue, 0, s);
    if (!fits16(red) || red != red_wanted(m, f.bias, s - 128)) return false;
    if (!fits16(blue) || blue != blue_wanted(m, f.bias, f.blue_split, s - 128)) return false;
    if (f.blue_split && (!fits16(p_low + blue) || !fits16(p_high + blue) || !fits16(256 * (s - 128)))) return false;
  }
  return true;
}

constexpr bool green_exact(const colour_matrix& m, const matrix_form& f) {
  for (int32_t v = 0; v < 256; ++v) {
    for (int32_t u = 0; u < 256; ++u) {
      const int32_t green = value_of(f.green, v, u);
      if (!fits16(green) || green != green_wanted(m, f.bias, v - 128, u - 128)) return false;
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
// and that of the signed one, plus 128, is the same for x + 16384.
constexpr bool windows_right() {
  using window::clamp, window::floor_div;
  for (int32_t x = 2 * INT16_MIN; x <= INT16_MAX - INT16_MIN; ++x) {
    const int32_t sum = clamp(x, INT16_MIN, INT16_MAX);
    if (clamp(2 * sum, 0, UINT16_MAX) >> 8 != clamp(int32_t(floor_div(x, 128)), 0, 255)) return false;
    if (floor_div(clamp(2 * sum, INT16_MIN, INT16_MAX), 256) + 128 !=
        clamp(int32_t(floor_div(x - window::kWindowBias, 128)), 0, 255))
      return false;
  }
  return true;
}
static_assert(windows_right(), "the saturating shifts give the clamped channel");

// Every matrix's form, proven whole: a new matrix builds only once its form
// holds.
constexpr bool every_form_exact() {
  for (int32_t m = 0; m < kMatrixCount; ++m) {
    const colour_matrix& matrix = *kMatrices[m];
    const matrix_form& f = kForms[m];
    if (!window::in_eighths(matrix) || !luma_and_shape(f) || !single_parts_exact(matrix, f) || !green_exact(matrix, f))
      return false;
  }
  return true;
}
static_assert(every_form_exact(), "each matrix's form gives its channels exactly");
// Only the wide blue terms take two parts, and full range needs no bias.
static_assert(kForms[kBt601Video].blue_split && !kForms[kBt601Full].blue_split && kForms[kBt709Video].blue_split &&
                  kForms[kBt601Full].bias == 0 && kForms[kBt601Full].luma_shift == 7,
              "the cheaper forms are taken where they hold");

}  // namespace checks

}  // namespace neon_form
}  // namespace ondavel
