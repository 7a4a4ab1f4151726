#include <gtest/gtest.h>

#include "yuv_to_rgb.h"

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

}  // namespace
