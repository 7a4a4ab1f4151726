#!/usr/bin/env python3
"""Writes the figures of docs/android.md and README.md that describe the
archive from the archive itself, so they cannot go stale: each library's
size as linked, stripped (as packed) and compressed (as packed), the size of
classes.jar, the libraries' exports, and the number of make bench's table of
stripped sizes in docs/performance.md. android.md holds them between
<!-- archive-docs NAME --> and <!-- /archive-docs -->; the README in its
sentence "... one stripped `libondavel.so` per device: ...".

Run after `make aar`; `make check-aar` runs it with --check, which changes
nothing and fails, naming the stale figures, unless both files are current.

usage: archive-docs.py [--check] [--build-dir BUILD]   (default: build/)
"""
import argparse
import difflib
import re
import subprocess
import sys
import tempfile
import textwrap
import zipfile
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
ABIS = ("armeabi", "armeabi-v7a", "arm64-v8a", "x86", "x86_64")
ANDROID_MD = REPO / "docs" / "android.md"
README = REPO / "README.md"
PERFORMANCE_MD = REPO / "docs" / "performance.md"
SIZES_TABLE = "stripped libondavel.so sizes beside their budgets"
WIDTH = 110  # the docs' lines
REGION = re.compile(r"(<!-- archive-docs (\w+) -->)(.*?)(<!-- /archive-docs -->)", re.DOTALL)
README_SIZES = re.compile(r"(one stripped `libondavel.so` per device:)(\s)(.*?)(\.)", re.DOTALL)


def grouped(n):
    """127732 as "127 732", as the tables write bytes."""
    return f"{n:,}".replace(",", " ")


def exports(data):
    """The names a library defines in its dynamic symbol table."""
    with tempfile.NamedTemporaryFile(suffix=".so") as so:
        so.write(data)
        so.flush()
        out = subprocess.run(["readelf", "--dyn-syms", "-W", so.name], capture_output=True, text=True,
                             check=True).stdout
    # Num: Value Size Type Bind Vis Ndx Name
    return sorted(f[7] for f in (line.split() for line in out.splitlines())
                  if len(f) >= 8 and f[0].endswith(":") and f[4] in ("GLOBAL", "WEAK") and f[6] != "UND")


def bench_table_number():
    for line in PERFORMANCE_MD.read_text().splitlines():
        found = re.match(r"## (\d+)\. " + re.escape(SIZES_TABLE), line)
        if found:
            return int(found.group(1))
    sys.exit(f"archive-docs: {PERFORMANCE_MD} has no table \"{SIZES_TABLE}\"")


def figures(build):
    aar = build / "aar" / "ondavel.aar"
    if not aar.is_file():
        sys.exit(f"archive-docs: {aar} missing; run `make aar` first")
    with zipfile.ZipFile(aar) as z:
        libraries = {abi: z.getinfo(f"jni/{abi}/libondavel.so") for abi in ABIS}
        names = {abi: exports(z.read(info)) for abi, info in libraries.items()}
        classes = z.getinfo("classes.jar").file_size
    if len({tuple(n) for n in names.values()}) != 1:
        sys.exit(f"archive-docs: the ABIs' libraries export different names: {names}")
    linked = {abi: (build / abi / "libondavel.so").stat().st_size for abi in ABIS}
    return {"libraries": libraries, "linked": linked, "exports": names[ABIS[0]], "classes": classes,
            "table": bench_table_number()}


def sizes_region(f):
    rows = [f"| `{abi}` | {grouped(f['linked'][abi])} | {grouped(info.file_size)} | {grouped(info.compress_size)} |"
            for abi, info in f["libraries"].items()]
    return "\n".join([
        "",
        "| ABI | `.so` as linked | in the archive, stripped | compressed in the archive |",
        "|---|---|---|---|",
        *rows,
        "",
        textwrap.fill(f"Sizes in bytes. Every ABI adds the classes too: `classes.jar`, {grouped(f['classes'])} "
                      f"bytes. Table {f['table']} of [performance.md](performance.md) (`make bench`) gives the "
                      "stripped sizes beside their budgets.", WIDTH, break_on_hyphens=False),
        ""])


def exports_region(f):
    def listed(names):
        quoted = [f"`{n}`" for n in names]
        return quoted[0] if len(quoted) == 1 else ", ".join(quoted[:-1]) + " and " + quoted[-1]

    jni = [n for n in f["exports"] if n.startswith("Java_")]
    c_api = [n for n in f["exports"] if n.startswith("ondavel_")]
    rest = [n for n in f["exports"] if n not in jni and n not in c_api]
    parts = [f"the {len(jni)} JNI entry points ({listed(jni)})", f"the {len(c_api)} functions of the C API ({listed(c_api)})"]
    if rest:
        parts.append(listed(rest))
    # On lines of its own, the first not starting the paragraph anew.
    return "\n" + textwrap.fill(f"exactly {len(f['exports'])} exports: " + ", ".join(parts[:-1]) + " and " + parts[-1],
                                WIDTH, break_on_hyphens=False)


def readme_sizes(f):
    return ", ".join(f"`{abi}` {round(info.file_size / 1024)} KiB" for abi, info in f["libraries"].items())


def rewritten(f):
    """(path, current text, text with the archive's figures) of each file."""
    regions = {"sizes": sizes_region(f), "exports": exports_region(f)}
    android = ANDROID_MD.read_text()
    found = {m.group(2) for m in REGION.finditer(android)}
    if found != set(regions):
        sys.exit(f"archive-docs: {ANDROID_MD} has the regions {sorted(found)}, not {sorted(regions)}")
    new_android = REGION.sub(lambda m: m.group(1) + regions[m.group(2)] + m.group(4), android)
    readme = README.read_text()
    if not README_SIZES.search(readme):
        sys.exit(f"archive-docs: {README} lacks \"one stripped `libondavel.so` per device: ...\"")
    new_readme = README_SIZES.sub(lambda m: m.group(1) + m.group(2) + readme_sizes(f) + m.group(4), readme, count=1)
    return [(ANDROID_MD, android, new_android), (README, readme, new_readme)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="change nothing; fail if a figure is stale")
    parser.add_argument("--build-dir", type=Path, default=REPO / "build")
    args = parser.parse_args()
    stale = []
    for path, text, new in rewritten(figures(args.build_dir.resolve())):
        if new == text:
            continue
        stale.append(path)
        if args.check:
            sys.stdout.writelines(difflib.unified_diff(text.splitlines(True), new.splitlines(True),
                                                       str(path.relative_to(REPO)), "from the archive"))
        else:
            path.write_text(new)
    if args.check and stale:
        sys.exit("archive-docs: the archive's figures in " + " and ".join(str(p.relative_to(REPO)) for p in stale)
                 + " are stale; run `python3 scripts/archive-docs.py` after `make aar`")
    print("archive-docs: " + ("rewrote " + " and ".join(str(p.relative_to(REPO)) for p in stale) if stale and not args.check
                              else "docs/android.md and README.md hold the archive's figures"))


if __name__ == "__main__":
    main()
