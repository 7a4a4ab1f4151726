#!/usr/bin/env bash
# Executed instructions per pixel of one conversion, counted by qemu-user in
# single-step mode (one "Trace" line of -d nochain,exec per instruction),
# less a run of the same program that does everything but the conversion
# (insn_count's "empty" mode).
#
# Usage: arm_instructions.sh [-q QEMU] [-c CPU] [-L SYSROOT] [-s WxH] [-w "CONVERSIONS"] [-J "JOBS"]
#          [-j JOBS] [-H] INSN_COUNT_PROGRAM FRAME.nv21|random ...
#   -q  the qemu-user binary (qemu-arm); -c its CPU model (arm926)
#   -L  the guest root (the arm-linux-gnueabi cross sysroot)
#   -s  the frames' size (160x120); -w insn_count conversions ("library yardstick")
#   -J  insn_count jobs (e.g. "i420-bt709v-bgra") instead of the two
#       LumivexDrawer types, a row each, with the conversions as columns
#   -j  runs at a time (the number of cores); -H  no heading line
# Prints a row per conversion and frame (per job and frame with -J); with
# "library" and "libyuv" both asked for, also their ratio.
set -euo pipefail
qemu=qemu-arm cpu=arm926 sysroot="" size=160x120 conversions="library yardstick" jobs=$(nproc) heading=1
types="2 1" job_rows=0
while getopts q:c:L:s:w:J:j:H option; do
  case $option in
    q) qemu=$OPTARG ;; c) cpu=$OPTARG ;; L) sysroot=$OPTARG ;; s) size=$OPTARG ;;
    w) conversions=$OPTARG ;; J) types=$OPTARG job_rows=1 ;; j) jobs=$OPTARG ;; H) heading=0 ;; *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
program=$1
shift
frames=("$@")
[ -n "$sysroot" ] || sysroot=$(dirname "$(dirname "$(arm-linux-gnueabi-gcc -print-file-name=libc.so.6)")")
width=${size%x*} height=${size#*x}
counts=$(mktemp -d)
trap 'rm -rf "$counts"' EXIT
root=$sysroot
. "$(dirname "$0")/qemu_count.sh"

# Every run is independent: start them all, a few cores' worth at a time.
for f in "${!frames[@]}"; do
  for what in $conversions; do
    for type in $types; do
      for mode in full empty; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
        count "$f-$what-$type-$mode" $what $type "${frames[$f]}" $width $height $([ $mode = empty ] && echo empty) &
      done
    done
  done
done
wait

per_pixel() {
  awk -v a="$(cat "$counts/$1-full")" -v b="$(cat "$counts/$1-empty")" -v n=$((width * height)) \
    'BEGIN { if (a <= b) { print "failed"; exit } printf "%.2f", (a - b) / n }'
}

both=0
[[ " $conversions " == *" library "* && " $conversions " == *" libyuv "* ]] && both=1

if [ $job_rows = 1 ]; then
  job_row() { printf '%-18s %-18s' "$1" "$2"; shift 2; printf ' %14s' "$@"; printf '\n'; }
  heads=()
  for what in $conversions; do heads+=("$what insn/px"); done
  [ $both = 0 ] || heads+=("library/libyuv")
  [ $heading = 0 ] || job_row job frame "${heads[@]}"
  for f in "${!frames[@]}"; do
    frame_name=$(basename "${frames[$f]}" .nv21)
    for type in $types; do
      cells=()
      for what in $conversions; do cells+=("$(per_pixel "$f-$what-$type")"); done
      [ $both = 0 ] || cells+=("$(awk -v a="$(per_pixel "$f-library-$type")" -v b="$(per_pixel "$f-libyuv-$type")" \
        'BEGIN { printf "%.2fx", a / b }')")
      job_row "$type" "$frame_name" "${cells[@]}"
    done
  done
  exit 0
fi

row() { printf '%-28s %-18s %14s %14s\n' "$@"; }
[ $heading = 0 ] || row "conversion, CPU" frame "ARGB insn/px" "24-bit insn/px"
for f in "${!frames[@]}"; do
  frame_name=$(basename "${frames[$f]}" .nv21)
  for what in $conversions; do
    row "$what, $cpu" "$frame_name" "$(per_pixel $f-$what-2)" "$(per_pixel $f-$what-1)"
  done
  if [ $both = 1 ]; then
    ratio=()
    for type in 2 1; do
      ratio+=("$(awk -v a="$(per_pixel $f-library-$type)" -v b="$(per_pixel $f-libyuv-$type)" \
        'BEGIN { printf "%.2fx", a / b }')")
    done
    row "library / libyuv" "$frame_name" "${ratio[0]}" "${ratio[1]}"
  fi
done
