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

#include <stdint.h>

namespace ondavel {

// Converts columns 0 .. pixels - 1 (a multiple of the kernel's block) of two
// pixel rows: luma0/luma1 are the rows' Y, chroma their shared V, U row,
// dst0/dst1 where their first pixels go (4 or 3 bytes per pixel). On the last
// row of an odd height both rows are that row. No pointer is aligned.
typedef void (*row_pair_kernel)(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* chroma, uint8_t* dst0,
                                uint8_t* dst1, int32_t pixels);

struct kernel {
  const char* name;
  uint32_t needs;         // cpu_feature bits the kernel executes
  int32_t block;          // columns per step: a power of two
  row_pair_kernel argb;   // 32-bit ARGB output, or null for the scalar walk
  row_pair_kernel rgb24;  // packed 24-bit output
};

// Defined by the kernel files that this target builds.
extern const kernel kNeonKernel;
extern const kernel kSsse3Kernel;
extern const kernel kAvx2Kernel;

}  // namespace ondavel
