#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "colour/yuv_to_rgb.h"

namespace {

using ondavel::yuv_to_rgb;

struct ColourCase {
  int y, u, v;
  int r, g, b;
  const char* what;
};

// The values that pin the arithmetic down: the black and white ends of the
// video range, the primaries, truncation, and clamping at either end.
const ColourCase kColourCases[] = {
    {16, 128, 128, 0, 0, 0, "video black"},
    {0, 128, 128, 0, 0, 0, "luma 0 counts as 16"},
    {15, 128, 128, 0, 0, 0, "luma 15 counts as 16"},
    {128, 128, 128, 130, 130, 130, "mid grey"},
    {235, 128, 128, 254, 254, 254, "video white falls short by truncation"},
    {236, 128, 128, 255, 255, 255, "first full white"},
    {255, 128, 128, 255, 255, 255, "luma above white clamps"},
    {81, 90, 240, 254, 0, 0, "red"},
    {145, 54, 34, 0, 255, 0, "green"},
    {41, 240, 110, 0, 0, 255, "blue"},
    {210, 16, 146, 254, 254, 0, "yellow"},
    {255, 0, 255, 255, 224, 19, "red clamps high while green and blue stay inside"},
    {0, 0, 255, 202, 0, 0, "green and blue sums negative"},
    {0, 255, 0, 0, 54, 255, "no luma: red clamps low, blue high"},
    {255, 255, 0, 73, 255, 255, "full luma: green and blue clamp high"},
};

TEST(Colour, KnownValues) {
  for (const ColourCase& c : kColourCases) {
    const ondavel::rgb_triple rgb = yuv_to_rgb(c.y, c.u, c.v);
    EXPECT_EQ(rgb.r, c.r) << c.what;
    EXPECT_EQ(rgb.g, c.g) << c.what;
    EXPECT_EQ(rgb.b, c.b) << c.what;
  }
}

// The clamp sits before the shift: a sum just past 255.999 gives 255, a sum
// just below 0 gives 0, and the fraction never rounds up.
TEST(Colour, ClampBoundaries) {
  EXPECT_EQ(ondavel::channel_from_sum(-1), 0);
  EXPECT_EQ(ondavel::channel_from_sum(0), 0);
  EXPECT_EQ(ondavel::channel_from_sum(1023), 0);
  EXPECT_EQ(ondavel::channel_from_sum(1024), 1);
  EXPECT_EQ(ondavel::channel_from_sum(262143), 255);
  EXPECT_EQ(ondavel::channel_from_sum(262144), 255);
  EXPECT_EQ(ondavel::channel_from_sum(INT32_MIN), 0);
  EXPECT_EQ(ondavel::channel_from_sum(INT32_MAX), 255);
}

// Each matrix decodes what its standard encodes: R'G'B' on a grid of the
// cube, coded to 8-bit Y'CbCr by the standard's Kr and Kb in the record's
// range, come back within the rounding of the codes (2 in video range,
// whose 219 and 224 steps are coarser, 1 in full range). A wrong
// coefficient, or a matrix filed under another standard, misses by far more.
TEST(Colour, EveryMatrixDecodesItsStandardsCodes) {
  struct standard {
    int number;  // a record's
    double kr, kb;
  };
  const standard kStandards[] = {{1, 0.2126, 0.0722}, {2, 0.299, 0.114}, {6, 0.2627, 0.0593}};
  for (const ondavel::colour_matrix* m : ondavel::kMatrices) {
    const standard* s = nullptr;
    for (const standard& each : kStandards)
      if (each.number == m->standard) s = &each;
    ASSERT_NE(s, nullptr) << m->name << " names standard " << m->standard;
    const bool video = m->black == 16;
    const double kg = 1 - s->kr - s->kb, luma_steps = video ? 219 : 255, chroma_steps = video ? 224 : 255;
    int worst = 0;
    for (int r = 0; r <= 255; r += 15) {
      for (int g = 0; g <= 255; g += 15) {
        for (int b = 0; b <= 255; b += 15) {
          const double y = (s->kr * r + kg * g + s->kb * b) / 255;
          const double cb = (b / 255.0 - y) / (2 * (1 - s->kb)), cr = (r / 255.0 - y) / (2 * (1 - s->kr));
          const auto code = [](double x) { return int(std::lround(x < 0 ? 0 : x > 255 ? 255 : x)); };
          const ondavel::rgb_triple got = ondavel::yuv_to_rgb(*m, code(m->black + luma_steps * y),
                                                              code(128 + chroma_steps * cb), code(128 + chroma_steps * cr));
          worst = std::max({worst, std::abs(got.r - r), std::abs(got.g - g), std::abs(got.b - b)});
        }
      }
    }
    EXPECT_LE(worst, video ? 2 : 1) << m->name;
  }
}

}  // namespace
