#!/usr/bin/env bash
# What `make bench` runs once the Debian packages are there: builds what the
# tables need, makes the frames, and prints each table under a heading that
# says what it is and where it runs. Timed tables run alone; the qemu
# instruction counts (deterministic) run many at a time between them.
# BENCH_BUILD_PREFIX (default build/) puts every build, frame and guest root
# elsewhere: BENCH_BUILD_PREFIX=build/try- builds in build/try-bench and so on.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${BENCH_BUILD_PREFIX:-build/}
frames=${prefix}bench-frames
arm64_root=${prefix}arm64-libyuv-root
bench_dir=${prefix}bench
tools_cp=$bench_dir/java/ondavel.jar:$bench_dir/java/ondavel-tools.jar
sysroot_of() { realpath "$(dirname "$(dirname "$($1-gcc -print-file-name=libc.so.6)")")"; }
# JvmBench: the tables of the host JVM (6 and 18).
jvm_bench() {
  java -Djava.library.path=$bench_dir -cp "$tools_cp:$bench_dir/bench/ondavel-jvm-bench.jar" \
    qx.vorlane.tessamir.bench.JvmBench "$@"
}

echo "== building: bench (host with libyuv), armeabi, armeabi-v7a, arm64-v8a, x86"
build() {
  local preset=$1 log=${prefix}bench-configure-$1.log
  shift
  cmake --preset "$preset" -B "$prefix$preset" >"$log" 2>&1 || { cat "$log"; return 1; }
  cmake --build "$prefix$preset" -j 8 --target "$@" -- --no-print-directory >/dev/null
}
mkdir -p "$(dirname "${prefix}x")"
# Side by side: on a fresh clone the builds take longer than the tables.
pids=()
build bench host_bench job_rates c_api_rates turn_rates gray_rates model_rates model_peer colour_check ondavel ondavel_tools ondavel_jvm_bench ondavel_jvm_bench_native &
pids+=($!)
build armeabi insn_count model_count &
pids+=($!)
build armeabi-v7a insn_count &
pids+=($!)
build arm64-v8a insn_count model_count &
pids+=($!)
build x86 kernel_rates &
pids+=($!)
for pid in "${pids[@]}"; do wait "$pid"; done

bench/make_frames.sh $frames $bench_dir "$tools_cp"
bench/arm64_libyuv_root.sh $arm64_root

echo
cpu_model=$(grep -m1 '^model name' /proc/cpuinfo | sed 's/.*: *//')
echo "== 1. x86_64 host ($cpu_model, $(nproc) cores), natively: Mpx/s (median of 5 interleaved rounds of at least" \
  "0.2 s) of the entry point and of each kernel this CPU runs, (ratio) to libyuv's NV21ToARGB / NV21ToRGB24 on the" \
  "same frame"
$bench_dir/bench/host_bench $frames

echo
echo "== 2. arm64-v8a under qemu-aarch64 -cpu cortex-a72: executed instructions per pixel, 640x480," \
  "libondavel.so against Debian's arm64 libyuv (NEON)"
bench/arm_instructions.sh -q qemu-aarch64 -c cortex-a72 -L $arm64_root -s 640x480 -w "library libyuv" \
  ${prefix}arm64-v8a/bench/insn_count $frames/scene-640x480.nv21 $frames/photo-640x480.nv21

echo
echo "== 3. armeabi-v7a under qemu-arm: executed instructions per pixel, 640x480, with NEON" \
  "(cortex-a15: the neon kernel) and without (cortex-a9,neon=off: scalar)"
v7a_sysroot=$(sysroot_of arm-linux-gnueabi)
bench/arm_instructions.sh -q qemu-arm -c cortex-a15 -L "$v7a_sysroot" -s 640x480 -w library \
  ${prefix}armeabi-v7a/bench/insn_count $frames/scene-640x480.nv21 $frames/photo-640x480.nv21
bench/arm_instructions.sh -H -q qemu-arm -c cortex-a9,neon=off -L "$v7a_sysroot" -s 640x480 -w library \
  ${prefix}armeabi-v7a/bench/insn_count $frames/scene-640x480.nv21 $frames/photo-640x480.nv21

echo
echo "== 4. armeabi (ARMv5TE) under qemu-arm -cpu arm926: executed instructions per pixel, 160x120," \
  "the library against the straightforward yardstick"
bench/arm_instructions.sh -q qemu-arm -c arm926 -L "$v7a_sysroot" -s 160x120 -w "library yardstick" \
  ${prefix}armeabi/bench/insn_count $frames/scene-160x120.nv21 $frames/photo-160x120.nv21 \
  $frames/testsrc2-160x120.nv21 random

echo
echo "== 5. x86 (the i686 build), natively on this host through its sysroot's loader: Mpx/s (median" \
  "of 5 interleaved rounds of at least 0.2 s), 1920x1080"
