# Counting executed instructions under qemu-user, sourced by the counting
# scripts: single-step mode gives one "Trace" line of -d nochain,exec per
# instruction. Before calling count, set qemu, cpu, root (the guest's -L
# root), program and counts (a folder for the results).

# QEMU 8.1 renamed -singlestep.
one_insn=-singlestep
# (grep without -q reads all the help, so qemu gets no SIGPIPE)
if "$qemu" -h | grep -- -one-insn-per-tb >/dev/null; then one_insn=-one-insn-per-tb; fi

# count NAME ARGS...: the instructions of program ARGS into $counts/NAME; the
# log goes to stderr, the program's output nowhere.
count() {
  local name=$1
  shift
  "$qemu" -L "$root" -cpu "$cpu" $one_insn -d nochain,exec "$program" "$@" 2>&1 >/dev/null |
    awk '/^Trace/ { n++; next } { print >"/dev/stderr" } END { print n + 0 }' >"$counts/$name" ||
    echo 0 >"$counts/$name"
}
