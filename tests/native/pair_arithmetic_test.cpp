#include <gtest/gtest.h>

#include <cstdint>

#include "colour/yuv_to_rgb.h"
#include "kernels/scalar/pair_arithmetic.h"
#include "rgb_writers.h"

namespace {

using ondavel::colour_matrix;

// Both rearranged forms of the arithmetic, through a 4-byte and a 3-byte
// writer, against the plain formula for every (Y, U, V) of a matrix: proof
// that their shortcuts change no byte. The record is made at run time, as
// the walks that read their matrix at run time make it.
template <class Pixels>
void expect_plain_formula_for_every_sample(const colour_matrix& m) {
  const typename Pixels::coefficients k = Pixels::coefficients_for(m);
  uint32_t argb = 0;
  uint32_t rgb24 = 0;
  const rgb_cb_ctx argb_ctx = {reinterpret_cast<uint8_t*>(&argb), 1, 1, 0, 0, 0, 4, 4};
  const rgb_cb_ctx rgb24_ctx = {reinterpret_cast<uint8_t*>(&rgb24), 1, 1, 0, 0, 0, 3, 3};
  int mismatches = 0;
  for (int u = 0; u < 256; ++u) {
    for (int v = 0; v < 256; ++v) {
      const typename Pixels::terms c = Pixels::terms_of(k, u, v);
      for (int y = 0; y < 256; ++y) {
        Pixels::write(k, y, c, &argb_ctx, ondavel::fixed_writer<argb_cb>{});
        Pixels::write(k, y, c, &rgb24_ctx, ondavel::fixed_writer<rgb24_cb>{});
        const ondavel::rgb_triple plain = ondavel::yuv_to_rgb(m, y, u, v);
        const uint32_t want = uint32_t(plain.r) << 16 | uint32_t(plain.g) << 8 | uint32_t(plain.b);
        if (argb != (0xFF000000u | want) || rgb24 != want) {
          if (++mismatches <= 5) ADD_FAILURE() << m.name << ": Y " << y << " U " << u << " V " << v;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

template <class Pixels>
void expect_plain_formula_for_every_matrix() {
  for (const colour_matrix* m : ondavel::kMatrices) expect_plain_formula_for_every_sample<Pixels>(*m);
}

TEST(PairArithmetic, RangeTestedFormEqualsPlainFormula) {
  expect_plain_formula_for_every_matrix<ondavel::range_tested_pixels>();
}

TEST(PairArithmetic, SplitFormEqualsPlainFormula) { expect_plain_formula_for_every_matrix<ondavel::split_pixels>(); }

}  // namespace
