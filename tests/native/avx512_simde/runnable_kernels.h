// For the AVX-512 kernel through SIMDe: the kernels the tests run are the
// scalar walk and that kernel, whatever this CPU has.
#pragma once

#include <vector>

#include "kernels/kernel_choice.h"

namespace ondavel {
extern const kernel kAvx512SimdeKernel;
}

inline std::vector<const ondavel::kernel*> runnable_kernels() {
  return {&ondavel::kScalarKernel, &ondavel::kAvx512SimdeKernel};
}
