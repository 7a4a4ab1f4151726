// The resample steps in plain integers (core/line_passes.h defines them): every
// CPU runs these, and every vector step is tested against them.
#pragma once

#include "core/line_passes.h"

namespace ondavel {

extern const line_passes kScalarPasses;

// The step of k where it has one, else the scalar one.
line_passes passes_or_scalar(const line_passes& k);

}  // namespace ondavel
