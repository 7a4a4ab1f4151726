#!/usr/bin/env bash
# A guest root for qemu-aarch64 holding Debian's arm64 libyuv and what it
# loads, unpacked with dpkg -x (nothing is installed), so that insn_count
# can count libyuv's NEON code on the same frames as the library.
# Usage: arm64_libyuv_root.sh ROOT
set -euo pipefail
root=$1
packages="libyuv0 libjpeg62-turbo libc6 libstdc++6 libgcc-s1"
[ -e "$root/usr/lib/aarch64-linux-gnu/libyuv.so.0" ] && exit 0

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  dpkg --add-architecture arm64
  apt-get update -q >/dev/null
fi
download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
(cd "$download" && apt-get download -q $(printf '%s:arm64 ' $packages) >/dev/null 2>&1) || {
  apt-get update -q >/dev/null
  (cd "$download" && apt-get download -q $(printf '%s:arm64 ' $packages) >/dev/null 2>&1)
}
mkdir -p "$root"
for deb in "$download"/*.deb; do dpkg -x "$deb" "$root"; done
