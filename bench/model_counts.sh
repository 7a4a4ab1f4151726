#!/usr/bin/env bash
# Executed instructions per frame of ModelInput's bench jobs under qemu-user,
# ours against a yardstick, counted as bench/arm_instructions.sh counts:
# one translation block per instruction, each traced, a run with the job
# less a run without it.
# Usage: model_counts.sh QEMU CPU GUEST_ROOT PROGRAM FRAME.nv21 WIDTH HEIGHT [YARDSTICK]
#   YARDSTICK  libyuv (libyuv's chain, the default, with its libyuv part
#              alone beside it) or exact (the exact per-pixel sum, the pass
#              before the separable steps)
set -euo pipefail
qemu=$1 cpu=$2 root=$3 program=$4 frame=$5 width=$6 height=$7 yardstick=${8:-libyuv}
counts=$(mktemp -d)
trap 'rm -rf "$counts"' EXIT
. "$(dirname "$0")/qemu_count.sh"

# Ours at most this many times the yardstick's count.
goal() {
  case $yardstick in
    libyuv) [ "$1" = cls ] && echo 0.35 || echo 0.4 ;;
    exact) echo 0.5 ;;
    *) echo "no yardstick $yardstick" >&2; exit 2 ;;
  esac
}
goal cls >/dev/null

jobs="cls cls-area det"
contenders="ours $yardstick"
[ "$yardstick" = libyuv ] && contenders="$contenders libyuv-only"
for job in $jobs; do
  for who in $contenders; do
    for mode in full empty; do
      while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
      count "$job-$who-$mode" $who $job "$frame" "$width" "$height" $([ $mode = empty ] && echo empty) &
    done
  done
done
wait

per_frame() { echo $(($(cat "$counts/$1-full") - $(cat "$counts/$1-empty"))); }
ratio() { awk -v a=$1 -v b=$2 'BEGIN { printf "%.2fx", a / b }'; }
if [ "$yardstick" = libyuv ]; then
  row() { printf '%-9s %14s %14s %12s %-18s %16s %12s\n' "$@"; }
  row job "ours insn" "chain insn" ours/chain target "libyuv part insn" ours/part
else
  row() { printf '%-9s %14s %14s %12s %-18s\n' "$@"; }
  row job "ours insn" "$yardstick insn" ours/$yardstick target
fi
for job in $jobs; do
  ours=$(per_frame $job-ours) theirs=$(per_frame $job-$yardstick) goal=$(goal $job)
  met=$(awk -v a=$ours -v b=$theirs -v g=$goal 'BEGIN { printf "<= %.2fx %s", g, (a <= g * b ? "met" : "NOT met") }')
  if [ "$yardstick" = libyuv ]; then
    part=$(per_frame $job-libyuv-only)
    row $job $ours $theirs "$(ratio $ours $theirs)" "$met" $part "$(ratio $ours $part)"
  else
    row $job $ours $theirs "$(ratio $ours $theirs)" "$met"
  fi
done
