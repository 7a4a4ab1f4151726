#!/usr/bin/env bash
# cmake --install of a build into a fresh prefix, then the consumers, copied
# away from the source tree, against that prefix alone: the CMake project
# (find_package) and the C program built by pkg-config's flags. On Linux the
# library is versioned: libondavel.so -> libondavel.so.MAJOR, its SONAME,
# -> libondavel.so.VERSION. Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
version=$(head -n 1 "$here/../VERSION")
soname=libondavel.so.${version%%.*}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/ondavel.h lib/libondavel.so.$version lib/cmake/ondavel/ondavelConfig.cmake \
  lib/cmake/ondavel/ondavelConfigVersion.cmake lib/pkgconfig/ondavel.pc; do
  [ -f "$prefix/$f" ] || { echo "install lacks $f" >&2; exit 1; }
done
[ "$(readlink "$prefix/lib/libondavel.so")" = "$soname" ] && [ "$(readlink "$prefix/lib/$soname")" = "libondavel.so.$version" ] \
  || { echo "install lacks the links libondavel.so -> $soname -> libondavel.so.$version:" $(ls -l "$prefix/lib") >&2; exit 1; }
readelf -d "$prefix/lib/libondavel.so.$version" | grep -q "Library soname: \[$soname\]" \
  || { echo "the installed library's SONAME is not $soname" >&2; exit 1; }

cp -r "$here/install_consumer" "$work/consumer"
cmake -S "$work/consumer" -B "$work/build" -G "Unix Makefiles" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/consumer"

# pkg-config sees this prefix's ondavel.pc alone; the program records the SONAME.
flags=$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --cflags --libs ondavel)
cc -std=c99 -pedantic -Wall -Wextra -Werror "$work/consumer/consumer.c" $flags -o "$work/pkg_config_consumer"
readelf -d "$work/pkg_config_consumer" | grep -q "Shared library: \[$soname\]" \
  || { echo "the pkg-config consumer does not need $soname" >&2; exit 1; }
LD_LIBRARY_PATH="$prefix/lib" "$work/pkg_config_consumer"
