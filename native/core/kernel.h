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

#include "core/frame.h"
#include "core/line_passes.h"

namespace ondavel {

// A matrix in one kernel's lane arithmetic: the 16-bit constants of its
// form (colour/<isa>_form.h derives them from the matrix's record and
// names each lane), which the row functions broadcast once per row pair,
// and the slot of the shape of row functions that reads them. Only the
// shape is compiled; a matrix of a shape the kernel has costs it a form.
struct alignas(32) row_form {
  int16_t lanes[15];
  int16_t shape;
};
constexpr int32_t kFormLanes = 15;

// Converts columns 0 .. pixels - 1 (a multiple of the kernel's block) of two
// pixel rows: luma0/luma1 are the rows' Y, u and v their shared chroma row's
// first U and V (pixels / 2 samples each), dst0/dst1 where their first
// pixels go (4 or 3 bytes a pixel, in the kernel's byte order), form the
// matrix. On the last row of an odd height both rows are that row. No
// pointer is aligned. A kernel reads no byte outside the samples its pixels
// use.
typedef void (*row_pair_kernel)(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* u, const uint8_t* v,
                                uint8_t* dst0, uint8_t* dst1, int32_t pixels, const row_form& form);

// The row functions of one shape, indexed [order_id][chroma_mode]; null
// where the kernel has none, which the walk then does with the scalar
// writers.
typedef row_pair_kernel shape_rows[kOrderCount][kKernelChromaModes];

// Every (shape, order, chroma mode), one index each, so a table is filled
// from the shapes and the enumerations.
constexpr int32_t kShapeRowCount = kOrderCount * kKernelChromaModes;
constexpr int32_t shape_at(size_t i) { return int32_t(i) / kShapeRowCount; }
constexpr int32_t order_at(size_t i) { return int32_t(i) / kKernelChromaModes % kOrderCount; }
constexpr int32_t mode_at(size_t i) { return int32_t(i) % kKernelChromaModes; }
// The arrangement a row function is made for: grey rows read no chroma, so
// one function serves every arrangement.
constexpr int32_t row_mode_at(size_t i) {
  return reads_chroma(order_of(order_id(order_at(i)))) ? mode_at(i) : kChromaPlanar;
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
// Seven of the 32-pixel steps of arm64's NEON rows and AVX2's, and a
// buffer that leaves its walk's frame room within 16 KB (256 would not); a
// walk takes the largest multiple of its kernel's block that fits (192
// columns for AVX-512's 64).
constexpr int32_t kTileCols = 224;
// A tile pixel's bytes for a placer of Bytes, and the placer's slot in
// kernel::placers.
constexpr int32_t tile_pixel_bytes(int32_t bytes) { return bytes == 1 ? 1 : 4; }
constexpr int32_t kPlacerSlots = 3;
constexpr int32_t placer_slot(int32_t bytes) { return bytes == 1 ? 0 : bytes == 3 ? 1 : 2; }

struct kernel {
  const char* name;
  uint32_t needs;  // cpu_feature bits the kernel executes
  int32_t block;   // columns per step: a power of two
  // Each matrix's form, by matrix_id, and the row functions by the form's
  // shape; both null where the kernel has no row functions.
  const row_form* forms = nullptr;
  const shape_rows* rows = nullptr;
  // By placer_slot: 1-, 3- and 4-byte pixels; null: the walk's own placer.
  tile_placer placers[kPlacerSlots] = {};
  // Optional rows laid right to left (mirrored, or turned 180 degrees):
  // as rows, but column c goes to dst - c * bytes. They take such frames
  // without a tile.
  const shape_rows* reversed = nullptr;
  // ModelInput's resample steps; null ones are the scalar steps.
  line_passes passes = {};
};

// What a walk hands the row pairs of a call: the kernel's row function for
// its matrix, order and arrangement (null: the scalar writers do them
// all), the matrix's form and the kernel's block.
struct row_pairs {
  row_pair_kernel function;
  const row_form* form;
  int32_t block;
};
constexpr row_pairs rows_for(const kernel& k, int32_t matrix, int32_t order, int32_t mode, bool reversed) {
  const shape_rows* table = reversed ? k.reversed : k.rows;
  if (table == nullptr || k.forms == nullptr || mode >= kKernelChromaModes) return {nullptr, nullptr, k.block};
  const row_form& form = k.forms[matrix];
  return {table[form.shape][order][mode], &form, k.block};
}

// Defined by the kernel files that this target builds.
extern const kernel kNeonKernel;
extern const kernel kSsse3Kernel;
extern const kernel kAvx2Kernel;
extern const kernel kAvx512Kernel;

}  // namespace ondavel