x86_sysroot=$(sysroot_of i686-linux-gnu)
"$x86_sysroot/lib/ld-linux.so.2" --library-path "$x86_sysroot/lib" ${prefix}x86/bench/kernel_rates 1920 1080 \
  $frames/scene-1920x1080.nv21 $frames/photo-1920x1080.nv21

echo
echo "== 6. host JVM, natively: milliseconds per 1920x1080 ARGB frame (median of 5 rounds), the library" \
  "through JNI against a plain Java loop; YuvConverter.convert from direct buffers (median of 21 rounds)" \
  "against the same entry point called in a C++ loop inside the JVM"
jvm_bench

# The job keys, from the one job list.
jobs=$(awk -F'\t' '!/^#/ && NF { print $1 }' bench/jobs.txt)
echo
echo "== 7. x86_64 host ($cpu_model), natively: Mpx/s of each job on the photo, 1920x1080, through" \
  "ondavel::convert (the kernel this CPU selects), the JNI entry YuvConverter.convert on direct buffers and" \
  "each kernel the CPU runs, (ratio) to libyuv's function for the same job; all in one process, each the" \
  "best of 11 interleaved blocks of at least 20 ms. Last column: the largest byte difference from libyuv's" \
  "output (a check that both do the same job; ours counts luma below 16 as 16 in video range, libyuv does not)"
$bench_dir/bench/job_rates $frames 1920 1080

echo
echo "== 8. arm64-v8a under qemu-aarch64 -cpu cortex-a72: executed instructions per pixel of each job, 640x480" \
  "(the photo, rearranged from NV21), YuvConverter's entry point in libondavel.so against libyuv NEON's function"
# shellcheck disable=SC2086
bench/arm_instructions.sh -q qemu-aarch64 -c cortex-a72 -L $arm64_root -s 640x480 -w "library libyuv" \
  -J "$(echo $jobs)" ${prefix}arm64-v8a/bench/insn_count $frames/photo-640x480.nv21

echo
echo "== 9. colours against ffmpeg $(ffmpeg -version | sed -n '1s/ffmpeg version \([^ ]*\).*/\1/p') (swscale," \
  "accurate_rnd+full_chroma_int+bitexact), photo 1920x1080 I420, our RGB against ffmpeg's rgb24: absolute" \
  "difference per channel; ffmpeg gets the frame as 4:4:4 with each chroma sample over its 2x2 block, so" \
  "its chroma upsampling plays no part"
colours=$(mktemp -d)
trap 'rm -rf "$colours"' EXIT
colour_check=$bench_dir/bench/colour_check
for job in "photo-full bt601f pc bt601 BT601_FULL" "photo-709 bt709v tv bt709 BT709_VIDEO"; do
  read -r frame matrix range ffmpeg_matrix name <<<"$job"
  $colour_check expand $frames/$frame-1920x1080.i420 1920 1080 "$colours/$frame.yuv444p"
  ffmpeg -loglevel error -y -f rawvideo -pix_fmt yuv444p -s 1920x1080 -i "$colours/$frame.yuv444p" \
    -vf "scale=in_range=$range:in_color_matrix=$ffmpeg_matrix:out_range=pc:flags=accurate_rnd+full_chroma_int+bitexact,format=rgb24" \
    -f rawvideo "$colours/$frame.rgb"
  $colour_check compare $frames/$frame-1920x1080.i420 1920 1080 $matrix "$colours/$frame.rgb" \
    "$name against ffmpeg" || echo "  (more than 1 apart somewhere)"
done

echo
echo "== 10. x86_64 host ($cpu_model), natively: Mpx/s of turned and mirrored jobs on the photo, 1920x1080," \
  "through ondavel::convert (the kernel this CPU selects), at rotation 0, 90, 180, 270 (clockwise) and the" \
  "mirror alone; ratio to the same job at 0 and to libyuv's passes for the same job: its conversion into a" \
  "4-byte buffer, then ARGBRotate or ARGBMirror into the destination; libyuv has no 3-byte rotate, so for BGR" \
  "and RGB a third pass, ARGBToRGB24 / ARGBToRAW (at 0, libyuv's one function). All of a job's contenders" \
  "in one process, each the best of 11 interleaved blocks of at least 20 ms. Targets: BGRA and RGBA at 90" \
  "and 270 at least 0.75 x their rate at 0, at 180 and mirrored 0.9 x, turned at least 1.5 x libyuv's" \
  "passes; BGR and RGB at 90 and 270 at least 0.6 x. Every turned output of ours was first checked equal to" \
  "our upright output turned pixel by pixel; last column as in table 7"
$bench_dir/bench/turn_rates $frames 1920 1080

