// The one frame walk behind every entry point. A call is described as data:
// where the source planes are, where and how the pixels go, and in which
// matrix and byte order. The walk goes two pixel rows at a time (the rows
// that share a chroma row): a kernel converts the blocks of columns it can,
// the scalar writers the rest.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <utility>

#include "colour/yuv_to_rgb.h"
#include "core/frame.h"
#include "kernels/kernel_choice.h"
#include "kernels/scalar/scalar_rows.h"
#include "rgb_writers.h"

namespace ondavel {

// Where source pixel (row, col) lands: origin + row * row_step + col *
// col_step bytes, for every rotation and mirror.
struct pixel_map {
  uint8_t* origin;
  ptrdiff_t row_step, col_step;
};

inline pixel_map map_pixels(const yuv_planes& s, const rgb_target& t, int32_t bytes) {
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

// The coefficients a walk reads: made at compile time for a walk of one
// matrix, so they fold into its code, or for the call's matrix.
template <typename Pixels, int32_t Matrix>
__attribute__((always_inline)) inline typename Pixels::coefficients walk_coefficients(matrix_id called) {
  if constexpr (Matrix == kAtRunTime) {
    return Pixels::coefficients_for(matrix_of(called));
  } else {
    constexpr typename Pixels::coefficients k = Pixels::coefficients_for(matrix_of(matrix_id(Matrix)));
    return k;
  }
}

template <int32_t OrderId, int32_t Placement>
__attribute__((always_inline)) inline auto walk_writer(order_id called) {
  if constexpr (OrderId == kAtRunTime) {
    return run_time_writer{order_of(called)};
  } else {
    static_assert(Placement != kAtRunTime, "a fixed writer has a fixed placement");
    return fixed_writer<&common_rgb_cb<order_of(order_id(OrderId)), Placement>>{};
  }
}

// The frame, two rows at a time: the kernel's rows (if any) converts the
// blocks of columns, the scalar walk the rest. Each template argument fixes
// a part of the conversion when the walk is compiled, or is kAtRunTime: the
// walk then reads it from c (the matrix and order), from p (the placement)
// or from s (the chroma arrangement).
// ARMv5TE and ARMv6 have no vector kernel: their walks hold no call of one.
#if defined(__arm__) && __ARM_ARCH < 7
constexpr bool kWalksTakeKernels = false;
#else
constexpr bool kWalksTakeKernels = true;
#endif

template <int32_t Matrix, int32_t OrderId, int32_t Placement, int32_t Mode>
void walk_frame(const yuv_planes& s, const pixel_map& p, const row_pairs& rows, const conversion& c) {
  constexpr int32_t kBytes = OrderId == kAtRunTime ? kAtRunTime : order_of(order_id(OrderId)).bytes;
  using pixels = pixels_for<kBytes>;
  const typename pixels::coefficients k = walk_coefficients<pixels, Matrix>(c.matrix);
  const auto writer = walk_writer<OrderId, Placement>(c.order);
  const int32_t placed =
      Placement != kAtRunTime ? Placement : p.col_step == order_of(c.order).bytes ? kUpright : kTurned;
  const row_pair_kernel row_function = rows.function;
  const row_form* const form = rows.form;
  const int32_t vector_cols = kWalksTakeKernels && row_function != nullptr ? s.width & -rows.block : 0;
  rgb_cb_ctx ctx = {nullptr, s.width, s.height, placed, 0, 0, p.row_step, p.col_step};
  for (int32_t row0 = 0; row0 < s.height; row0 += 2) {
    const int32_t row1 = row0 + 1 < s.height ? row0 + 1 : row0;
    const uint8_t* luma0 = s.y + row0 * s.y_row_stride;
    const uint8_t* luma1 = s.y + row1 * s.y_row_stride;
    const ptrdiff_t chroma = (row0 >> 1) * s.uv_row_stride;
    uint8_t* dst0 = p.origin + row0 * p.row_step;
    if (kWalksTakeKernels && vector_cols > 0)
      row_function(luma0, luma1, s.u + chroma, s.v + chroma, dst0, p.origin + row1 * p.row_step, vector_cols, *form);
    if (vector_cols < s.width) {
      ctx.dst = dst0;
      scalar_rows<pixels, kBytes, Placement, Mode>(
          k, writer, luma0, luma1, chroma_row<Mode>::of(s.u + chroma, s.v + chroma, s.uv_pixel_stride), ctx,
          vector_cols);
    }
  }
}

// Four arguments: on 32-bit ARM they ride in registers, and only the walks
// that read the conversion at run time load it.
typedef void (*frame_walker)(const yuv_planes&, const pixel_map&, const row_pairs&, const conversion&);

// What each walk is compiled for: the matrix, order, placement and chroma
// arrangement it fixes, each kAtRunTime where it reads that from the call.
struct walk_shape {
  int32_t matrix, order, placement, mode;
};

constexpr bool same_shape(walk_shape a, walk_shape b) {
  return a.matrix == b.matrix && a.order == b.order && a.placement == b.placement && a.mode == b.mode;
}

// The frames that keep a walk of their own, compiled for their matrix,
// order and chroma arrangement: those the scalar walk converts whole where
// its speed is measured. It converts whole frames on armeabi, on
// armeabi-v7a without NEON, and on x86 only on a CPU without SSSE3 (below
// both Android x86 ABIs).
constexpr walk_shape kAnyFrame = {kAtRunTime, kAtRunTime, kAtRunTime, kAtRunTime};
constexpr walk_shape kOwnWalks[] = {
#if defined(__arm__) || defined(__i386__) || defined(__x86_64__)
    // LumivexDrawer's: ARGB ints and 24-bit
    {kBt601Video, kBgra, kUpright, kChromaVu},
    {kBt601Video, kBgr, kUpright, kChromaVu},
#endif
#if defined(__x86_64__)
    // YuvConverter's common camera and decoder frames
    {kBt601Video, kBgra, kUpright, kChromaPlanar},
    {kBt601Video, kRgb, kUpright, kChromaPlanar},
    {kBt601Video, kRgba, kUpright, kChromaUv},
    {kBt601Full, kBgra, kUpright, kChromaPlanar},
    {kBt709Video, kBgra, kUpright, kChromaPlanar},
#endif
    kAnyFrame,  // ends the list
};

// The walk a frame takes: its own, or one that reads the rest at run time.
// The walk that reads everything also finishes the columns a kernel leaves
// and converts spread chroma.
constexpr walk_shape walk_shape_for(walk_shape frame) {
  for (const walk_shape& own : kOwnWalks)
    if (same_shape(own, frame)) return own;
#if defined(__arm__)
  // Without NEON every frame takes the scalar walk here: the other upright
  // ones keep the 2 x 2 blocks too, in a walk per order and arrangement
  // that reads only the matrix at run time. Grey frames come with neutral
  // chroma (see convert_with), which that walk reads.
  if (frame.placement == kUpright && frame.mode < kKernelChromaModes && reads_chroma(order_of(order_id(frame.order))))
    return {kAtRunTime, frame.order, kUpright, frame.mode};
#endif
  return kAnyFrame;
}

// Every (order, placement, chroma mode) of a walk that reads its matrix at
// run time, one index each, so the table below follows the enumerations
// and does not grow with the matrices.
constexpr int32_t kPlacementCount = kTurned + 1;
constexpr int32_t kChromaModeCount = kChromaSpread + 1;
constexpr int32_t kWalkCount = kOrderCount * kPlacementCount * kChromaModeCount;
constexpr int32_t walk_order_at(size_t i) { return int32_t(i) / (kPlacementCount * kChromaModeCount); }
constexpr int32_t walk_placement_at(size_t i) { return int32_t(i) / kChromaModeCount % kPlacementCount; }
constexpr int32_t walk_mode_at(size_t i) { return int32_t(i) % kChromaModeCount; }
constexpr walk_shape walk_shape_at(size_t i) {
  return walk_shape_for({kAtRunTime, walk_order_at(i), walk_placement_at(i), walk_mode_at(i)});
}

struct walker_table {
  frame_walker at[kOrderCount][kPlacementCount][kChromaModeCount];
};

template <size_t... I>
constexpr walker_table make_walker_table(std::index_sequence<I...>) {
  walker_table t = {};
  ((t.at[walk_order_at(I)][walk_placement_at(I)][walk_mode_at(I)] =
        &walk_frame<walk_shape_at(I).matrix, walk_shape_at(I).order, walk_shape_at(I).placement,
                    walk_shape_at(I).mode>),
   ...);
  return t;
}

// The own walks, each beside the frames it takes.
constexpr int32_t kOwnWalkCount = int32_t(sizeof kOwnWalks / sizeof kOwnWalks[0]) - 1;
struct own_walker {
  walk_shape shape;
  frame_walker walk;
};
struct own_walker_list {
  own_walker of[kOwnWalkCount + 1];  // one more: a list may be empty
};
template <size_t... I>
constexpr own_walker_list make_own_walkers(std::index_sequence<I...>) {
  return {{{kOwnWalks[I], &walk_frame<kOwnWalks[I].matrix, kOwnWalks[I].order, kOwnWalks[I].placement,
                                      kOwnWalks[I].mode>}...}};
}

inline frame_walker walker_for(int32_t matrix, int32_t order, int32_t placed, int32_t mode) {
  static constexpr own_walker_list kOwn = make_own_walkers(std::make_index_sequence<kOwnWalkCount>());
  static constexpr walker_table kWalkers = make_walker_table(std::make_index_sequence<kWalkCount>());
  for (int32_t i = 0; i < kOwnWalkCount; ++i)
    if (same_shape(kOwn.of[i].shape, {matrix, order, placed, mode})) return kOwn.of[i].walk;
  return kWalkers.at[order][placed][mode];
}

// The order a turned frame is tiled in: the 4-byte one whose first three
// bytes are a 3-byte one's; any other, itself.
constexpr order_id tile_order(order_id l) { return l == kRgb ? kRgba : l == kBgr ? kBgra : l; }
// A tile pixel's bytes: 4, or 1 for a grey tile.
constexpr int32_t tile_bytes(order_id l) { return order_of(tile_order(l)).bytes; }
static_assert(tile_bytes(kRgb) == 4 && tile_bytes(kBgra) == 4 && tile_bytes(kGray) == 1, "");

// A turned frame through the upright walk: bands of kTileRows source rows,
// kTileCols columns at a time, converted by walk (the upright walk of the
// tile's 4-byte order, in tiled, with the kernel's rows) into a buffer on
// the stack and placed from there. Tiles start at even rows and columns, so
// each is a frame of its own with its own chroma. Out of line, so only
// tiled frames take the buffer's 16 KB of stack.
__attribute__((noinline)) inline void walk_tiles(const yuv_planes& s, const pixel_map& p, const conversion& tiled,
                                                 frame_walker walk, const row_pairs& rows, tile_placer place) {
  constexpr ptrdiff_t kTileStride = ptrdiff_t{kTileCols} * 4;
  uint8_t tile[kTileRows * kTileStride];
  // Whole blocks of the kernel's rows (a power of two), so no column of a
  // tile but the frame's last ones falls to the scalar writers; even, as
  // chroma pairs are. A mask, not a division: 32-bit ARM has no divide.
  const int32_t tile_cols = kTileCols & -(rows.block > 1 ? rows.block : 2);
  for (int32_t row0 = 0; row0 < s.height; row0 += kTileRows) {
    const int32_t band = s.height - row0 < kTileRows ? s.height - row0 : kTileRows;
    for (int32_t col0 = 0; col0 < s.width; col0 += tile_cols) {
      const int32_t cols = s.width - col0 < tile_cols ? s.width - col0 : tile_cols;
      const ptrdiff_t chroma = (row0 >> 1) * s.uv_row_stride + (col0 >> 1) * s.uv_pixel_stride;
      const yuv_planes part = {s.y + row0 * s.y_row_stride + col0, s.u + chroma, s.v + chroma, s.y_row_stride,
                               s.uv_row_stride, s.uv_pixel_stride, cols, band};
      walk(part, {tile, kTileStride, tile_bytes(tiled.order)}, rows, tiled);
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

// The chroma of a grey frame: one neutral pair that every pixel shares
// (pixel and row strides 0), so the walk reads none of the frame's own.
inline constexpr uint8_t kNeutralChroma[1] = {128};
inline yuv_planes without_chroma(const yuv_planes& s) {
  return {s.y, kNeutralChroma, kNeutralChroma, s.y_row_stride, 0, 0, s.width, s.height};
}

// Converts a frame whose arguments are already checked; the kernel k serves
// the upright frames it has a row function for.
inline void convert_with(const kernel& k, const yuv_planes& frame, const conversion& c, const rgb_target& t) {
  const int32_t bytes = order_of(c.order).bytes;
  const bool chroma = reads_chroma(order_of(c.order));
  const yuv_planes s = chroma ? frame : without_chroma(frame);
  const pixel_map p = map_pixels(s, t, bytes);
  // Rows laid left to right, in either vertical order, take the kernel's
  // stores directly.
  bool upright = p.col_step == bytes;
#if defined(__arm__) && __ARM_ARCH < 6
  // ARMv5 stores 4-byte pixels as aligned words; any other destination takes
  // the turned writers, which store bytes.
  if (bytes == 4 && ((reinterpret_cast<uintptr_t>(t.pixels) | uintptr_t(t.row_stride)) & 3) != 0) upright = false;
#endif
  // Neutral chroma is spread (the scalar walk's); a kernel's grey rows read
  // none, whatever the arrangement they are filed under.
  const chroma_mode mode = chroma_mode_of(s);
  const int32_t kernel_mode = chroma ? mode : kChromaPlanar;
  const row_pairs reversed = rows_for(k, c.matrix, c.order, kernel_mode, true);
  if (p.col_step == -bytes && reversed.function != nullptr) {
    walker_for(c.matrix, c.order, kTurned, mode)(s, p, reversed, c);
    return;
  }
  // Turned frames go through tiles of the 4-byte order of their channel
  // order.
  const order_id converted = upright ? c.order : tile_order(c.order);
  const row_pairs rows = rows_for(k, c.matrix, converted, kernel_mode, false);
  if (upright || rows.function == nullptr) {
    walker_for(c.matrix, c.order, upright ? kUpright : kTurned, mode)(s, p, rows, c);
    return;
  }
  tile_placer placer = k.placers[placer_slot(bytes)];
  if (placer == nullptr) placer = kWalkPlacers[placer_slot(bytes)];
  walk_tiles(s, p, {c.matrix, converted}, walker_for(c.matrix, converted, kUpright, mode), rows, placer);
}

inline void convert(const yuv_planes& s, const conversion& c, const rgb_target& t) {
  convert_with(chosen_kernel(), s, c, t);
}

}  // namespace ondavel
