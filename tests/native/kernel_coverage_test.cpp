// The kernel tests run only the kernels this CPU executes; this says which
// of the built ones they could not run, so a machine without AVX-512 (or an
// emulator) does not pass them silently for kernels it never ran.
#include <gtest/gtest.h>

#include <string>

#include "core/cpu_features.h"
#include "kernels/kernel_choice.h"

namespace {

// The features as /proc/cpuinfo spells them.
std::string feature_names(uint32_t features) {
  std::string names;
  const auto add = [&](uint32_t bit, const char* name) {
    if (features & bit) names += names.empty() ? name : std::string(" ") + name;
  };
  add(ondavel::kCpuNeon, "neon");
  add(ondavel::kCpuSsse3, "ssse3");
  add(ondavel::kCpuAvx2, "avx2 (and YMM state saved)");
  add(ondavel::kCpuAvx512, "avx512f avx512bw avx512vl avx512vbmi (and opmask and ZMM state saved)");
  return names;
}

TEST(Kernels, SaysWhichBuiltKernelsThisCpuCannotRun) {
  const uint32_t features = ondavel::detect_cpu_features();
  const ondavel::kernel_list built = ondavel::kernels_built();
  std::string skipped;
  for (size_t i = 0; i < built.count; ++i) {
    const ondavel::kernel& k = *built.items[i];
    if (ondavel::cpu_runs(k, features)) continue;
    skipped += std::string("\n  ") + k.name + " kernel not run: the CPU lacks " + feature_names(k.needs & ~features);
  }
  if (!skipped.empty()) GTEST_SKIP() << "kernels built but not tested here:" << skipped;
}

}  // namespace
