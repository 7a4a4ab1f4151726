#!/usr/bin/env bash
# What `make bench` runs once the Debian packages are there: builds what the
# tables need, makes the frames, and prints each table under a heading that
# says what it is and where it runs. Timed tables run alone; the qemu
# instruction counts (deterministic) run many at a time between them.
set -euo pipefail
cd "$(dirname "$0")/.."
frames=build/bench-frames
arm64_root=build/arm64-libyuv-root
tools_cp=build/bench/java/ondavel.jar:build/bench/java/ondavel-tools.jar
sysroot_of() { realpath "$(dirname "$(dirname "$($1-gcc -print-file-name=libc.so.6)")")"; }

echo "== building: bench (host with Google Benchmark), armeabi, armeabi-v7a, arm64-v8a, x86"
build() {
  local preset=$1
  shift
  cmake --preset "$preset" >"build/bench-configure-$preset.log" 2>&1 ||
    { cat "build/bench-configure-$preset.log"; return 1; }
  cmake --build --preset "$preset" --target "$@" -- --no-print-directory >/dev/null
}
mkdir -p build
build bench host_bench ondavel ondavel_tools ondavel_jvm_bench
for preset in armeabi armeabi-v7a arm64-v8a; do build $preset insn_count; done
build x86 kernel_rates

bench/make_frames.sh $frames build/bench "$tools_cp"
bench/arm64_libyuv_root.sh $arm64_root

echo
cpu_model=$(grep -m1 '^model name' /proc/cpuinfo | sed 's/.*: *//')
echo "== 1. x86_64 host ($cpu_model, $(nproc) cores), natively: Mpx/s (Google Benchmark, median of 5) of the entry point and of each" \
  "kernel this CPU runs, (ratio) to libyuv's NV21ToARGB / NV21ToRGB24 on the same frame"
build/bench/bench/host_bench $frames --benchmark_min_time=0.2 --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true

echo
echo "== 2. arm64-v8a under qemu-aarch64 -cpu cortex-a72: executed instructions per pixel, 640x480," \
  "libondavel.so against Debian's arm64 libyuv (NEON)"
bench/arm_instructions.sh -q qemu-aarch64 -c cortex-a72 -L $arm64_root -s 640x480 -w "library libyuv" \
  build/arm64-v8a/bench/insn_count $frames/scene-640x480.nv21 $frames/photo-640x480.nv21

echo
echo "== 3. armeabi-v7a under qemu-arm: executed instructions per pixel, 640x480, with NEON" \
  "(cortex-a15: the neon kernel) and without (cortex-a9,neon=off: scalar)"
v7a_sysroot=$(sysroot_of arm-linux-gnueabi)
bench/arm_instructions.sh -q qemu-arm -c cortex-a15 -L "$v7a_sysroot" -s 640x480 -w library \
  build/armeabi-v7a/bench/insn_count $frames/scene-640x480.nv21 $frames/photo-640x480.nv21
bench/arm_instructions.sh -H -q qemu-arm -c cortex-a9,neon=off -L "$v7a_sysroot" -s 640x480 -w library \
  build/armeabi-v7a/bench/insn_count $frames/scene-640x480.nv21 $frames/photo-640x480.nv21

echo
echo "== 4. armeabi (ARMv5TE) under qemu-arm -cpu arm926: executed instructions per pixel, 160x120," \
  "the library against the straightforward yardstick"
bench/arm_instructions.sh -q qemu-arm -c arm926 -L "$v7a_sysroot" -s 160x120 -w "library yardstick" \
  build/armeabi/bench/insn_count $frames/scene-160x120.nv21 $frames/photo-160x120.nv21 \
  $frames/testsrc2-160x120.nv21 random

echo
echo "== 5. x86 (the i686 build), natively on this host through its sysroot's loader: Mpx/s (median" \
  "of 5 rounds), 1920x1080"
x86_sysroot=$(sysroot_of i686-linux-gnu)
"$x86_sysroot/lib/ld-linux.so.2" --library-path "$x86_sysroot/lib" build/x86/bench/kernel_rates 1920 1080 \
  $frames/scene-1920x1080.nv21 $frames/photo-1920x1080.nv21

echo
echo "== 6. host JVM, natively: milliseconds per 1920x1080 ARGB frame (median of 5 rounds), the library" \
  "through JNI against a plain Java loop"
java -Djava.library.path=build/bench -cp "$tools_cp:build/bench/bench/ondavel-jvm-bench.jar" \
  qx.vorlane.tessamir.bench.JvmBench
