// The NEON kernel, for arm64-v8a and (where the CPU has it) armeabi-v7a:
// every shape of form, byte order and chroma arrangement, each matrix in
// its exact 16-bit form of colour/neon_form.h, read as data; the rows
// (rows_tpl.h) and ModelInput's steps (steps_tpl.h) on one set of forms
// (forms_tpl.h), all in this file's anonymous namespace.
#include <arm_neon.h>
#include <stdint.h>

#include <type_traits>

#include "colour/neon_form.h"
#include "core/byte_order.h"
#include "core/cpu_features.h"
#include "core/kernel.h"
#include "kernels/neon/neon_place.h"
#include "kernels/scalar/scalar_passes.h"
#include "kernels/tile_placing.h"

namespace ondavel {
namespace {

#define ONDAVEL_INLINE __attribute__((always_inline)) inline

#include "kernels/neon/forms_tpl.h"
#include "kernels/neon/rows_tpl.h"
#include "kernels/neon/steps_tpl.h"

constexpr row_table<neon_form::kRowCodes.count> kRows = make_row_table<rows_of, neon_form::kRowCodes>();

constexpr kernel make_kernel() {
  kernel k = {"neon", kCpuNeon, 16};
  k.forms = neon_form::kForms.of;
  k.rows = kRows.of;
  k.placers[placer_slot(1)] = place_tile<neon_blocks, 1>;
  k.placers[placer_slot(3)] = place_tile<neon_blocks, 3>;
  k.placers[placer_slot(4)] = place_tile<neon_blocks, 4>;
#if defined(__aarch64__)
  k.passes = {vertical, horizontal, sample, colour, emit, filter_lines, colour_emit, sample_emit, plan_floats};
#else
  k.passes = {vertical, horizontal, sample, colour, emit};
#endif
  return k;
}

}  // namespace

constexpr kernel kNeonKernel = make_kernel();

}  // namespace ondavel
