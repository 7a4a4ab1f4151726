#!/usr/bin/env bash
# Unpacks Debian's armel OpenJDK 17 (Zero VM) and the armel libraries it needs
# into DIR, so a real 32-bit ARM JVM can run under qemu-arm. The packages are
# unpacked, never installed: their versions would clash with the host JDK.
set -euo pipefail
dir=${1:?usage: fetch-armel-jvm.sh DIR}
java="$dir/usr/lib/jvm/java-17-openjdk-armel/bin/java"
if [ -x "$java" ]; then exit 0; fi

if ! dpkg --print-foreign-architectures | grep -qx armel; then
  dpkg --add-architecture armel
  apt-get update -q
fi
debs="$dir.debs"
mkdir -p "$debs" "$dir"
pkgs="openjdk-17-jre-headless libc6 libstdc++6 libgcc-s1 zlib1g libatomic1 libffi8"
( cd "$debs" && apt-get download -q $(for p in $pkgs; do echo "$p:armel"; done) ) \
  || { apt-get update -q && ( cd "$debs" && apt-get download -q $(for p in $pkgs; do echo "$p:armel"; done) ); }
for deb in "$debs"/*.deb; do dpkg -x "$deb" "$dir"; done
test -x "$java" || { echo "armel java missing after unpacking into $dir" >&2; exit 1; }
echo "armel JVM unpacked into $dir"
