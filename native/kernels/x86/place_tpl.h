// The SSSE3 and AVX2 kernels' tile placers: square blocks of kBlockPixels
// pixels a side transposed, or runs of kBlockPixels pixels of a row
// reversed; what no block covers goes to tile_placing.h's pixel loop.
//
// Included inside a kernel file's anonymous namespace, after kernels/x86/rows_tpl.h,
// with the file's block primitives on its vec of kBlockPixels 4-byte
// pixels:
//   load_block, store_block           one vec from or to memory
//   transposed_block(from, step, out) kBlockPixels rows from `from`, `step`
//                                     apart, as out[c]: column c's pixels in
//                                     those rows' order
//   reversed_pixels(x)                x's pixels from the last back
//   packed3(x), reversed3(x)          the first three bytes of each pixel,
//                                     in order or from the last pixel back,
//                                     in the low 3 kBlockPixels bytes
//   store_packed(p, x)                those bytes of x, and no more
// A packed vec's store may spill past its 3 kBlockPixels bytes into the
// next block, so the blocks of a run go in address order and the last one
// is stored exactly. Nothing here is shared between files as code.

constexpr int32_t kBlockPixels = int32_t(sizeof(vec) / 4);

struct x86_blocks {
  static constexpr bool kTransposes = true, kReverses = true;

  // Each tile column is one run of the output.
  template <int32_t kBytes>
  ONDAVEL_INLINE static placed_part transposed(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows,
                                               int32_t cols, uint8_t* origin, ptrdiff_t row_step, ptrdiff_t col_step) {
    constexpr int32_t B = kBlockPixels;
    const int32_t whole_rows = rows & -B, whole_cols = cols & -B;
    const bool reverse = row_step < 0;
    for (int32_t j0 = 0; j0 < whole_cols; j0 += B) {
      for (int32_t n = 0; n < whole_rows; n += B) {
        const int32_t i0 = reverse ? whole_rows - B - n : n;
        const int32_t first = reverse ? i0 + B - 1 : i0;  // the tile row that comes first in the output
        vec run[B];
        transposed_block(tile + first * tile_stride + 4 * j0, reverse ? -tile_stride : tile_stride, run);
        uint8_t* to = origin + j0 * col_step + first * row_step;
        for (int32_t c = 0; c < B; ++c, to += col_step) {
          if (kBytes == 4) {
            store_block(to, run[c]);
          } else if (n + B < whole_rows) {
            store_block(to, packed3(run[c]));
          } else {
            store_packed(to, packed3(run[c]));
          }
        }
      }
    }
    return {whole_rows, whole_cols};
  }

  // Each tile row reversed, a block at a time from the far end down.
  template <int32_t kBytes>
  ONDAVEL_INLINE static placed_part reversed(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows,
                                             int32_t cols, uint8_t* origin, ptrdiff_t row_step) {
    constexpr int32_t B = kBlockPixels;
    const int32_t whole_cols = cols & -B;
    for (int32_t i = 0; i < rows; ++i) {
      const uint8_t* from = tile + i * tile_stride;
      uint8_t* row = origin + i * row_step - kBytes * (B - 1);
      for (int32_t j0 = whole_cols - B; j0 >= 0; j0 -= B) {
        const vec x = load_block(from + 4 * j0);
        uint8_t* to = row - kBytes * j0;
        if (kBytes == 4) {
          store_block(to, reversed_pixels(x));
        } else if (j0 > 0) {
          store_block(to, reversed3(x));
        } else {
          store_packed(to, reversed3(x));
        }
      }
    }
    return {rows, whole_cols};
  }
};

constexpr kernel with_placers(kernel k) {
  k.placers[placer_slot(1)] = &place_tile<x86_blocks, 1>;
  k.placers[placer_slot(3)] = &place_tile<x86_blocks, 3>;
  k.placers[placer_slot(4)] = &place_tile<x86_blocks, 4>;
  return k;
}
