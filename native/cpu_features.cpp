// CPU feature detection without libc: CPUID and XGETBV on x86; on 32-bit
// ARM the kernel's HWCAP, read from /proc/self/auxv with raw system calls.
#include "cpu_features.h"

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
  // AVX2 needs the CPU to have it and the OS to save XMM and YMM state.
  const bool os_saves_ymm = [&] {
    if (!(ecx & bit_OSXSAVE) || !(ecx & bit_AVX)) return false;
    unsigned xcr0_low, xcr0_high;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    return (xcr0_low & 0x6) == 0x6;
  }();
  if (os_saves_ymm && __get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    if (ebx & bit_AVX2) features |= kCpuAvx2;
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
