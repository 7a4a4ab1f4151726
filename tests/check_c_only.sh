#!/usr/bin/env bash
# The C-only build as docs/native.md gives it, on a tree where no JDK is
# visible: in a mount namespace of its own with an empty /usr/lib/jvm (every
# Debian JDK, its javac, java and jni.h, lives there), configured with
# Java and the tests off, built, checked as an ELF file (the C API alone)
# and installed for the consumers (check_install.sh).
# Usage: check_c_only.sh SOURCE_DIR READELF NM
set -euo pipefail
if [ "${ONDAVEL_JDK_HIDDEN:-}" != 1 ]; then
  # A user namespace too, so this needs no root.
  ONDAVEL_JDK_HIDDEN=1 exec unshare --mount --map-root-user "$0" "$@"
fi
source_dir=$1 readelf=$2 nm=$3
here=$(cd "$(dirname "$0")" && pwd)
[ -d /usr/lib/jvm ] && mount -t tmpfs tmpfs /usr/lib/jvm
if command -v javac >/dev/null || command -v java >/dev/null; then
  echo "a JDK is still visible: $(command -v javac java)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source_dir" -B "$work/c" -DONDAVEL_JAVA=OFF -DONDAVEL_TESTS=OFF >/dev/null
if grep -E '^(Java|JNI|JAVA)_' "$work/c/CMakeCache.txt"; then
  echo "the C-only configuration looked for Java" >&2
  exit 1
fi
cmake --build "$work/c" -j 8 >/dev/null
"$here/check_elf.sh" "$work/c/libondavel.so" "$readelf" "$nm" host c-only
"$here/check_install.sh" "$work/c"
