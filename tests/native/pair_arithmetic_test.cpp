#include <gtest/gtest.h>

#include "pair_arithmetic.h"
#include "yuv_to_rgb.h"

namespace {

// The frame walk's rearranged arithmetic against the plain formula, for
// every (Y, U, V): proof that its shortcuts change no byte.
TEST(PairArithmetic, EqualsPlainFormulaForEverySample) {
  const ondavel::coefficients k = ondavel::coefficients_in_registers();
  int mismatches = 0;
  for (int u = 0; u < 256; ++u) {
    for (int v = 0; v < 256; ++v) {
      const ondavel::chroma_terms c = ondavel::chroma_terms_of(k, u, v);
      for (int y = 0; y < 256; ++y) {
        const ondavel::rgb_triple fast = ondavel::pixel_rgb(k, y, c);
        const ondavel::rgb_triple plain = ondavel::yuv_to_rgb(y, u, v);
        if (fast.r != plain.r || fast.g != plain.g || fast.b != plain.b) {
          if (++mismatches <= 5) ADD_FAILURE() << "Y " << y << " U " << u << " V " << v;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
