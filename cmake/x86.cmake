# x86: Android's 32-bit x86 baseline, i686 with SSSE3 and SSE arithmetic.
# Conroe (Core 2) has SSSE3 and nothing newer.
set(ONDAVEL_ABI x86)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ONDAVEL_TRIPLE i686-linux-gnu)
set(ONDAVEL_TARGET_FLAGS "-march=i686 -mssse3 -mfpmath=sse")
set(ONDAVEL_QEMU qemu-i386)
set(ONDAVEL_QEMU_CPU Conroe)
include(${CMAKE_CURRENT_LIST_DIR}/cross_linux.cmake)
