#!/usr/bin/env python3
"""Compiles every code snippet of README.md and docs/*.md.

Each ```java block is a whole source file, compiled by javac --release 8
against the stubs here (the Android and CameraX types the snippets use) and
the library's jar. Each ```kotlin block is a whole Kotlin file, compiled by
kotlinc against the same; a Gradle build script (a block that starts with
dependencies {, android { and the like) is compiled as the body of a
function on the Gradle stubs of stubs/gradle. Each ```cpp block is a
translation unit, checked by g++ -fsyntax-only against native/, include/
and the headers of stubs/native (the NDK's and TFLite's C declarations the
snippets call); each ```c block likewise by gcc -std=c99 -pedantic. Every
other block must be a plain ``` block (shell, tables, rules, CMake), and a
plain block must not hold code of those languages. Each `make demo` line of
a plain block must write PNGs that no other one does (make's dry run says
which).

usage: check_snippets.py --jar build/host/java/ondavel.jar
Exits 1, naming the file and line of each block that fails.
"""
import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
STUBS = Path(__file__).resolve().parent / "stubs"
COMPILED = {"java", "kotlin", "cpp", "c"}
GRADLE_START = re.compile(r"^(plugins|pluginManagement|dependencyResolutionManagement|repositories|dependencies|"
                          r"android)\s*\{")
# The first line of a plain block that is code of a compiled language.
CODE_START = re.compile(r"^(package |import |public |final class |class |object |fun |#include|template\s*<)")
FENCE = re.compile(r"^(`{3,})(.*)$")


class Snippet:
    def __init__(self, doc, line, lang, lines):
        self.doc, self.line, self.lang, self.lines = doc, line, lang, lines

    def where(self):
        return f"{self.doc.relative_to(REPO)}:{self.line}"


def blocks(doc):
    """Every fenced block of a markdown file: (line of the fence, info, lines);
    info is None for a block that is never closed."""
    found, lines = [], doc.read_text().splitlines()
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        i += 1
        if not m:
            continue
        start, closing = i, re.compile(r"\s*`{%d,}\s*" % len(m.group(1)))
        body = []
        while i < len(lines) and not closing.fullmatch(lines[i]):
            body.append(lines[i])
            i += 1
        found.append((start, m.group(2).strip() if i < len(lines) else None, body))
        i += 1
    return found


def first_code_line(lines):
    for line in lines:
        s = line.strip()
        if s and not s.startswith("//") and not s.startswith("/*") and not s.startswith("*"):
            return s
    return ""


def run(cmd, env=None):
    done = subprocess.run(cmd, capture_output=True, text=True, env=env)
    return done.returncode, (done.stdout + done.stderr).strip()


def in_markdown(log, path, s):
    """A compiler's log with path:line read as the markdown file's line."""
    doc = str(s.doc.relative_to(REPO))
    log = re.sub(re.escape(str(path)) + r":(\d+)", lambda m: f"{doc}:{s.line + int(m.group(1))}", log)
    return log.replace(str(path), doc)


def java_file_name(lines):
    text = "\n".join(lines)
    m = re.search(r"^public\s+(?:(?:final|abstract)\s+)*(?:class|interface|enum)\s+(\w+)", text, re.M)
    return (m.group(1) if m else "Snippet") + ".java"


def compile_stubs(work, classpath_jar):
    out = work / "stubs"
    out.mkdir()
    sources = sorted(str(p) for p in STUBS.rglob("*.java"))
    code, log = run(["javac", "--release", "8", "-Xlint:all,-options", "-Werror", "-d", str(out)] + sources)
    if code != 0:
        sys.exit(f"check_snippets: the stubs do not compile:\n{log}")
    return f"{out}:{classpath_jar}"


def check_java(snippets, work, classpath):
    failed = []
    for n, s in enumerate(snippets):
        src, out = work / f"java{n}" / "src", work / f"java{n}" / "out"
        src.mkdir(parents=True)
        out.mkdir()
        path = src / java_file_name(s.lines)
        path.write_text("\n".join(s.lines) + "\n")
        code, log = run(["javac", "--release", "8", "-Xlint:all,-options", "-Werror", "-cp", classpath,
                         "-d", str(out), str(path)])
        if code != 0:
            failed.append((s, in_markdown(log, path, s)))
    return failed


def check_kotlin(snippets, work, classpath):
    """All Kotlin blocks in one kotlinc run (it starts slowly), each in a
    package of its own; errors are mapped back to the markdown lines."""
    if not snippets:
        return []
    src, out = work / "kotlin" / "src", work / "kotlin" / "out"
    src.mkdir(parents=True)
    out.mkdir()
    files = {}
    for n, s in enumerate(snippets):
        path = src / f"snippet{n}.kt"
        if GRADLE_START.match(first_code_line(s.lines)):
            head = [f"package snippets.n{n}", "import snippets.gradle.GradleScript", "fun GradleScript.script() {"]
            text = head + s.lines + ["}"]
        elif first_code_line(s.lines).startswith("package "):
            head, text = [], s.lines
        else:
            head = [f"package snippets.n{n}"]
            text = head + s.lines
        path.write_text("\n".join(text) + "\n")
        files[path.name] = (s, len(head))
    gradle = sorted(str(p) for p in STUBS.rglob("*.kt"))
    env = dict(os.environ, JAVA_OPTS="-Xmx512M -Xms32M -XX:-PrintWarnings")
    code, log = run(["kotlinc", "-jvm-target", "1.8", "-Werror", "-no-reflect", "-cp", classpath, "-d", str(out)]
                    + gradle + sorted(str(p) for p in src.iterdir()), env=env)
    if code == 0:
        return []
    failed = {}

    def to_markdown(m):
        s, offset = files[m.group(1)]
        failed.setdefault(id(s), s)
        return f"{s.doc.relative_to(REPO)}:{s.line + int(m.group(2)) - offset}:{m.group(3)}"

    mapped = re.sub(r"(?:\S*/)?(snippet\d+\.kt):(\d+):(\d+)", to_markdown, log)
    if not failed:  # an error outside the snippets: the stubs, or kotlinc itself
        return [(snippets[0], "kotlinc failed outside the snippets:\n" + log)]
    # kotlinc's log covers them all: it goes with the first.
    return [(s, mapped if i == 0 else "(kotlinc's errors above)") for i, s in enumerate(failed.values())]


