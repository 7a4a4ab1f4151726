#!/usr/bin/env bash
# Unpacks Debian's OpenJDK 17 for ARCH (armel, arm64 or i386) and the libraries
# it needs into DIR, so the JUnit suite runs on a real JVM of each Android ABI.
# The packages are unpacked, never installed: they would clash with the host JDK.
# Usage: fetch-jvm.sh ARCH DIR
set -euo pipefail
arch=${1:?usage: fetch-jvm.sh ARCH DIR} dir=${2:?usage: fetch-jvm.sh ARCH DIR}
case $arch in armel | arm64 | i386) ;; *) echo "fetch-jvm.sh: unknown ARCH $arch" >&2; exit 2 ;; esac
java="$dir/usr/lib/jvm/java-17-openjdk-$arch/bin/java"
if [ -x "$java" ]; then exit 0; fi

if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  dpkg --add-architecture "$arch"
  apt-get update -q
fi
pkgs="openjdk-17-jre-headless libc6 libstdc++6 libgcc-s1 zlib1g libatomic1 libffi8"
debs="$dir.debs"
rm -rf "$debs"
mkdir -p "$debs" "$dir"
download() { ( cd "$debs" && apt-get download -q $(for p in $pkgs; do echo "$p:$arch"; done) ); }
# A stale package index names versions the mirror no longer has.
download || { apt-get update -q && download; }
for deb in "$debs"/*.deb; do dpkg -x "$deb" "$dir"; done
rm -rf "$debs"
test -x "$java" || { echo "$arch java missing after unpacking into $dir" >&2; exit 1; }
echo "$arch JVM unpacked into $dir"
