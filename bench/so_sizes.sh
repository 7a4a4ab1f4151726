#!/usr/bin/env bash
# The stripped size of each ABI's libondavel.so beside its budget: what an
# app carries per ABI once its packaging strips the library.
# Usage: so_sizes.sh PREFIX   (reads PREFIX<abi>/libondavel.so, e.g. build/)
# KB are 1024 bytes. A missing library gets a row saying so.
set -euo pipefail
prefix=${1:?usage: so_sizes.sh PREFIX}
# The house budget plus the 60 KB that ModelInput's vector steps and GRAY were given.
budgets="armeabi:190 armeabi-v7a:190 arm64-v8a:360 x86:560 x86_64:660"

# A strip that reads the ABI's ELF files: its own binutils, else llvm-strip.
strip_for() {
  local triple
  case $1 in
    armeabi | armeabi-v7a) triple=arm-linux-gnueabi ;;
    arm64-v8a) triple=aarch64-linux-gnu ;;
    x86) triple=i686-linux-gnu ;;
    x86_64) triple=x86_64-linux-gnu ;;
  esac
  for tool in $triple-strip llvm-strip; do
    if command -v $tool >/dev/null; then
      echo $tool
      return
    fi
  done
  [ "$1" = x86_64 ] && command -v strip >/dev/null && echo strip && return
  echo "no strip for $1" >&2
  return 1
}

copy=$(mktemp)
trap 'rm -f "$copy"' EXIT
printf '%-12s %14s %10s  %s\n' ABI "stripped KB" "budget KB" ""
for entry in $budgets; do
  abi=${entry%:*} budget=${entry#*:}
  so=$prefix$abi/libondavel.so
  if [ ! -f "$so" ]; then
    printf '%-12s %14s %10s  %s\n' "$abi" - "$budget" "missing: $so"
    continue
  fi
  cp "$so" "$copy"
  "$(strip_for "$abi")" --strip-all "$copy"
  bytes=$(stat -c %s "$copy")
  verdict=met
  [ "$bytes" -le $((budget * 1024)) ] || verdict="not met"
  printf '%-12s %14s %10s  %s\n' "$abi" "$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1024 }')" "$budget" "$verdict"
done
