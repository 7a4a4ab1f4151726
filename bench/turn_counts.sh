#!/usr/bin/env bash
# Executed instructions per pixel of NV21 -> BGRA and -> BGR at every turn,
# counted by arm_instructions.sh (insn_count's job keys with turn suffixes),
# each beside its count upright and libyuv's passes for the same job, with
# the targets: BGRA turned a quarter at most 1.3 x upright and 0.6 x
# libyuv's passes; BGR turned a quarter at least 0.6 x as fast as upright
# (upright / turned >= 0.6). 180 and the mirror alone have no target here.
# Usage: turn_counts.sh QEMU CPU ROOT WxH INSN_COUNT FRAME.nv21
set -euo pipefail
qemu=$1 cpu=$2 root=$3 size=$4 program=$5 frame=$6
keys=""
for job in nv21-bt601v-bgra nv21-bt601v-bgr; do
  for suffix in "" -r90 -r180 -r270 -m; do keys+=" $job$suffix"; done
done
"$(dirname "$0")/arm_instructions.sh" -H -q "$qemu" -c "$cpu" -L "$root" -s "$size" -w "library libyuv" \
  -J "${keys# }" "$program" "$frame" |
  awk '
    function passes(job, turn) {
      if (turn == "0") return job ~ /bgra/ ? "NV21ToARGB" : "NV21ToRGB24"
      return "NV21ToARGB" (turn == "mirror" ? "+ARGBMirror" : "+ARGBRotate") (job ~ /bgra/ ? "" : "+ARGBToRGB24")
    }
    BEGIN {
      printf "%-18s %-6s %9s  %-42s %9s  %-34s %s\n", "job", "turn", "library", "library / at 0", "libyuv",
        "libyuv passes", "library / libyuv"
    }
    {
      key = $1; lib = $3; yuv = $4
      job = key; turn = "0"
      if (sub(/-r90$/, "", job)) turn = "90"
      else if (sub(/-r180$/, "", job)) turn = "180"
      else if (sub(/-r270$/, "", job)) turn = "270"
      else if (sub(/-m$/, "", job)) turn = "mirror"
      if (turn == "0") upright[job] = lib
      own = sprintf("%5.2fx", lib / upright[job]); versus = sprintf("%5.2fx", lib / yuv)
      if (turn == "90" || turn == "270") {
        if (job ~ /bgra$/) {
          own = own sprintf(" (<= 1.30 %s)", lib <= 1.3 * upright[job] ? "met" : "NOT met")
          versus = versus sprintf(" (<= 0.60 %s)", lib <= 0.6 * yuv ? "met" : "NOT met")
        } else {
          own = own sprintf(" (at 0 / this %.2f >= 0.60 %s)", upright[job] / lib,
            upright[job] >= 0.6 * lib ? "met" : "NOT met")
        }
      }
      printf "%-18s %-6s %9s  %-42s %9s  %-34s %s\n", turn == "0" ? job : "", turn, lib, own, yuv,
        passes(job, turn), versus
    }'
