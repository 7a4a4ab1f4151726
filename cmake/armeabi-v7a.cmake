# armeabi-v7a: ARMv7-A with VFPv3-D16, Thumb-2, and Android's soft-float
# calling convention (softfp: floats travel in core registers). NEON is not
# part of the baseline; code that uses it checks the CPU first.
set(ONDAVEL_ABI armeabi-v7a)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)
set(ONDAVEL_TRIPLE arm-linux-gnueabi)
set(ONDAVEL_TARGET_FLAGS "-march=armv7-a -mfloat-abi=softfp -mfpu=vfpv3-d16 -mthumb")
set(ONDAVEL_QEMU qemu-arm)
set(ONDAVEL_QEMU_CPU cortex-a9,neon=off)
include(${CMAKE_CURRENT_LIST_DIR}/cross_linux.cmake)
