// The kernels this build carries that the running CPU executes, best first.
#pragma once

#include <vector>

#include "core/cpu_features.h"
#include "kernels/kernel_choice.h"

inline std::vector<const ondavel::kernel*> runnable_kernels() {
  const uint32_t features = ondavel::detect_cpu_features();
  const ondavel::kernel_list built = ondavel::kernels_built();
  std::vector<const ondavel::kernel*> runs;
  for (size_t i = 0; i < built.count; ++i) {
    if (ondavel::cpu_runs(*built.items[i], features)) runs.push_back(built.items[i]);
  }
  return runs;
}
