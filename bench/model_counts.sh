#!/usr/bin/env bash
# Executed instructions per frame of ModelInput's bench jobs under qemu-user,
# ours against libyuv's chain, counted as bench/arm_instructions.sh counts:
# one translation block per instruction, each traced, a run with the job
# less a run without it.
# Usage: model_counts.sh QEMU CPU GUEST_ROOT PROGRAM FRAME.nv21 WIDTH HEIGHT
set -euo pipefail
qemu=$1 cpu=$2 root=$3 program=$4 frame=$5 width=$6 height=$7
counts=$(mktemp -d)
trap 'rm -rf "$counts"' EXIT
. "$(dirname "$0")/qemu_count.sh"

jobs="cls cls-area det"
for job in $jobs; do
  for who in ours libyuv; do
    for mode in full empty; do
      while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
      count "$job-$who-$mode" $who $job "$frame" "$width" "$height" $([ $mode = empty ] && echo empty) &
    done
  done
done
wait

per_frame() { echo $(($(cat "$counts/$1-full") - $(cat "$counts/$1-empty"))); }
row() { printf '%-9s %16s %16s %12s %-16s\n' "$@"; }
row job "ours insn" "libyuv insn" ours/libyuv target
for job in $jobs; do
  ours=$(per_frame $job-ours) theirs=$(per_frame $job-libyuv)
  goal=0.6
  [ $job != cls-area ] || goal=0.8
  row $job $ours $theirs "$(awk -v a=$ours -v b=$theirs 'BEGIN { printf "%.2fx", a / b }')" \
    "$(awk -v a=$ours -v b=$theirs -v g=$goal 'BEGIN { printf "<= %.1fx %s", g, (a <= g * b ? "met" : "NOT met") }')"
done
