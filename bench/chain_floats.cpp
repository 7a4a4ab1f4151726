// The float step of libyuv's chain (model_chains.h) as the loop a user
// writes, compiled with -O2 alone, as an app's build would.
#include <stddef.h>
#include <stdint.h>

#include "model_chains.h"

namespace bench {

void chain_floats(const uint8_t* rgb, size_t n, size_t plane, float* out) {
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) out[c * plane + i] = (float(rgb[i * 3 + c]) - kMean[c]) / kStd[c];
}

}  // namespace bench
