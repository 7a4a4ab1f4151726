// What the running CPU (and the OS, for wide registers) can execute, read
// once per process by the kernel choice.
#pragma once

#include <stdint.h>

namespace ondavel {

enum cpu_feature : uint32_t {
  kCpuNeon = 1u << 0,   // ARM Advanced SIMD
  kCpuSsse3 = 1u << 1,  // x86 SSSE3
  kCpuAvx2 = 1u << 2,   // x86 AVX2, with YMM state saved by the OS
  // x86 AVX-512 F, BW, VL and VBMI, with opmask and ZMM state saved by the OS
  kCpuAvx512 = 1u << 3,
};

// A mask of cpu_feature bits.
uint32_t detect_cpu_features();

}  // namespace ondavel
