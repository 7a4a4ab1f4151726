// The one frame walk behind every entry point. A call is described as data:
// where the source planes are, where and how the pixels go, and in which
// matrix and byte order. The walk goes two pixel rows at a time (the rows
// that share a chroma row): a kernel converts the blocks of columns it can,
// the scalar writers the rest.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "frame.h"
#include "kernel_choice.h"
#include "kernels/tile_placing.h"
#include "rgb_writers.h"
#include "scalar_rows.h"
#include "yuv_to_rgb.h"

namespace ondavel {

// Where source pixel (row, col) lands: origin + row * row_step + col *
// col_step bytes, for every rotation and mirror.
struct placement {
  uint8_t* origin;
  ptrdiff_t row_step, col_step;
};

inline placement place(const yuv_planes& s, const rgb_target& t, int32_t bytes) {
  // The output row r and column c of source (row, col), each an affine
  // function: r = r0 + r_row * row + r_col * col, likewise c.
  const int64_t w = s.width, h = s.height;
  int64_t r0 = 0, r_row = 1, r_col = 0, c0 = 0, c_row = 0, c_col = 1;
  int64_t out_width = w;
  switch (t.rotation) {
    case 90:  // output (r, c) is source (h - 1 - c, r)
      r_row = 0, r_col = 1, c0 = h - 1, c_row = -1, c_col = 0, out_width = h;
      break;
    case 180:  // (h - 1 - r, w - 1 - c)
      r0 = h - 1, r_row = -1, c0 = w - 1, c_col = -1;
      break;
    case 270:  // (c, w - 1 - r)
      r0 = w - 1, r_row = 0, r_col = -1, c_row = 1, c_col = 0, out_width = h;
      break;
    default:
      break;
  }
  if (t.mirror) c0 = out_width - 1 - c0, c_row = -c_row, c_col = -c_col;
  const ptrdiff_t stride = t.row_stride;
  return {t.pixels + r0 * stride + c0 * bytes, ptrdiff_t(r_row * stride + c_row * bytes),
          ptrdiff_t(r_col * stride + c_col * bytes)};
}

template <const colour_matrix& M, const byte_order& Order, int32_t Placement, int32_t Mode>
void walk_frame(const yuv_planes& s, const placement& p, row_pair_kernel rows, int32_t block) {
  const int32_t vector_cols = rows != nullptr ? s.width & -block : 0;
  rgb_cb_ctx ctx = {nullptr, s.width, s.height, Placement, 0, 0, p.row_step, p.col_step};
  for (int32_t row0 = 0; row0 < s.height; row0 += 2) {
    const int32_t row1 = row0 + 1 < s.height ? row0 + 1 : row0;
    const uint8_t* luma0 = s.y + row0 * s.y_row_stride;
    const uint8_t* luma1 = s.y + row1 * s.y_row_stride;
    const ptrdiff_t chroma = (row0 >> 1) * s.uv_row_stride;
    uint8_t* dst0 = p.origin + row0 * p.row_step;
    if (vector_cols > 0) rows(luma0, luma1, s.u + chroma, s.v + chroma, dst0, p.origin + row1 * p.row_step, vector_cols);
    if (vector_cols < s.width) {
      ctx.dst = dst0;
      scalar_rows<M, Order, Placement, Mode>(luma0, luma1, chroma_row<Mode>::of(s.u + chroma, s.v + chroma), ctx,
                                             vector_cols);
    }
  }
}

// The 4-byte layout whose first three bytes are a 3-byte one's.
constexpr layout_id tile_layout(layout_id l) { return l == kRgb ? kRgba : l == kBgr ? kBgra : l; }

// A turned frame through the upright walk: bands of kTileRows source rows,
// kTileCols columns at a time, converted by the kernel (rows, for the tile's
// 4-byte layout) into a buffer on the stack and placed from there. Tiles
// start at even rows and columns, so each is a frame of its own with its own
// chroma.
template <const colour_matrix& M, const byte_order& TileOrder, int32_t Mode>
void walk_tiles(const yuv_planes& s, const placement& p, row_pair_kernel rows, int32_t block, tile_placer place) {
  static_assert(TileOrder.bytes == 4, "tiles hold 4-byte pixels");
  constexpr ptrdiff_t kTileStride = ptrdiff_t{kTileCols} * 4;
  uint8_t tile[kTileRows * kTileStride];
  for (int32_t row0 = 0; row0 < s.height; row0 += kTileRows) {
    const int32_t band = s.height - row0 < kTileRows ? s.height - row0 : kTileRows;
    for (int32_t col0 = 0; col0 < s.width; col0 += kTileCols) {
      const int32_t cols = s.width - col0 < kTileCols ? s.width - col0 : kTileCols;
      const ptrdiff_t chroma = (row0 >> 1) * s.uv_row_stride + (col0 >> 1) * s.uv_pixel_stride;
      const yuv_planes part = {s.y + row0 * s.y_row_stride + col0, s.u + chroma, s.v + chroma, s.y_row_stride,
                               s.uv_row_stride, s.uv_pixel_stride, cols, band};
      walk_frame<M, TileOrder, kUpright, Mode>(part, {tile, kTileStride, 4}, rows, block);
      place(tile, kTileStride, band, cols, p.origin + row0 * p.row_step + col0 * p.col_step, p.row_step, p.col_step);
    }
  }
}

// How the chroma samples lie: one interleaved row, or rows apart.
inline chroma_mode chroma_mode_of(const yuv_planes& s) {
  if (s.uv_pixel_stride == 1) return kChromaPlanar;
  if (s.u == s.v + 1) return kChromaVu;
  if (s.v == s.u + 1) return kChromaUv;
  return kChromaSpread;
}

typedef void (*frame_walker)(const yuv_planes&, const placement&, row_pair_kernel, int32_t);

// Every walk, [matrix][layout][placement][chroma mode], instantiated once.
template <int32_t Matrix, int32_t Layout, int32_t Placement, int32_t Mode>
constexpr frame_walker kWalker =
    &walk_frame<matrix_of(matrix_id(Matrix)), order_of(layout_id(Layout)), Placement, Mode>;

template <int32_t Matrix, int32_t Layout, int32_t Placement>
constexpr frame_walker kWalkersByMode[4] = {
    kWalker<Matrix, Layout, Placement, 0>, kWalker<Matrix, Layout, Placement, 1>,
    kWalker<Matrix, Layout, Placement, 2>, kWalker<Matrix, Layout, Placement, 3>};

typedef void (*tile_walker)(const yuv_planes&, const placement&, row_pair_kernel, int32_t, tile_placer);

template <int32_t Matrix, int32_t Layout>
constexpr tile_walker kTileWalkers[kKernelChromaModes] = {
    &walk_tiles<matrix_of(matrix_id(Matrix)), order_of(layout_id(Layout)), 0>,
    &walk_tiles<matrix_of(matrix_id(Matrix)), order_of(layout_id(Layout)), 1>,
    &walk_tiles<matrix_of(matrix_id(Matrix)), order_of(layout_id(Layout)), 2>};

// Indexed by the tile's layout: BGRA or RGBA.
inline tile_walker tile_walker_for(int32_t matrix, layout_id tile, int32_t mode) {
#define ONDAVEL_LAYOUTS(m) \
  { kTileWalkers<m, kBgra>, kTileWalkers<m, kRgba> }
  static constexpr const tile_walker* kWalkers[kMatrixCount][2] = {ONDAVEL_LAYOUTS(0), ONDAVEL_LAYOUTS(1),
                                                                   ONDAVEL_LAYOUTS(2)};
#undef ONDAVEL_LAYOUTS
  return kWalkers[matrix][tile == kRgba][mode];
}

inline frame_walker walker_for(int32_t matrix, int32_t layout, int32_t placed, int32_t mode) {
#define ONDAVEL_WALKERS(m, l) \
  { kWalkersByMode<m, l, kUpright>, kWalkersByMode<m, l, kTurned> }
#define ONDAVEL_LAYOUTS(m) \
  { ONDAVEL_WALKERS(m, 0), ONDAVEL_WALKERS(m, 1), ONDAVEL_WALKERS(m, 2), ONDAVEL_WALKERS(m, 3) }
  static constexpr const frame_walker* kWalkers[kMatrixCount][kLayoutCount][2] = {
      ONDAVEL_LAYOUTS(0), ONDAVEL_LAYOUTS(1), ONDAVEL_LAYOUTS(2)};
#undef ONDAVEL_LAYOUTS
#undef ONDAVEL_WALKERS
  return kWalkers[matrix][layout][placed][mode];
}

// Converts a frame whose arguments are already checked; the kernel k serves
// the upright frames it has a row function for.
inline void convert_with(const kernel& k, const yuv_planes& s, const conversion& c, const rgb_target& t) {
  const int32_t bytes = order_of(c.layout).bytes;
  const placement p = place(s, t, bytes);
  // Rows laid left to right, in either vertical order, take the kernel's
  // stores directly.
  bool upright = p.col_step == bytes;
#if defined(__arm__) && __ARM_ARCH < 6
  // ARMv5 stores 4-byte pixels as aligned words; any other destination takes
  // the turned writers, which store bytes.
  if (bytes == 4 && ((reinterpret_cast<uintptr_t>(t.pixels) | uintptr_t(t.row_stride)) & 3) != 0) upright = false;
#endif
  const chroma_mode mode = chroma_mode_of(s);
  const row_pair_kernel reversed = mode < kKernelChromaModes ? k.reversed[c.matrix][c.layout][mode] : nullptr;
  if (p.col_step == -bytes && reversed != nullptr) {
    walker_for(c.matrix, c.layout, kTurned, mode)(s, p, reversed, k.block);
    return;
  }
  // Turned frames go through tiles of the 4-byte layout of their channel
  // order.
  const layout_id converted = upright ? c.layout : tile_layout(c.layout);
  const row_pair_kernel rows = mode < kKernelChromaModes ? k.rows[c.matrix][converted][mode] : nullptr;
  if (upright || rows == nullptr) {
    walker_for(c.matrix, c.layout, upright ? kUpright : kTurned, mode)(s, p, rows, k.block);
    return;
  }
  tile_placer placer = k.placers[bytes == 4];
  if (placer == nullptr) placer = bytes == 4 ? &place_tile<no_blocks, 4> : &place_tile<no_blocks, 3>;
  tile_walker_for(c.matrix, converted, mode)(s, p, rows, k.block, placer);
}

inline void convert(const yuv_planes& s, const conversion& c, const rgb_target& t) {
  convert_with(chosen_kernel(), s, c, t);
}

}  // namespace ondavel
