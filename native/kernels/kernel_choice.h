// The one place where a kernel is chosen for the running CPU.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/kernel.h"

namespace ondavel {

// The scalar walk: the writers, pixel by pixel. Every CPU runs it.
extern const kernel kScalarKernel;

// The walk's own placers, by placer_slot: compiled once, in
// kernel_choice.cpp (tile_placing.h's code has internal linkage, so each
// file that named them would carry a copy).
extern const tile_placer kWalkPlacers[kPlacerSlots];

// Every kernel this build carries, best first, ending with kScalarKernel.
struct kernel_list {
  const kernel* const* items;
  size_t count;
};
kernel_list kernels_built();

bool cpu_runs(const kernel& k, uint32_t cpu_features);

// The best kernel the running CPU executes, found once per process.
const kernel& chosen_kernel();

// ModelInput's steps of a CPU that selects k: each from k, else from the
// first kernel after k in the list that has it (a CPU that runs a kernel
// runs every later one), else null, which is the scalar step.
line_passes passes_from(const kernel& k);

// ModelInput's steps for the running CPU: passes_from(chosen_kernel()).
line_passes chosen_passes();

}  // namespace ondavel
