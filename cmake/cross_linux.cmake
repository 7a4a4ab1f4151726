# Shared by the Android ABI toolchain files: a Debian cross compiler for
# ONDAVEL_TRIPLE with ONDAVEL_TARGET_FLAGS, its test programs run under
# ONDAVEL_QEMU with the cross libc. The shipped .so needs none of that libc:
# it links against nothing but libgcc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ONDAVEL_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ONDAVEL_TRIPLE}-g++)
set(CMAKE_C_FLAGS_INIT "${ONDAVEL_TARGET_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${ONDAVEL_TARGET_FLAGS}")

execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libc.so.6
                OUTPUT_VARIABLE ondavel_libc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(ONDAVEL_SYSROOT "${ondavel_libc}/../.." ABSOLUTE)
# The CPU model of the ABI's baseline; suites add runs on other models.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ONDAVEL_QEMU} -L ${ONDAVEL_SYSROOT} -cpu ${ONDAVEL_QEMU_CPU})

set(CMAKE_FIND_ROOT_PATH ${ONDAVEL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
