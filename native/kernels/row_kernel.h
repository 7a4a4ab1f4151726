// The vector kernels' common shape. A kernel converts whole blocks of
// columns of the two pixel rows that share one chroma row; the frame walk
// gives it the rows and finishes each row's remaining columns with the
// scalar writers.
//
// Kernels must give exactly the bytes of yuv_to_rgb through the writers. They
// are compiled with wider instruction sets than the rest of the library, so
// each kernel file keeps its code in an anonymous namespace and includes no
// header with out-of-line inline functions: the linker must never pick a
// wide copy of a function that the baseline code also calls.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <utility>

#include "../frame.h"
#include "../model/line_passes.h"

namespace ondavel {

// Converts columns 0 .. pixels - 1 (a multiple of the kernel's block) of two
// pixel rows: luma0/luma1 are the rows' Y, u and v their shared chroma row's
// first U and V (pixels / 2 samples each), dst0/dst1 where their first
// pixels go (4 or 3 bytes a pixel, in the kernel's byte order). On the last
// row of an odd height both rows are that row. No pointer is aligned. A
// kernel reads no byte outside the samples its pixels use.
typedef void (*row_pair_kernel)(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* u, const uint8_t* v,
                                uint8_t* dst0, uint8_t* dst1, int32_t pixels);

// Indexed [matrix_id][layout_id][chroma_mode]; null where the kernel has
// no row function, which the walk then does with the scalar writers.
typedef row_pair_kernel row_pair_table[kMatrixCount][kLayoutCount][kKernelChromaModes];

// Every (matrix, layout, chroma mode), one index each, so a table is filled
// from the enumerations: a new matrix or layout gets its row functions, and
// its proofs, from the same list.
constexpr int32_t kRowFunctionCount = kMatrixCount * kLayoutCount * kKernelChromaModes;
constexpr int32_t matrix_at(size_t i) { return int32_t(i) / (kLayoutCount * kKernelChromaModes); }
constexpr int32_t layout_at(size_t i) { return int32_t(i) / kKernelChromaModes % kLayoutCount; }
constexpr int32_t mode_at(size_t i) { return int32_t(i) % kKernelChromaModes; }
// The arrangement a row function is made for: grey rows read no chroma, so
// one function serves every arrangement.
constexpr int32_t row_mode_at(size_t i) {
  return reads_chroma(order_of(layout_id(layout_at(i)))) ? mode_at(i) : kChromaPlanar;
}

// Fills t with Rows<matrix, layout, mode>::function for every index (the
// mode as row_mode_at gives it). Rows
// is a kernel's own class template (in its anonymous namespace), so each
// kernel file gets its own instantiations.
template <template <int32_t, int32_t, int32_t> class Rows, size_t... I>
constexpr void fill_row_table(row_pair_table& t, std::index_sequence<I...>) {
  ((t[matrix_at(I)][layout_at(I)][mode_at(I)] = Rows<matrix_at(I), layout_at(I), row_mode_at(I)>::function), ...);
}
template <template <int32_t, int32_t, int32_t> class Rows>
constexpr void fill_row_table(row_pair_table& t) {
  fill_row_table<Rows>(t, std::make_index_sequence<kRowFunctionCount>());
}

// Turned frames are converted a tile at a time into a small buffer and then
// placed. The tile holds 4-byte pixels in the output's channel order (BGRA
// for BGR, RGBA for RGB), or grey bytes: tile pixel (i, j) sits at tile + i *
// tile_stride + 4 j (j for grey), and its first 4, 3 or 1 bytes (the
// placer's size) go to origin + i * row_step + j * col_step. rows is even
// except at the frame's end; cols is at most kTileCols.
typedef void (*tile_placer)(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows, int32_t cols, uint8_t* origin,
                            ptrdiff_t row_step, ptrdiff_t col_step);
constexpr int32_t kTileRows = 16;
constexpr int32_t kTileCols = 192;
// A tile pixel's bytes for a placer of Bytes, and the placer's slot in
// kernel::placers.
constexpr int32_t tile_pixel_bytes(int32_t bytes) { return bytes == 1 ? 1 : 4; }
constexpr int32_t kPlacerSlots = 3;
constexpr int32_t placer_slot(int32_t bytes) { return bytes == 1 ? 0 : bytes == 3 ? 1 : 2; }

struct kernel {
  const char* name;
  uint32_t needs;  // cpu_feature bits the kernel executes
  int32_t block;   // columns per step: a power of two
  row_pair_table rows;
  // By placer_slot: 1-, 3- and 4-byte pixels; null: the walk's own placer.
  tile_placer placers[kPlacerSlots] = {};
  // Optional rows laid right to left (mirrored, or turned 180 degrees):
  // as rows, but column c goes to dst - c * bytes. They take such frames
  // without a tile.
  row_pair_table reversed = {};
  // ModelInput's resample steps; null ones are the scalar steps.
  line_passes passes = {};
};

// Defined by the kernel files that this target builds.
extern const kernel kNeonKernel;
extern const kernel kSsse3Kernel;
extern const kernel kAvx2Kernel;
extern const kernel kAvx512Kernel;

}  // namespace ondavel
