#!/usr/bin/env bash
# Runs the Java suites on one JVM with -Xcheck:jni and fails on any JNI
# warning, since the VM only prints those. Usage:
#   run_junit.sh LIBDIR CLASSPATH JAVA [LAUNCHER-PREFIX...]
set -u
libdir=$1 classpath=$2
shift 2
launcher=/usr/share/java/junit-platform-console-standalone.jar
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" -Xcheck:jni -Djava.library.path="$libdir" -jar "$launcher" \
  --class-path "$classpath" --scan-class-path "$classpath" \
  --disable-banner --disable-ansi-colors --details=tree --fail-if-no-tests 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if grep -qE 'WARNING in native method|FATAL ERROR in native method|JNI warning' "$log"; then
  echo "JNI check printed warnings" >&2
  exit 1
fi
exit "$status"
