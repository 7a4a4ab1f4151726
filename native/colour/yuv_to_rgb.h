// YUV to RGB in 10-bit fixed point, one pixel at a time: the plain formula
// that every faster form must reproduce byte for byte.
#pragma once

#include <stdint.h>

namespace ondavel {

constexpr int kFractionBits = 10;
// Largest fixed-point sum whose integer part is 255.
constexpr int32_t kSumMax = (256 << kFractionBits) - 1;

// The colour matrices a frame can be made in, numbered as YuvConverter's
// constants.
enum matrix_id : int32_t {
  kBt601Video = 0,   // LumivexDrawer's arithmetic: video range, truncated
  kBt601Full = 1,    // JFIF full range, rounded: camera frames
  kBt709Video = 2,   // HD video range, rounded
  kBt709Full = 3,    // HD full range, rounded
  kBt2020Video = 4,  // UHD and HDR video range, rounded
  kBt2020Full = 5,   // UHD full range, rounded
};

// One matrix's equations times 1024: with L = luma_gain * max(Y - black, 0),
// v = V - 128 and u = U - 128,
//   R = L + v_to_red * v, G = L - v_to_green * v - u_to_green * u,
//   B = L + u_to_blue * u,
// each (X + rounding) clamped to 0..kSumMax, then shifted right by 10.
struct colour_matrix {
  int32_t luma_gain;
  int32_t black;
  int32_t v_to_red, v_to_green, u_to_green, u_to_blue;
  int32_t rounding;  // 0 truncates, 512 rounds to nearest
  int32_t standard;  // Android's number of its standard (MediaFormat's KEY_COLOR_STANDARD): 1 BT.709, 2 BT.601, 6 BT.2020
  const char* name;  // YuvConverter's constant
};

// Each record is the only place its numbers appear; the kernels derive
// their forms from it, and its range is its black: 0 full, 16 limited. Every record but BT601_VIDEO follows the rule that
// checks::follows_rule states; BT601_VIDEO keeps LumivexDrawer's constants.

// BT.601 video range: 1.164, 1.596, 0.813, 0.391, 2.018.
inline constexpr colour_matrix kBt601VideoMatrix = {1192, 16, 1634, 833, 400, 2066, 0, 2, "BT601_VIDEO"};
// BT.601 full range (JFIF): 1, 1.402, 0.714136, 0.344136, 1.772.
inline constexpr colour_matrix kBt601FullMatrix = {1024, 0, 1436, 731, 352, 1815, 512, 2, "BT601_FULL"};
// BT.709 video range: 1.164384, 1.792741, 0.532909, 0.213249, 2.112402. Luma
// below 16 counts as 16, as in every video range.
inline constexpr colour_matrix kBt709VideoMatrix = {1192, 16, 1836, 546, 218, 2163, 512, 1, "BT709_VIDEO"};
// BT.709 full range: 1, 1.5748, 0.468124, 0.187324, 1.8556.
inline constexpr colour_matrix kBt709FullMatrix = {1024, 0, 1613, 479, 192, 1900, 512, 1, "BT709_FULL"};
// BT.2020 (non-constant luminance) video range: 1.164384, 1.678674,
// 0.650424, 0.187326, 2.141772.
inline constexpr colour_matrix kBt2020VideoMatrix = {1192, 16, 1719, 666, 192, 2193, 512, 6, "BT2020_VIDEO"};
// BT.2020 full range: 1, 1.4746, 0.571353, 0.164553, 1.8814.
inline constexpr colour_matrix kBt2020FullMatrix = {1024, 0, 1510, 585, 169, 1927, 512, 6, "BT2020_FULL"};

// Every matrix, in matrix_id order. The kernels' forms, the walk's table
// and the entry points' messages are sized and filled from this list.
inline constexpr const colour_matrix* kMatrices[] = {&kBt601VideoMatrix, &kBt601FullMatrix,  &kBt709VideoMatrix,
                                                     &kBt709FullMatrix,  &kBt2020VideoMatrix, &kBt2020FullMatrix};
constexpr int32_t kMatrixCount = int32_t(sizeof kMatrices / sizeof kMatrices[0]);
static_assert(kMatrixCount == kBt2020Full + 1, "one record per matrix_id");

constexpr const colour_matrix& matrix_of(matrix_id m) { return *kMatrices[m]; }

// LumivexDrawer's names for BT.601 video's coefficients.
constexpr int32_t kLumaGain = kBt601VideoMatrix.luma_gain;
constexpr int32_t kVToRed = kBt601VideoMatrix.v_to_red;
constexpr int32_t kVToGreen = kBt601VideoMatrix.v_to_green;
constexpr int32_t kUToGreen = kBt601VideoMatrix.u_to_green;
constexpr int32_t kUToBlue = kBt601VideoMatrix.u_to_blue;

struct rgb_triple {
  int32_t r, g, b;
};

// Luma below black counts as black, so this term is never negative.
constexpr int32_t luma_term(const colour_matrix& m, int32_t y) {
  return y >= m.black ? m.luma_gain * (y - m.black) : 0;
}

// Clamp before the shift; without a rounding term the fraction is truncated.
constexpr int32_t channel_from_sum(int32_t sum) {
  return (sum < 0 ? 0 : sum > kSumMax ? kSumMax : sum) >> kFractionBits;
}

// y, u, v are unsigned 8-bit samples; each result channel is 0..255.
constexpr rgb_triple yuv_to_rgb(const colour_matrix& m, int32_t y, int32_t u, int32_t v) {
  const int32_t luma = luma_term(m, y) + m.rounding;
  const int32_t cu = u - 128;
  const int32_t cv = v - 128;
  return {channel_from_sum(luma + m.v_to_red * cv),
          channel_from_sum(luma - m.v_to_green * cv - m.u_to_green * cu),
          channel_from_sum(luma + m.u_to_blue * cu)};
}
constexpr rgb_triple yuv_to_rgb(int32_t y, int32_t u, int32_t v) { return yuv_to_rgb(kBt601VideoMatrix, y, u, v); }

// The grey of a luma: the colour of (y, 128, 128), whose three channels are
// equal (the chroma terms vanish).
constexpr int32_t gray_of(const colour_matrix& m, int32_t y) { return yuv_to_rgb(m, y, 128, 128).r; }
// Whether that grey is the luma itself (a full-range matrix): a copy.
constexpr bool gray_is_luma(const colour_matrix& m) {
  for (int32_t y = 0; y < 256; ++y)
    if (gray_of(m, y) != y) return false;
  return true;
}
constexpr bool grays_are_neutral() {
  for (const colour_matrix* m : kMatrices)
    for (int32_t y = 0; y < 256; ++y) {
      const rgb_triple c = yuv_to_rgb(*m, y, 128, 128);
      if (c.g != c.r || c.b != c.r) return false;
    }
  return true;
}
static_assert(grays_are_neutral(), "(Y, 128, 128) has R = G = B in every matrix");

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
static_assert(same(yuv_to_rgb(kBt709VideoMatrix, 235, 128, 128), 255, 255, 255), "709 white rounds up");
static_assert(same(yuv_to_rgb(kBt709VideoMatrix, 15, 128, 128), 0, 0, 0), "709 luma below 16 is black");
// Every full range keeps black and white; every video range expands 16..235
// to 0..255 (truncated, BT601_VIDEO's 235 is 254).
constexpr bool ranges_hold() {
  for (const colour_matrix* m : kMatrices) {
    const bool full = m->black == 0;
    if (full != gray_is_luma(*m) || gray_of(*m, full ? 0 : 16) != 0 || gray_of(*m, full ? 255 : 236) != 255 ||
        gray_of(*m, 15) != (full ? 15 : 0))
      return false;
  }
  return true;
}
static_assert(ranges_hold(), "full ranges keep the luma, video ranges expand it");
// The coefficients are the standards' equations times 1024, rounded: from
// Kr and Kb, R = Y + 2 (1 - Kr) V, B = Y + 2 (1 - Kb) U and
// G = Y - 2 Kb (1 - Kb) / Kg U - 2 Kr (1 - Kr) / Kg V with Kg = 1 - Kr - Kb;
// video range takes Y - 16 times 255 / 219 and the chroma times 255 / 224.
constexpr bool rounded(int32_t coefficient, double exact) {
  return coefficient - 0.5 <= exact * 1024 && exact * 1024 < coefficient + 0.5;
}
constexpr bool follows_rule(const colour_matrix& m, double kr, double kb) {
  const double kg = 1 - kr - kb;
  const bool video = m.black == 16;
  const double chroma = video ? 255.0 / 224 : 1;
  return (video || m.black == 0) && rounded(m.luma_gain, video ? 255.0 / 219 : 1) && m.rounding == 512 &&
         rounded(m.v_to_red, 2 * (1 - kr) * chroma) && rounded(m.u_to_blue, 2 * (1 - kb) * chroma) &&
         rounded(m.v_to_green, 2 * kr * (1 - kr) / kg * chroma) && rounded(m.u_to_green, 2 * kb * (1 - kb) / kg * chroma);
}
static_assert(follows_rule(kBt601FullMatrix, 0.299, 0.114), "BT.601 full range");
static_assert(follows_rule(kBt709VideoMatrix, 0.2126, 0.0722) && follows_rule(kBt709FullMatrix, 0.2126, 0.0722),
              "BT.709");
static_assert(follows_rule(kBt2020VideoMatrix, 0.2627, 0.0593) && follows_rule(kBt2020FullMatrix, 0.2627, 0.0593),
              "BT.2020");
// BT601_VIDEO keeps LumivexDrawer's arithmetic: truncated, and its decimal
// constants 0.813 and 0.391 for green, 833 and 400 where the rule gives 832
// and 401.
static_assert(rounded(kBt601VideoMatrix.v_to_green, 0.813) && rounded(kBt601VideoMatrix.u_to_green, 0.391) &&
                  rounded(kBt601VideoMatrix.v_to_red, 1.402 * 255 / 224) &&
                  rounded(kBt601VideoMatrix.u_to_blue, 1.772 * 255 / 224) && !follows_rule(kBt601VideoMatrix, 0.299, 0.114),
              "BT.601 video range");
}  // namespace checks

}  // namespace ondavel
