// Each instruction set's form of every matrix gives exactly the plain
// formula's sums, over every sample and pair its lanes meet: the proofs of
// kernels/*_form.h, run here so that no build grows with the matrices, and
// each failure names its matrix. The exhaustive kernel tests then run the
// forms themselves on every CPU model.
#include <gtest/gtest.h>

#include "colour/neon_form.h"
#include "colour/x86_form.h"
#include "colour/yuv_to_rgb.h"

namespace {

TEST(Forms, EveryMatrixIsExactInEveryForm) {
  for (const ondavel::colour_matrix* m : ondavel::kMatrices) {
    EXPECT_TRUE(ondavel::x86_form::checks::exact(*m)) << m->name << ": the x86 form (SSSE3, AVX2, AVX-512)";
    EXPECT_TRUE(ondavel::neon_form::checks::exact(*m)) << m->name << ": the NEON form";
  }
}

}  // namespace
