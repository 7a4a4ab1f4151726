#!/usr/bin/env bash
# Executed ARM instructions per pixel of one conversion, counted by qemu-arm
# in single-step mode ("Trace" lines of -d exec), minus a run that does the
# same work but the conversion.
# Usage: arm_instructions.sh ARM_COUNT_PROGRAM FRAME_DIR
set -euo pipefail
program=$1 frames=$2
width=160 height=120
sysroot=$(dirname "$(dirname "$(arm-linux-gnueabi-gcc -print-file-name=libc.so.6)")")
log=$(mktemp)
trap 'rm -f "$log"' EXIT

count() {
  qemu-arm -L "$sysroot" -singlestep -d nochain,exec -D "$log" "$program" "$@" $width $height >/dev/null
  grep -c '^Trace' "$log"
}

printf '%-10s %-22s %12s %12s\n' conversion frame "ARGB insn/px" "24-bit insn/px"
for frame in "$frames/scene-${width}x${height}.nv21" "$frames/testsrc2-${width}x${height}.nv21" random; do
  for what in library yardstick; do
    baseline=$([ $what = library ] && echo library-empty || echo none)
    row=()
    for type in 2 1; do
      total=$(count $what $type "$frame")
      empty=$(count $baseline $type "$frame")
      row+=("$(awk -v a="$total" -v b="$empty" -v n=$((width * height)) 'BEGIN { printf "%.1f", (a - b) / n }')")
    done
    printf '%-10s %-22s %12s %12s\n' $what "$(basename "$frame")" "${row[0]}" "${row[1]}"
  done
done
