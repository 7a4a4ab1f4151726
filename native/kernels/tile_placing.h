// Placing a converted tile (see tile_placer in core/kernel.h): the one
// dispatcher and the one pixel-at-a-time loop, shared by the walk's own
// placer and every kernel's. A kernel brings only its block code.
//
// Everything here has internal linkage, so each file that includes it (a
// kernel compiled for a wider instruction set, or the baseline walk) gets
// its own copy: no wide code is ever shared with the baseline.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/kernel.h"

namespace ondavel {
namespace {

// Tile pixels (i, j) for i0 <= i < i1 and j0 <= j < j1, one at a time.
template <int32_t Bytes>
__attribute__((unused)) void place_pixels(const uint8_t* tile, ptrdiff_t tile_stride, int32_t i0, int32_t i1,
                                          int32_t j0, int32_t j1, uint8_t* origin, ptrdiff_t row_step,
                                          ptrdiff_t col_step) {
  constexpr int32_t kFrom = tile_pixel_bytes(Bytes);
  for (int32_t i = i0; i < i1; ++i) {
    const uint8_t* from = tile + i * tile_stride + kFrom * j0;
    const uint8_t* const end = tile + i * tile_stride + kFrom * j1;
    uint8_t* to = origin + i * row_step + j0 * col_step;
    for (; from < end; from += kFrom, to += col_step) {
#if defined(__arm__) && __ARM_ARCH < 6
      // Byte by byte: a copy of unknown alignment is a memcpy call on ARMv5,
      // and there is no libc.
#pragma GCC unroll 4
      for (int32_t b = 0; b < Bytes; ++b) to[b] = from[b];
#else
      __builtin_memcpy(to, from, Bytes);
#endif
    }
  }
}

// What a kernel's block code may offer; the walk's own placer offers none.
// Blocks::transposed places a tile whose columns run along output rows
// (a quarter turn: row_step is one pixel, either way), Blocks::reversed one
// whose rows run right to left (col_step is minus one pixel). Each places
// what its blocks cover and returns how many rows and columns that was,
// {rows, cols} from the tile's start; the pixel loop does the rest.
struct placed_part {
  int32_t rows, cols;
};
}  // namespace
}  // namespace ondavel

#include "kernels/byte_blocks.h"

namespace ondavel {
namespace {
struct no_blocks {
  static constexpr bool kTransposes = false, kReverses = false;
  template <int32_t Bytes>
  static placed_part transposed(const uint8_t*, ptrdiff_t, int32_t, int32_t, uint8_t*, ptrdiff_t, ptrdiff_t) {
    return {0, 0};
  }
  template <int32_t Bytes>
  static placed_part reversed(const uint8_t*, ptrdiff_t, int32_t, int32_t, uint8_t*, ptrdiff_t) {
    return {0, 0};
  }
};

template <typename Blocks, int32_t Bytes>
__attribute__((unused)) void place_tile(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows, int32_t cols,
                                        uint8_t* origin, ptrdiff_t row_step, ptrdiff_t col_step) {
  placed_part done = {0, 0};
  if constexpr (Bytes == 1) {
    // Grey tiles: the same byte blocks for every kernel.
    if (row_step == 1 || row_step == -1) {
      done = byte_blocks::transposed(tile, tile_stride, rows, cols, origin, row_step, col_step);
    } else if (col_step == -1) {
      done = byte_blocks::reversed(tile, tile_stride, rows, cols, origin, row_step);
    }
  } else if (Blocks::kTransposes && (row_step == Bytes || row_step == -Bytes)) {
    done = Blocks::template transposed<Bytes>(tile, tile_stride, rows, cols, origin, row_step, col_step);
  } else if (Blocks::kReverses && col_step == -Bytes) {
    done = Blocks::template reversed<Bytes>(tile, tile_stride, rows, cols, origin, row_step);
  }
  // The right of the blocks, then the rows below them.
  if (done.cols < cols)
    place_pixels<Bytes>(tile, tile_stride, 0, done.rows, done.cols, cols, origin, row_step, col_step);
  place_pixels<Bytes>(tile, tile_stride, done.rows, rows, 0, cols, origin, row_step, col_step);
}

}  // namespace
}  // namespace ondavel
