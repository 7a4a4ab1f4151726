// Walks an NV21 frame two pixel rows at a time (the rows that share a
// chroma row): the kernel converts the blocks of columns it can, the scalar
// writers the rest.
#pragma once

#include <stdint.h>

#include "kernel_choice.h"
#include "nv21_layout.h"
#include "scalar_rows.h"

namespace ondavel {

template <rgb_cb Writer>
void walk_frame(const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height, row_pair_kernel rows,
                int32_t block) {
  if (!has_pixels(width, height)) return;
  constexpr int64_t kBytesPerPixel = Writer == &argb_cb ? 4 : 3;
  const int32_t vector_cols = rows != nullptr ? width & -block : 0;
  for (int32_t row0 = 0; row0 < height; row0 += 2) {
    const int32_t row1 = row0 + 1 < height ? row0 + 1 : row0;
    if (vector_cols > 0) {
      rows(frame + luma_offset(width, row0, 0), frame + luma_offset(width, row1, 0),
           frame + chroma_offset(width, height, row0, 0), dst + kBytesPerPixel * luma_offset(width, row0, 0),
           dst + kBytesPerPixel * luma_offset(width, row1, 0), vector_cols);
    }
    if (vector_cols < width) scalar_rows<Writer>(frame, dst, width, height, row0, row1, vector_cols);
  }
}

// The writer is chosen once per frame from the output format code.
inline void convert_frame_with(const kernel& k, const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height,
                               int32_t type) {
  if (is_argb(type)) {
    walk_frame<argb_cb>(frame, dst, width, height, k.argb, k.block);
  } else {
    walk_frame<rgb24_cb>(frame, dst, width, height, k.rgb24, k.block);
  }
}

inline void convert_frame(const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height, int32_t type) {
  convert_frame_with(chosen_kernel(), frame, dst, width, height, type);
}

}  // namespace ondavel
