#include <gtest/gtest.h>

#include <cstdint>

#include "pair_arithmetic.h"
#include "rgb_writers.h"
#include "yuv_to_rgb.h"

namespace {

// Both rearranged forms of the arithmetic, through both writers, against the
// plain formula for every (Y, U, V): proof that their shortcuts change no byte.
template <typename Pixels>
void expect_plain_formula_for_every_sample() {
  const ondavel::coefficients k = ondavel::coefficients_in_registers();
  uint32_t argb = 0;
  uint32_t rgb24 = 0;
  const rgb_cb_ctx argb_ctx = {reinterpret_cast<uint8_t*>(&argb), 1, 1, 0, 0, 0};
  const rgb_cb_ctx rgb24_ctx = {reinterpret_cast<uint8_t*>(&rgb24), 1, 1, 0, 0, 0};
  int mismatches = 0;
  for (int u = 0; u < 256; ++u) {
    for (int v = 0; v < 256; ++v) {
      const typename Pixels::terms c = Pixels::terms_of(k, u, v);
      for (int y = 0; y < 256; ++y) {
        Pixels::template write<argb_cb>(k, y, c, &argb_ctx);
        Pixels::template write<rgb24_cb>(k, y, c, &rgb24_ctx);
        const ondavel::rgb_triple plain = ondavel::yuv_to_rgb(y, u, v);
        const uint32_t want = uint32_t(plain.r) << 16 | uint32_t(plain.g) << 8 | uint32_t(plain.b);
        if (argb != (0xFF000000u | want) || rgb24 != want) {
          if (++mismatches <= 5) ADD_FAILURE() << "Y " << y << " U " << u << " V " << v;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(PairArithmetic, RangeTestedFormEqualsPlainFormula) {
  expect_plain_formula_for_every_sample<ondavel::range_tested_pixels>();
}

TEST(PairArithmetic, SplitFormEqualsPlainFormula) { expect_plain_formula_for_every_sample<ondavel::split_pixels>(); }

}  // namespace
