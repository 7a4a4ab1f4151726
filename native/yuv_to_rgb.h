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
  kBt601Video = 0,  // LumivexDrawer's arithmetic: video range, truncated
  kBt601Full = 1,   // JFIF full range, rounded: camera frames
  kBt709Video = 2,  // HD video range, rounded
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
  const char* name;  // YuvConverter's constant
};

// BT.601 video range: 1.164, 1.596, 0.813, 0.391, 2.018.
inline constexpr colour_matrix kBt601VideoMatrix = {1192, 16, 1634, 833, 400, 2066, 0, "BT601_VIDEO"};
// BT.601 full range (JFIF): 1, 1.402, 0.714, 0.344, 1.772.
inline constexpr colour_matrix kBt601FullMatrix = {1024, 0, 1436, 731, 352, 1815, 512, "BT601_FULL"};
// BT.709 video range: 1.164, 1.793, 0.533, 0.213, 2.112. Luma below 16
// counts as 16, as in BT.601 video.
inline constexpr colour_matrix kBt709VideoMatrix = {1192, 16, 1836, 546, 218, 2163, 512, "BT709_VIDEO"};

// Every matrix, in matrix_id order. The kernels' tables and their proofs
// are sized and filled from this list.
inline constexpr const colour_matrix* kMatrices[] = {&kBt601VideoMatrix, &kBt601FullMatrix, &kBt709VideoMatrix};
constexpr int32_t kMatrixCount = int32_t(sizeof kMatrices / sizeof kMatrices[0]);
static_assert(kMatrixCount == kBt709Video + 1, "one record per matrix_id");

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
static_assert(same(yuv_to_rgb(kBt601FullMatrix, 255, 128, 128), 255, 255, 255), "full-range white");
static_assert(same(yuv_to_rgb(kBt601FullMatrix, 0, 128, 128), 0, 0, 0), "full-range black");
static_assert(same(yuv_to_rgb(kBt709VideoMatrix, 235, 128, 128), 255, 255, 255), "709 white rounds up");
static_assert(same(yuv_to_rgb(kBt709VideoMatrix, 15, 128, 128), 0, 0, 0), "709 luma below 16 is black");
static_assert(gray_is_luma(kBt601FullMatrix) && !gray_is_luma(kBt601VideoMatrix) && !gray_is_luma(kBt709VideoMatrix),
              "full range's grey is its luma; the video ranges expand it");
// The coefficients are the standards' equations times 1024, rounded.
constexpr bool rounded(int32_t coefficient, double exact) {
  return coefficient - 0.5 <= exact * 1024 && exact * 1024 < coefficient + 0.5;
}
static_assert(rounded(kBt601FullMatrix.v_to_red, 1.402) && rounded(kBt601FullMatrix.u_to_blue, 1.772) &&
                  rounded(kBt601FullMatrix.v_to_green, 0.714136) && rounded(kBt601FullMatrix.u_to_green, 0.344136),
              "BT.601 full range");
static_assert(rounded(kBt709VideoMatrix.luma_gain, 255.0 / 219) &&
                  rounded(kBt709VideoMatrix.v_to_red, 1.5748 * 255 / 224) &&
                  rounded(kBt709VideoMatrix.u_to_blue, 1.8556 * 255 / 224) &&
                  rounded(kBt709VideoMatrix.v_to_green, 0.468124 * 255 / 224) &&
                  rounded(kBt709VideoMatrix.u_to_green, 0.187324 * 255 / 224),
              "BT.709 video range");
}  // namespace checks

}  // namespace ondavel
