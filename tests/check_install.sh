#!/usr/bin/env bash
# cmake --install of a build into a fresh prefix, then the consumer project,
# copied away from the source tree, configured against that prefix alone,
# built and run. Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in include/ondavel.h lib/libondavel.so lib/cmake/ondavel/ondavelConfig.cmake \
  lib/cmake/ondavel/ondavelConfigVersion.cmake; do
  [ -f "$work/prefix/$f" ] || { echo "install lacks $f" >&2; exit 1; }
done
cp -r "$here/install_consumer" "$work/consumer"
cmake -S "$work/consumer" -B "$work/build" -G "Unix Makefiles" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/consumer"
