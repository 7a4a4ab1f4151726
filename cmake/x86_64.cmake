# x86_64: the host compiler at Android's x86_64 baseline (x86-64 v1: SSE2).
# Not a cross build: the suites run natively, and again under qemu-x86_64.
set(ONDAVEL_ABI x86_64)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-march=x86-64")
set(CMAKE_CXX_FLAGS_INIT "-march=x86-64")
