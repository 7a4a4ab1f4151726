// The vocabulary of a frame, shared by the entry points, the walk and the
// kernels: how its planes lie, where its pixels go, and in which matrix and
// byte order. Records and constants only, so the vector kernels may include
// it (see core/kernel.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/byte_order.h"

namespace ondavel {

// A colour matrix (colour/yuv_to_rgb.h holds the records).
enum matrix_id : int32_t;

// How a chroma row holds its samples.
enum chroma_mode : int32_t {
  kChromaPlanar = 0,  // U and V in rows of their own, one byte a sample (I420, YV12)
  kChromaVu = 1,      // one row of V, U pairs: u == v + 1 (NV21)
  kChromaUv = 2,      // one row of U, V pairs: v == u + 1 (NV12)
  kChromaSpread = 3,  // U and V apart, each every other byte: the scalar walk only
};
constexpr int32_t kKernelChromaModes = 3;

// A YUV 4:2:0 frame: the Y of (row, col) is y[row * y_row_stride + col];
// its U and V are u[i] and v[i], i = (row >> 1) * uv_row_stride +
// (col >> 1) * uv_pixel_stride.
struct yuv_planes {
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
  ptrdiff_t y_row_stride;
  ptrdiff_t uv_row_stride;
  int32_t uv_pixel_stride;  // 1 or 2
  int32_t width, height;    // both at least 1
};

// Where the pixels go: output row r starts at pixels + r * row_stride. The
// frame is turned clockwise by rotation (0, 90, 180, 270), then mirrored left
// to right if asked.
struct rgb_target {
  uint8_t* pixels;
  ptrdiff_t row_stride;
  int32_t rotation;
  bool mirror;
};

struct conversion {
  matrix_id matrix;
  order_id order;
};

}  // namespace ondavel