def check_native(snippets, work, lang):
    """C++ blocks with g++ as C++17, C blocks with gcc as C99, -pedantic."""
    failed = []
    javac = shutil.which("javac")
    jdk = Path(os.path.realpath(javac)).parent.parent if javac else None
    # From native/ (as the library's files), native/kernels/ (as a kernel
    # file), include/ (as a native caller) and the stubbed NDK and TFLite.
    includes = ["-I", str(REPO / "native"), "-I", str(REPO / "native" / "kernels"), "-I", str(REPO / "include"),
                "-I", str(STUBS / "native")]
    if jdk is not None:
        includes += ["-I", str(jdk / "include"), "-I", str(jdk / "include" / "linux")]
    compiler = ["g++", "-std=c++17"] if lang == "cpp" else ["gcc", "-std=c99", "-pedantic"]
    for n, s in enumerate(snippets):
        path = work / f"snippet{n}.{lang}"
        path.write_text("\n".join(s.lines) + "\n")
        code, log = run(compiler + ["-fsyntax-only", "-Wall", "-Wextra", "-Werror"] + includes + [str(path)])
        if code != 0:
            failed.append((s, in_markdown(log, path, s)))
    return failed


def demo_outputs(command):
    """The PNGs a `make demo ...` line of the docs writes, from make's dry
    run of it: the tool's OUT, and OUT-model.png with --model."""
    args = shlex.split(command)[2:]
    code, log = run(["make", "-n", "-s", "-C", str(REPO), "demo"] + args,
                    env={k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")})
    tool = [line for line in log.splitlines() if "ondavel-tools.jar" in line]
    if code != 0 or not tool:
        return None, log
    words = shlex.split(tool[-1])
    out = words[-1]
    return [out] + ([out[:-len(".png")] + "-model.png"] if "--model" in words else []), log


def check_demo_commands(docs):
    """Each `make demo` line of the docs' plain blocks writes files that no
    other line writes, so running them in turn keeps every result."""
    problems, written = [], {}
    for doc in docs:
        for line, info, body in blocks(doc):
            if info:
                continue
            for k, text in enumerate(body):
                if not text.startswith("make demo "):
                    continue
                where = f"{doc.relative_to(REPO)}:{line + k + 1}"
                outputs, log = demo_outputs(text)
                if outputs is None:
                    problems.append(f"{where}: make -n of this line fails:\n{log}")
                    continue
                for out in outputs:
                    if out in written:
                        problems.append(f"{where}: writes {out}, as {written[out]} does")
                    written[out] = where
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--jar", type=Path, required=True, help="the library's ondavel.jar")
    parser.add_argument("docs", nargs="*", type=Path, help="markdown files (default: README.md and docs/*.md)")
    args = parser.parse_args()
    if not args.jar.is_file():
        sys.exit(f"check_snippets: {args.jar} missing; build the host preset first")
    for tool in ("javac", "kotlinc", "g++", "gcc"):
        if shutil.which(tool) is None:
            sys.exit(f"check_snippets: {tool} missing (Debian: openjdk-17-jdk-headless, kotlin, g++)")
    docs = [p.resolve() for p in args.docs] or [REPO / "README.md"] + sorted((REPO / "docs").glob("*.md"))

    snippets, problems = [], []
    for doc in docs:
        for line, info, body in blocks(doc):
            where = f"{doc.relative_to(REPO)}:{line}"
            if info is None:
                problems.append(f"{where}: the block is never closed")
                continue
            lang = info.split()[0].lower() if info else ""
            if lang in COMPILED:
                snippets.append(Snippet(doc, line, lang, body))
            elif lang:
                problems.append(f"{where}: ```{info}: only java, kotlin, cpp and c blocks carry a language; "
                                "anything else is a plain ``` block")
            elif CODE_START.match(first_code_line(body)):
                problems.append(f"{where}: a plain block that holds code; mark it java, kotlin, cpp or c")

    problems += check_demo_commands(docs)
    with tempfile.TemporaryDirectory(prefix="ondavel-snippets-") as tmp:
        work = Path(tmp)
        classpath = compile_stubs(work, args.jar.resolve())
        failed = check_java([s for s in snippets if s.lang == "java"], work, classpath)
        failed += check_kotlin([s for s in snippets if s.lang == "kotlin"], work, classpath)
        failed += check_native([s for s in snippets if s.lang == "cpp"], work, "cpp")
        failed += check_native([s for s in snippets if s.lang == "c"], work, "c")

    counts = {lang: sum(s.lang == lang for s in snippets) for lang in ("java", "kotlin", "cpp", "c")}
    for p in problems:
        print(p)
    for s, log in failed:
        print(f"{s.where()}: this ```{s.lang} block does not compile\n{log}\n")
    if problems or failed:
        print(f"check_snippets: {len(problems) + len(failed)} of the docs' blocks fail")
        return 1
    print(f"check_snippets: {counts['java']} Java, {counts['kotlin']} Kotlin, {counts['cpp']} C++ and {counts['c']} "
          f"C snippets of {len(docs)} files compile")
    return 0


if __name__ == "__main__":
    sys.exit(main())
