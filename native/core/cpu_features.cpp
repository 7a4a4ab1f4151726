// CPU feature detection without libc: CPUID and XGETBV on x86; on 32-bit
// ARM the kernel's HWCAP, read from /proc/self/auxv with raw system calls.
#include "core/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace ondavel {

#if defined(__i386__) || defined(__x86_64__)

uint32_t detect_cpu_features() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
  uint32_t features = 0;
  if (ecx & bit_SSSE3) features |= kCpuSsse3;
  // The wide kernels need the CPU to have them and the OS to save their
  // registers: XMM and YMM (XCR0 bits 1, 2) for AVX2, and the opmasks and
  // both halves of ZMM0-31 (bits 5, 6, 7) besides for AVX-512.
  uint32_t xcr0 = 0;
  if ((ecx & bit_OSXSAVE) && (ecx & bit_AVX)) {
    unsigned xcr0_high;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  }
  const bool os_saves_ymm = (xcr0 & 0x6) == 0x6;
  const bool os_saves_zmm = (xcr0 & 0xE6) == 0xE6;
  if (os_saves_ymm && __get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    if (ebx & bit_AVX2) features |= kCpuAvx2;
    constexpr unsigned kAvx512Ebx = bit_AVX512F | bit_AVX512BW | bit_AVX512VL;
    if (os_saves_zmm && (ebx & kAvx512Ebx) == kAvx512Ebx && (ecx & bit_AVX512VBMI)) features |= kCpuAvx512;
  }
  return features;
}

#elif defined(__aarch64__)

// Advanced SIMD is part of every ARMv8-A core that Android runs on.
uint32_t detect_cpu_features() { return kCpuNeon; }

#elif defined(__arm__) && defined(ONDAVEL_NEON_KERNEL)

namespace {

constexpr long kSysRead = 3, kSysClose = 6, kSysOpen = 5;
constexpr long kAtHwcap = 16;
constexpr long kHwcapNeon = 1 << 12;

// The call number goes in r7, which Thumb code without optimisation keeps as
// its frame pointer, so no asm operand may name it: r7 is saved around the
// call instead.
long syscall3(long number, long a, long b, long c) {
  register long r0 __asm__("r0") = a;
  register long r1 __asm__("r1") = b;
  register long r2 __asm__("r2") = c;
  __asm__ volatile("push {r7}\n\tmov r7, %[number]\n\tsvc #0\n\tpop {r7}"
                   : "+r"(r0)
                   : "r"(r1), "r"(r2), [number] "r"(number)
                   : "memory");
  return r0;
}

}  // namespace

// /proc/self/auxv is a list of (type, value) words; AT_HWCAP's value holds
// the NEON bit. If it cannot be read, the scalar path is the safe answer.
uint32_t detect_cpu_features() {
  const long fd = syscall3(kSysOpen, reinterpret_cast<long>("/proc/self/auxv"), 0 /* O_RDONLY */, 0);
  if (fd < 0) return 0;
  uint32_t features = 0;
  long entry[2];
  while (syscall3(kSysRead, fd, reinterpret_cast<long>(entry), sizeof entry) == sizeof entry && entry[0] != 0) {
    if (entry[0] == kAtHwcap) {
      if (entry[1] & kHwcapNeon) features |= kCpuNeon;
      break;
    }
  }
  syscall3(kSysClose, fd, 0, 0);
  return features;
}

#else

uint32_t detect_cpu_features() { return 0; }

#endif

}  // namespace ondavel
