// The AVX-512 kernel compiled for the baseline CPU through the intrinsics
// of intrinsics/immintrin.h, under its own name.
#define kAvx512Kernel kAvx512SimdeKernel
#include "kernels/x86/avx512.cpp"
