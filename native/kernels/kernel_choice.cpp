#include "kernels/kernel_choice.h"

#include "core/cpu_features.h"
#include "kernels/tile_placing.h"

namespace ondavel {

const kernel kScalarKernel = {"scalar", 0, 1};

constexpr tile_placer kWalkPlacers[kPlacerSlots] = {&place_tile<no_blocks, 1>, &place_tile<no_blocks, 3>,
                                                    &place_tile<no_blocks, 4>};

namespace {

const kernel* const kBuilt[] = {
#if defined(ONDAVEL_AVX512_KERNEL)
    &kAvx512Kernel,
#endif
#if defined(ONDAVEL_AVX2_KERNEL)
    &kAvx2Kernel,
#endif
#if defined(ONDAVEL_SSSE3_KERNEL)
    &kSsse3Kernel,
#endif
#if defined(ONDAVEL_NEON_KERNEL)
    &kNeonKernel,
#endif
    &kScalarKernel,
};
constexpr size_t kBuiltCount = sizeof kBuilt / sizeof kBuilt[0];

// Index + 1 of the chosen kernel, 0 until the first call has looked. Every
// thread that looks finds the same answer, so racing stores are harmless.
uint32_t chosen_plus_one = 0;

bool same_name(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace

// A named constant: built in the return, GCC puts the record in writable
// .data on 32-bit ARM, where it stays writable after load.
constexpr kernel_list kBuiltList = {kBuilt, kBuiltCount};

kernel_list kernels_built() { return kBuiltList; }

bool cpu_runs(const kernel& k, uint32_t cpu_features) { return (k.needs & ~cpu_features) == 0; }

namespace {
size_t chosen_index() {
  uint32_t chosen = __atomic_load_n(&chosen_plus_one, __ATOMIC_RELAXED);
  if (chosen != 0) return chosen - 1;
  const uint32_t features = detect_cpu_features();
  while (!cpu_runs(*kBuilt[chosen], features)) ++chosen;  // the scalar walk ends the list
  __atomic_store_n(&chosen_plus_one, chosen + 1, __ATOMIC_RELAXED);
  return chosen;
}
}  // namespace

line_passes passes_from(const kernel& k) {
  line_passes p = k.passes;
  // The kernels after k; a stand-in for a listed kernel (a test's build of
  // its code) counts as standing where that kernel does.
  size_t i = 0;
  while (i < kBuiltCount && kBuilt[i] != &k && !same_name(kBuilt[i]->name, k.name)) ++i;
  for (++i; i < kBuiltCount; ++i) {
    const line_passes& later = kBuilt[i]->passes;
    if (p.vertical == nullptr) p.vertical = later.vertical;
    if (p.horizontal == nullptr) p.horizontal = later.horizontal;
    if (p.sample == nullptr) p.sample = later.sample;
    if (p.colour == nullptr) p.colour = later.colour;
    if (p.emit == nullptr) p.emit = later.emit;
    if (p.filter_lines == nullptr) p.filter_lines = later.filter_lines;
    if (p.colour_emit == nullptr) p.colour_emit = later.colour_emit;
    if (p.sample_emit == nullptr) p.sample_emit = later.sample_emit;
    if (p.horizontal_pair == nullptr) p.horizontal_pair = later.horizontal_pair;
  }
  return p;
}

line_passes chosen_passes() { return passes_from(chosen_kernel()); }

const kernel& chosen_kernel() {
  if (kBuiltCount == 1) return kScalarKernel;
  return *kBuilt[chosen_index()];
}

}  // namespace ondavel
