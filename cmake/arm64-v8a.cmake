# arm64-v8a: ARMv8-A, where NEON (Advanced SIMD) is always there.
set(ONDAVEL_ABI arm64-v8a)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ONDAVEL_TRIPLE aarch64-linux-gnu)
set(ONDAVEL_TARGET_FLAGS "-march=armv8-a")
set(ONDAVEL_QEMU qemu-aarch64)
set(ONDAVEL_QEMU_CPU max)
include(${CMAKE_CURRENT_LIST_DIR}/cross_linux.cmake)