echo
echo "== 11. arm64-v8a under qemu-aarch64 -cpu cortex-a72: executed instructions per pixel of turned and" \
  "mirrored NV21 jobs, 640x480 (the photo), YuvConverter's entry point in libondavel.so against libyuv" \
  "NEON's passes (Debian arm64 libyuv): NV21ToARGB then ARGBRotate or ARGBMirror, for BGR then" \
  "ARGBToRGB24 (upright, its one function). Targets: BGRA at 90 and 270 at most 1.3 x its count at 0 and" \
  "0.6 x libyuv's passes; BGR at 90 and 270 at least 0.6 x as fast as at 0 (count at 0 / count turned)"
bench/turn_counts.sh qemu-aarch64 cortex-a72 $arm64_root 640x480 ${prefix}arm64-v8a/bench/insn_count \
  $frames/photo-640x480.nv21

echo
echo "== 12. modelled, not measured: llvm-mca-22 (LLVM's scheduling models, -iterations=1000) cycles per pixel" \
  "of each kernel's hot loop as disassembled from libondavel.so (arm64-v8a, armeabi-v7a, x86_64 builds), beside" \
  "libyuv's row function for the job from the same Debian packages as tables 2 and 7 (arm64 guest root, host" \
  "libyuv AVX2; its 24-bit AVX2 rows convert through a buffer, so both loops are added); (ratio) = libyuv's" \
  "cycles per pixel / ours, ours the fastest kernel the CPU runs; '-' where the CPU lacks the kernel's" \
  "instructions. Then every stack access inside the kernels' innermost loops, x86 (i686) included"
mca_pids=()
for preset in arm64-v8a armeabi-v7a x86_64 x86; do
  build $preset ondavel &
  mca_pids+=($!)
done
for pid in "${mca_pids[@]}"; do wait "$pid"; done
python3 bench/mca_loops.py --arm64 ${prefix}arm64-v8a/libondavel.so --v7 ${prefix}armeabi-v7a/libondavel.so \
  --x86_64 ${prefix}x86_64/libondavel.so --x86 ${prefix}x86/libondavel.so \
  --libyuv-arm64 $arm64_root/usr/lib/aarch64-linux-gnu/libyuv.so.0 --libyuv-x86_64 "$(realpath /usr/lib/x86_64-linux-gnu/libyuv.so.0)"

echo
echo "== 13. stripped libondavel.so sizes beside their budgets"
# The five ABI presets' ondavel target; armeabi and x86_64 are not built above.
size_pids=()
for preset in armeabi armeabi-v7a arm64-v8a x86 x86_64; do
  build $preset ondavel &
  size_pids+=($!)
done
for pid in "${size_pids[@]}"; do wait "$pid"; done
if [ -x bench/so_sizes.sh ]; then
  bench/so_sizes.sh "$prefix"
else
  echo "(bench/so_sizes.sh is not in this tree)"
fi

echo
echo "== 14. x86_64 host ($cpu_model), natively: ModelInput's jobs on the photo, 1920x1080 NV21, BT601_FULL," \
  "turned 90 (cls: CENTER_CROP 224x224 RGB FLOAT32 NCHW ImageNet mean/std BILINEAR; cls-area: the same with AREA;" \
  "det: LETTERBOX 640x640 RGB UINT8 NHWC pad 114 BILINEAR), ms per frame, the median of 11 interleaved blocks of" \
  "at least 50 ms in one process, single-threaded: ours the native fill (fill_tensor, as ModelInput.fillTensor" \
  "calls it after its checks) and the JNI entry point ModelInput.fillTensor on direct buffers through the tests'" \
  "fake JNIEnv (its output checked equal); libyuv's chain (Debian libyuv): NV12Scale of the crop's source rectangle (the NV21" \
  "frame as NV12, kFilterBilinear or kFilterBox), NV12ToI420Rotate kRotate90, I420ToRGB24Matrix with V and U" \
  "swapped and kYvuJPEGConstants (bytes R, G, B), then the C loop a user writes (at -O2) for the NCHW floats," \
  "or memset and memcpy for the pad; OpenCV" \
  "$(pkg-config --modversion opencv4 2>/dev/null)'s chain (one thread): cvtColor COLOR_YUV2RGB_NV21, rotate" \
  "ROTATE_90_CLOCKWISE, the crop as a ROI, resize INTER_LINEAR or INTER_AREA, then convertTo CV_32F, subtract," \
  "divide, split into the planes, or copyMakeBorder 114. Ratio = their time / ours, beside the targets (over" \
  "libyuv's chain: with AVX-512's steps cls 1.8x, cls-area and det 1.5x; with AVX2's alone, as on a CPU without" \
  "AVX-512, 1.5x, 1.4x and 1.2x; det over OpenCV's 15x). Columns d: the largest difference from ours in 0..255" \
  "units (OpenCV's NV21 conversion is video range; libyuv scales chroma at half resolution). Then the same jobs" \
  "through each kernel's steps as a CPU selecting it runs them, and det-gray (det's letterbox as one GRAY" \
  "channel) against the same kernel's det"
