# Debian's arm-linux-gnueabi cross compiler: ARMv5TE, soft-float EABI, the ABI
# of Android's armeabi. Test programs run under qemu-arm with the cross libc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(ONDAVEL_ARM_FLAGS "-marm -march=armv5te -mfloat-abi=soft")
set(CMAKE_C_FLAGS_INIT "${ONDAVEL_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${ONDAVEL_ARM_FLAGS}")

execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libc.so.6
                OUTPUT_VARIABLE ondavel_arm_libc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(ONDAVEL_ARM_SYSROOT "${ondavel_arm_libc}/../.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${ONDAVEL_ARM_SYSROOT})

set(CMAKE_FIND_ROOT_PATH ${ONDAVEL_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
