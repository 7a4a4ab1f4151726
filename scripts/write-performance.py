#!/usr/bin/env python3
"""Writes docs/performance.md from what bench/run.sh printed.

`make bench` tees run.sh's output into a log and then runs this on it, so
the page always shows one whole run: which commit, when, on which CPU, then
each numbered table under its own heading. Nothing in the page is written
by hand; a run that printed no numbered table leaves the page as it was.

usage: write-performance.py [--commit REV] [--date DATE] LOG OUT
       write-performance.py --print-revision
"""
import argparse
import datetime
import os
import re
import subprocess
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
OUTPUT = "docs/performance.md"
# "== 7. x86_64 host (...), natively: Mpx/s of each job ..."
TABLE_HEADING = re.compile(r"^== (\d+)\. (.*)$")
ANY_HEADING = re.compile(r"^== ")


def revision():
    """The short commit, with "+dirty" when the tree differs from it (the
    page itself aside: the last run rewrote it)."""
    git = ["git", "-C", str(REPO)]
    commit = subprocess.run(git + ["rev-parse", "--short", "HEAD"], check=True, capture_output=True,
                            text=True).stdout.strip()
    changes = subprocess.run(git + ["status", "--porcelain", "--", ".", f":!{OUTPUT}"], check=True,
                             capture_output=True, text=True).stdout
    return commit + ("+dirty" if changes.strip() else "")


def cpu_model():
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown"


def sections(lines):
    """(number, heading text, table lines) of each numbered heading; a
    section runs to the next "== " line or the end."""
    found = []
    current = None
    for line in lines:
        heading = TABLE_HEADING.match(line)
        if heading:
            current = (int(heading.group(1)), heading.group(2).strip(), [])
            found.append(current)
        elif ANY_HEADING.match(line):
            current = None
        elif current is not None:
            current[2].append(line.rstrip())
    for _, _, table in found:
        while table and not table[0]:
            table.pop(0)
        while table and not table[-1]:
            table.pop()
    return found


def split_heading(text):
    """The short title (up to the first colon outside parentheses) and the
    rest, which says what the table holds."""
    depth = 0
    for i, c in enumerate(text):
        if c in "([":
            depth += 1
        elif c in ")]" and depth > 0:
            depth -= 1
        elif c == ":" and depth == 0 and text[i + 1:i + 2] == " ":
            rest = text[i + 2:].strip()
            first = rest.split(" ", 1)[0]
            if first.isalpha() and first.islower():  # "executed", not "llvm-mca-22"
                rest = rest[:1].upper() + rest[1:]
            return text[:i].strip(), rest
    return text, ""


def markdown_text(text):
    """Plain text that renders as written: marks that GitHub's markdown
    would read as formatting are escaped (an underscore only at a word's
    edge, where it could start emphasis)."""
    out = []
    for i, c in enumerate(text):
        inner = 0 < i < len(text) - 1 and text[i - 1].isalnum() and text[i + 1].isalnum()
        if c in "\\`*<>[]" or (c == "_" and not inner):
            out.append("\\")
        out.append(c)
    return "".join(out)


def code_block(lines):
    fence = "```"
    while any(line.startswith(fence) for line in lines):
        fence += "`"
    return [fence] + lines + [fence]


def page(found, commit, date, cpu, cores):
    out = [
        "# Performance",
        "",
        "Written by `make bench` from one run of `bench/run.sh` (through `scripts/write-performance.py`);",
        "do not edit it by hand, run `make bench` again.",
        "",
        f"- Commit: `{commit}`" + (" (with changes not yet committed)" if commit.endswith("+dirty") else ""),
        f"- Date: {date}",
        f"- CPU: {markdown_text(cpu)}, {cores} cores",
        "",
        "Each table names its yardstick, measured in the same run. Timings (Mpx/s, ms) come from a machine",
        "that may be shared and move from run to run; instruction counts under qemu are exact and repeat to",
        "the digit; llvm-mca's cycles are modelled, not measured.",
    ]
    for number, text, table in found:
        title, what = split_heading(text)
        out += ["", f"## {number}. {markdown_text(title)}", ""]
        if what:
            out += [markdown_text(what), ""]
        out += code_block(table if table else ["(no output)"])
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--print-revision", action="store_true",
                        help="print the commit (and +dirty) that a run starting now measures, and exit")
    parser.add_argument("--commit", help="the commit the run measured (default: now)")
    parser.add_argument("--date", help="when the run started (default: when LOG was last written)")
    parser.add_argument("log", nargs="?", type=Path, help="run.sh's output")
    parser.add_argument("out", nargs="?", type=Path, help="the page to write")
    args = parser.parse_args()
    if args.print_revision:
        print(revision())
        return 0
    if args.log is None or args.out is None:
        parser.error("LOG and OUT are needed")
    found = sections(args.log.read_text(errors="replace").splitlines())
    if not found:
        sys.exit(f"write-performance: no numbered table ('== N. ...') in {args.log}; {args.out} left as it was")
    commit = args.commit or revision()
    # Without --date, when the log was last written: the run's end.
    written = datetime.datetime.fromtimestamp(args.log.stat().st_mtime, datetime.timezone.utc)
    date = args.date or written.strftime("%Y-%m-%d %H:%M UTC")
    cores = len(os.sched_getaffinity(0))
    tmp = args.out.with_name(args.out.name + ".tmp")
    tmp.write_text(page(found, commit, date, cpu_model(), cores))
    tmp.replace(args.out)
    print(f"write-performance: {len(found)} tables into {args.out} (commit {commit})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