$bench_dir/bench/model_rates $frames/photo-1920x1080.nv21 1920 1080

echo
echo "== 15. arm64-v8a under qemu-aarch64 -cpu cortex-a72: executed instructions per frame of ModelInput's jobs of" \
  "table 14 on the photo, 1920x1080 NV21 turned 90: ours (the native fill) against libyuv's chain of table 14" \
  "as TFLite's task library runs it (Debian's arm64 libyuv, NEON: NV12Scale, NV12ToI420Rotate, I420ToRGB24Matrix" \
  "with kYvuJPEGConstants, then the same C loop, compiled with gcc -O2), and beside it the chain's libyuv part" \
  "alone; a run with the job less one without it. Targets: ours at most 0.35 x the chain for cls, 0.4 x for" \
  "cls-area and det"
bench/model_counts.sh qemu-aarch64 cortex-a72 $arm64_root ${prefix}arm64-v8a/bench/model_count \
  $frames/photo-1920x1080.nv21 1920 1080

echo
echo "== 16. ModelInput's filters against a peer, OpenCV $(pkg-config --modversion opencv4 2>/dev/null): the photo," \
  "1920x1080 NV21 upright, BT601_FULL, STRETCH of the whole frame into UINT8 RGB, ours (filtering Y, U and V," \
  "then converting) beside OpenCV's resize of YuvConverter.convert's full RGB image (each chroma sample over" \
  "its 2x2 block) with INTER_LINEAR, INTER_AREA and INTER_NEAREST_EXACT: share of bytes within 1 and 2 and the" \
  "largest difference. Where a destination centre falls exactly between two source pixels (factor 2, every 7th" \
  "column at 224) NEAREST takes the later one and INTER_NEAREST_EXACT the earlier; growing, AREA is BILINEAR" \
  "and INTER_AREA its own interpolation"
$bench_dir/bench/model_peer $frames/photo-1920x1080.nv21 1920 1080

echo
echo "== 17. x86_64 host ($cpu_model), natively: Mpx/s of convert to GRAY beside convert to RGB on the same" \
  "frame, the photo, 1920x1080 NV21, upright and turned 90, through ondavel::convert (the kernel this CPU" \
  "selects) and each kernel the CPU runs, all in one process, each the best of 11 interleaved blocks of at" \
  "least 20 ms; the turned GRAY output first checked to be the colour of (Y, 128, 128) turned pixel by pixel." \
  "Target: GRAY at least 2 x RGB's Mpx/s, upright and at 90"
$bench_dir/bench/gray_rates $frames/photo-1920x1080.nv21 1920 1080

echo
echo "== 18. host JVM, natively: ModelInput's jobs of table 14 (the photo, 1920x1080 NV21, BT601_FULL, turned 90," \
  "the whole upright frame) through ModelInput.fill from Java on direct buffers against the same entry point," \
  "ModelInput.fillTensor, called in a C++ loop inside the JVM with its real JNIEnv and the same buffers (its" \
  "tensor checked equal): ms per frame, each the median of 21 rounds of interleaved blocks of about 0.1 s," \
  "which side goes first alternating. Target: the Java call at most 1.1 x the native loop"
jvm_bench model $frames/photo-1920x1080.nv21 1920 1080

echo
echo "== 19. armeabi (ARMv5TE) under qemu-arm -cpu arm926: executed instructions per frame of ModelInput's jobs of" \
  "table 14 on the photo, 1920x1080 NV21 turned 90, on the scalar path: ours (the native fill, its separable" \
  "fixed-point steps) against the same tensor by the exact per-pixel sum of the real weights, the pass before the" \
  "separable steps (the route ours keeps for AREA shrinking past 16 taps); a run with the job less one without" \
  "it. Target: ours at most 0.5 x the exact sum on every job"
bench/model_counts.sh qemu-arm arm926 "$v7a_sysroot" ${prefix}armeabi/bench/model_count \
  $frames/photo-1920x1080.nv21 1920 1080 exact

echo
echo "== 20. x86_64 host ($cpu_model), natively: the C API (include/ondavel.h) beside the JNI entry points on" \
  "the same calls: each job of table 7 on the photo, 1920x1080, in Mpx/s (best of 11 interleaved blocks), and" \
  "ModelInput's jobs of table 14 in ms (median); last column C's speed over JNI's, 1 within noise: both glues" \
  "make the same checks over the same pass"
$bench_dir/bench/c_api_rates $frames 1920 1080
