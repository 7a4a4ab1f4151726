# armeabi: ARMv5TE, soft-float EABI, no FPU or NEON. arm926 is a real
# ARMv5TE core, so an instruction from a later architecture traps in the tests.
set(ONDAVEL_ABI armeabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ONDAVEL_TRIPLE arm-linux-gnueabi)
set(ONDAVEL_TARGET_FLAGS "-marm -march=armv5te -mfloat-abi=soft")
set(ONDAVEL_QEMU qemu-arm)
set(ONDAVEL_QEMU_CPU arm926)
include(${CMAKE_CURRENT_LIST_DIR}/cross_linux.cmake)
