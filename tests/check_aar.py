#!/usr/bin/env python3
"""Checks build/aar/ondavel.aar and build/maven against the ABI builds they
were packed from. Run after `make aar`; `make check-aar` does both.

usage: check_aar.py [--build-dir BUILD] [unittest options]   (default: build/)
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
BUILD = REPO / "build"
AAR = BUILD / "aar" / "ondavel.aar"
PACKAGE = "qx/vorlane/tessamir/"
CLASSES = [PACKAGE + "LumivexDrawer.class", PACKAGE + "ModelInput$Builder.class", PACKAGE + "ModelInput.class",
           PACKAGE + "YuvConverter.class"]
SOURCES = [PACKAGE + "LumivexDrawer.java", PACKAGE + "ModelInput.java", PACKAGE + "YuvConverter.java"]
# javap's lines for the methods the consumer rule must keep as they are.
NATIVE_METHODS = [
    "public static native void decodeYUV420SP(int[], byte[], int, int, int);",
    "public static native void convert(java.nio.ByteBuffer, int, java.nio.ByteBuffer, java.nio.ByteBuffer, "
    "int, int, int, int, int, java.nio.ByteBuffer, int, int, int, boolean);",
    "static native void fillTensor(java.nio.ByteBuffer, int, java.nio.ByteBuffer, java.nio.ByteBuffer, "
    "int, int, int, int, int, int, boolean, int, int, int, int, java.nio.Buffer, int, int, int, int, int, int, int, "
    "int, float[]);",
]
POM_NS = "{http://maven.apache.org/POM/4.0.0}"
ANDROID = "{http://schemas.android.com/apk/res/android}"
MIN_SDK = "9"
# ELF class (1: 32-bit, 2: 64-bit) and e_machine each ABI folder must hold:
# Android loads jni/<abi>/ on a device of that ABI.
ELF_OF_ABI = {
    "armeabi": (1, 40),
    "armeabi-v7a": (1, 40),
    "arm64-v8a": (2, 183),
    "x86": (1, 3),
    "x86_64": (2, 62),
}
PREFAB_MODULE = "prefab/modules/ondavel"
PREFAB_NDK = 10
# Prefab refuses a package with an ABI it does not know: armeabi is in jni/ alone.
PREFAB_ABIS = ["armeabi-v7a", "arm64-v8a", "x86", "x86_64"]
ENTRIES = ["AndroidManifest.xml", "classes.jar", "R.txt", "proguard.txt"] + [
    f"jni/{abi}/libondavel.so" for abi in ELF_OF_ABI] + [
    "prefab/prefab.json", f"{PREFAB_MODULE}/module.json", f"{PREFAB_MODULE}/include/ondavel.h"] + [
    f"{PREFAB_MODULE}/libs/android.{abi}/{name}" for abi in PREFAB_ABIS for name in ("abi.json", "libondavel.so")]


def read_entry(name):
    with zipfile.ZipFile(AAR) as aar:
        return aar.read(name)


def digest(data):
    return hashlib.sha256(data).hexdigest()


def jar_entries(data):
    with tempfile.TemporaryDirectory() as tmp:
        path = Path(tmp) / "in.jar"
        path.write_bytes(data)
        with zipfile.ZipFile(path) as jar:
            return {name: jar.read(name) for name in jar.namelist()}, jar.namelist()


def tree_bytes(root):
    return {p.relative_to(root).as_posix(): p.read_bytes() for p in sorted(root.rglob("*")) if p.is_file()}


def elf_layout(data):
    """What a loader maps of an ELF file, each PT_LOAD segment as (vaddr,
    memsz, flags, align, its file bytes), and the names of its sections."""
    wide = data[4] == 2
    number = lambda at, size: int.from_bytes(data[at:at + size], "little")
    if wide:
        phoff, shoff, phentsize, phnum, shentsize, shnum, shstrndx = (
            number(32, 8), number(40, 8), number(54, 2), number(56, 2), number(58, 2), number(60, 2), number(62, 2))
    else:
        phoff, shoff, phentsize, phnum, shentsize, shnum, shstrndx = (
            number(28, 4), number(32, 4), number(42, 2), number(44, 2), number(46, 2), number(48, 2), number(50, 2))
    # The header's section fields lie in the first segment, but the loader
    # reads no section: stripping changes them alone.
    loaded = bytearray(data)
    for at, size in ((40, 8), (60, 4)) if wide else ((32, 4), (48, 4)):  # e_shoff; e_shnum, e_shstrndx
        loaded[at:at + size] = bytes(size)
    segments = []
    for i in range(phnum):
        at = phoff + i * phentsize
        if number(at, 4) != 1:  # PT_LOAD
            continue
        if wide:
            flags, offset, vaddr, filesz, memsz, align = (number(at + 4, 4), number(at + 8, 8), number(at + 16, 8),
                                                          number(at + 32, 8), number(at + 40, 8), number(at + 48, 8))
        else:
            offset, vaddr, filesz, memsz, flags, align = (number(at + 4, 4), number(at + 8, 4), number(at + 16, 4),
                                                          number(at + 20, 4), number(at + 24, 4), number(at + 28, 4))
        segments.append((vaddr, memsz, flags, align, bytes(loaded[offset:offset + filesz])))
    # sh_offset of the section of section names
    names_at = number(shoff + shstrndx * shentsize + (24 if wide else 16), 8 if wide else 4)
    names = []
    for i in range(shnum):
        start = names_at + number(shoff + i * shentsize, 4)
        names.append(data[start:data.index(b"\0", start)].decode())
    return segments, names


class Archive(unittest.TestCase):
    def test_entries_in_order(self):
        with zipfile.ZipFile(AAR) as aar:
            self.assertEqual(aar.namelist(), ENTRIES)
            self.assertEqual(aar.read("R.txt"), b"")

    def test_native_libraries_are_the_tested_ones_stripped(self):
        # What a device loads is what the tests loaded: the same segments, byte
        # for byte; only the symbol table and the debugging sections are gone.
        for abi, (elf_class, machine) in ELF_OF_ABI.items():
            with self.subTest(abi=abi):
                so = read_entry(f"jni/{abi}/libondavel.so")
                self.assertEqual(digest(so), digest((BUILD / abi / "stripped" / "libondavel.so").read_bytes()),
                                 "stale: run make aar")
                self.assertEqual(so[:4], b"\x7fELF")
                self.assertEqual((so[4], int.from_bytes(so[18:20], "little")), (elf_class, machine))
                tested = (BUILD / abi / "libondavel.so").read_bytes()
                (shipped_segments, shipped_sections), (tested_segments, tested_sections) = elf_layout(so), elf_layout(tested)
                self.assertTrue(shipped_segments and shipped_segments == tested_segments,
                                "the shipped library loads other bytes than the tested one")
                self.assertIn(".symtab", tested_sections)
                kept = [n for n in shipped_sections if n in (".symtab", ".strtab") or n.startswith(".debug")]
                self.assertEqual(kept, [], "not stripped")
                self.assertLess(len(so), len(tested))

    def test_classes_jar_holds_only_the_library_classes_as_java_8(self):
        entries, names = jar_entries(read_entry("classes.jar"))
        self.assertEqual(names, CLASSES)
        with zipfile.ZipFile(BUILD / "armeabi" / "java" / "ondavel.jar") as jar:
            for name in CLASSES:
                with self.subTest(cls=name):
                    data = entries[name]
                    self.assertEqual(digest(data), digest(jar.read(name)), "stale: run make aar")
                    self.assertEqual(data[:4], b"\xca\xfe\xba\xbe")
                    self.assertEqual(int.from_bytes(data[6:8], "big"), 52)

    def test_manifest_names_the_package_and_min_sdk_only(self):
        root = ET.fromstring(read_entry("AndroidManifest.xml"))
        self.assertEqual(root.tag, "manifest")
        self.assertEqual(root.get("package"), "qx.vorlane.tessamir")
        # No permissions, components or target SDK of the library's own.
        self.assertEqual([child.tag for child in root], ["uses-sdk"])
        self.assertEqual(root[0].attrib, {ANDROID + "minSdkVersion": MIN_SDK})

    def test_android_md_quotes_the_rule_as_packed(self):
        # An app that copies a stale quote loses a class to R8 in release builds.
        rules = read_entry("proguard.txt").decode()
        self.assertEqual(rules, (REPO / "android" / "proguard.txt").read_text())
        doc = (REPO / "docs" / "android.md").read_text()
        section = doc.split("## The consumer ProGuard rule", 1)[1].split("\n## ", 1)[0]
        quoted = re.findall(r"^```\n(.*?)^```$", section, re.MULTILINE | re.DOTALL)
        self.assertEqual(quoted, [rules], "docs/android.md must quote android/proguard.txt as it is")

    @unittest.skipIf(shutil.which("proguard") is None, "needs proguard (Debian's proguard-cli)")
    def test_proguard_rule_keeps_the_jni_names_through_shrinking_and_renaming(self):
        rules = read_entry("proguard.txt").decode()
        # The app's R8 takes these in globally: an option such as -dontobfuscate
        # would change the whole app (and make this run prove nothing).
        options = re.findall(r"^\s*(-\S+)", rules, re.MULTILINE)
        self.assertEqual(set(options), {"-keep"}, options)
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            (tmp / "in.jar").write_bytes(read_entry("classes.jar"))
            (tmp / "rules.txt").write_text(rules)
            # Debian's ProGuard 6 cannot read JDK 17's class files, so it runs
            # without the JDK as library: the rule is about names only.
            run = subprocess.run(
                ["proguard", "-injars", tmp / "in.jar", "-outjars", tmp / "out.jar",
                 "-dontwarn", "java.**", "-dontpreverify", "-include", tmp / "rules.txt"],
                capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertNotIn("Error", run.stdout + run.stderr)
            # The classes with native methods survive; the builder, which an
            # app's own code keeps by using it, goes.
            kept = [name for name in CLASSES if "$" not in name]
            with zipfile.ZipFile(tmp / "out.jar") as jar:
                self.assertEqual(sorted(jar.namelist()), kept)
            javap = subprocess.run(["javap", "-cp", tmp / "out.jar"] +
                                   [name[:-6].replace("/", ".") for name in kept],
                                   capture_output=True, text=True, check=True).stdout
        for method in NATIVE_METHODS:
            self.assertIn(method, javap)


class Prefab(unittest.TestCase):
    """The Prefab package an app's native code links through: buildFeatures
    { prefab = true } and find_package(ondavel REQUIRED CONFIG)."""

    def json_entry(self, name):
        return json.loads(read_entry(name).decode())

    def test_package_and_module_json(self):
        version = (REPO / "VERSION").read_text().strip()
        self.assertEqual(self.json_entry("prefab/prefab.json"),
                         {"schema_version": 2, "name": "ondavel", "version": version, "dependencies": []})
        self.assertEqual(self.json_entry(f"{PREFAB_MODULE}/module.json"),
                         {"export_libraries": [], "library_name": "libondavel"})

    def test_each_abi_json_and_library_is_jnis(self):
        for abi in PREFAB_ABIS:
            with self.subTest(abi=abi):
                self.assertEqual(self.json_entry(f"{PREFAB_MODULE}/libs/android.{abi}/abi.json"),
                                 {"abi": abi, "api": int(MIN_SDK), "ndk": PREFAB_NDK, "stl": "none", "static": False})
                self.assertEqual(digest(read_entry(f"{PREFAB_MODULE}/libs/android.{abi}/libondavel.so")),
                                 digest(read_entry(f"jni/{abi}/libondavel.so")))

    def test_header_is_the_trees_and_compiles_alone_as_c_and_cpp(self):
        header = read_entry(f"{PREFAB_MODULE}/include/ondavel.h")
        self.assertEqual(header, (REPO / "include" / "ondavel.h").read_bytes())
        includes = re.findall(rb"^\s*#\s*include\s*(\S+)", header, re.MULTILINE)
        self.assertEqual(sorted(set(includes)), [b"<stdbool.h>", b"<stddef.h>", b"<stdint.h>"])
        with tempfile.TemporaryDirectory() as tmp:
            (Path(tmp) / "ondavel.h").write_bytes(header)
            for compiler, flags in (("gcc", ["-x", "c", "-std=c99", "-pedantic"]),
                                    ("g++", ["-x", "c++", "-std=c++11", "-pedantic"])):
                with self.subTest(compiler=compiler):
                    run = subprocess.run([compiler] + flags + ["-Wall", "-Wextra", "-Werror", "-fsyntax-only",
                                                               Path(tmp) / "ondavel.h"], capture_output=True, text=True)
                    self.assertEqual(run.returncode, 0, run.stderr)


class MavenRepository(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.version = (REPO / "VERSION").read_text().strip()
        cls.files = tree_bytes(BUILD / "maven" / "qx" / "vorlane" / "tessamir" / "ondavel")
        cls.stem = f"{cls.version}/ondavel-{cls.version}"

    def test_layout_coordinates_and_checksums(self):
        version, files, stem = self.version, self.files, self.stem
        self.assertEqual(sorted(files), sorted(
            f"{name}{suffix}" for name in (f"{stem}.aar", f"{stem}.pom", f"{stem}-sources.jar",
                                           f"{stem}-javadoc.jar", "maven-metadata.xml")
            for suffix in ("", ".md5", ".sha1")))
        self.assertEqual(digest(files[f"{stem}.aar"]), digest(AAR.read_bytes()))
        for name, data in files.items():
            if not name.endswith((".md5", ".sha1")):
                for algorithm in ("md5", "sha1"):
                    self.assertEqual(files[f"{name}.{algorithm}"].decode(), hashlib.new(algorithm, data).hexdigest())

        pom = ET.fromstring(files[f"{stem}.pom"])
        self.assertEqual([pom.findtext(POM_NS + tag) for tag in ("groupId", "artifactId", "version", "packaging")],
                         ["qx.vorlane.tessamir", "ondavel", version, "aar"])
        meta = ET.fromstring(files["maven-metadata.xml"])
        self.assertEqual([v.text for v in meta.iter("version")], [version])
        self.assertEqual(meta.findtext("versioning/release"), version)

    def test_pom_has_what_maven_central_requires(self):
        pom = ET.fromstring(self.files[f"{self.stem}.pom"])

        def texts(path):
            return [e.text.strip() for e in pom.findall(POM_NS + path.replace("/", "/" + POM_NS)) if e.text]

        for path in ("name", "description", "url", "licenses/license/name", "licenses/license/url",
                     "developers/developer/name", "developers/developer/email",
                     "scm/connection", "scm/developerConnection", "scm/url"):
            with self.subTest(element=path):
                self.assertTrue(texts(path), f"<{path}> missing or empty")
        self.assertEqual(texts("licenses/license/name"), ["Apache License, Version 2.0"])
        # What the artifact holds: the three classes and the C API.
        description = " ".join(texts("description"))
        for part in ("LumivexDrawer", "YuvConverter", "ModelInput", "C API", "ondavel.h"):
            self.assertIn(part, description)
        # The license the POM names is the one the source tree carries.
        self.assertEqual((REPO / "LICENSE").read_text().split()[:4], ["Apache", "License", "Version", "2.0,"])
        self.assertRegex(" ".join(texts("scm/connection")), r"^scm:git:")

    def test_sources_jar_holds_the_sources_of_the_shipped_classes(self):
        entries, names = jar_entries(self.files[f"{self.stem}-sources.jar"])
        self.assertEqual(names, SOURCES)
        shipped, _ = jar_entries(read_entry("classes.jar"))
        # Compiled as java/CMakeLists.txt compiles them, they give the shipped bytes.
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            for name, data in entries.items():
                (tmp / "src" / name).parent.mkdir(parents=True, exist_ok=True)
                (tmp / "src" / name).write_bytes(data)
            subprocess.run(["javac", "--release", "8", "-d", tmp / "out"] + [tmp / "src" / n for n in names],
                           check=True, capture_output=True)
            for name in CLASSES:
                with self.subTest(cls=name):
                    self.assertEqual(digest((tmp / "out" / name).read_bytes()), digest(shipped[name]))

    def test_javadoc_jar_documents_the_classes_without_a_date(self):
        entries, names = jar_entries(self.files[f"{self.stem}-javadoc.jar"])
        self.assertIn("index.html", names)
        for name, method in (("LumivexDrawer", "decodeYUV420SP"), ("YuvConverter", "convert"), ("ModelInput", "fill")):
            with self.subTest(cls=name):
                page = entries[f"{PACKAGE}{name}.html"].decode()
                self.assertIn(f'<h1 title="Class {name}"', page)
                self.assertIn(f'id="{method}(', page)
        # Two packings on one day would agree even with javadoc's dates in them.
        for name, data in entries.items():
            if name.endswith(".html"):
                self.assertNotRegex(data.decode(), r"dc\.created|Generated by javadoc \([^)]*\) on", name)


class Docs(unittest.TestCase):
    def test_android_md_and_readme_hold_the_archives_figures(self):
        # Sizes, exports and make bench's table number, as scripts/archive-docs.py writes them.
        run = subprocess.run([sys.executable, REPO / "scripts" / "archive-docs.py", "--check", "--build-dir", BUILD],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


class Reproducible(unittest.TestCase):
    def test_repacking_copies_with_other_times_and_modes_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            for abi in ELF_OF_ABI:
                (tmp / abi / "java").mkdir(parents=True)
                (tmp / abi / "stripped").mkdir()
                shutil.copyfile(BUILD / abi / "stripped" / "libondavel.so", tmp / abi / "stripped" / "libondavel.so")
                shutil.copyfile(BUILD / abi / "java" / "ondavel.jar", tmp / abi / "java" / "ondavel.jar")
                os.chmod(tmp / abi / "stripped" / "libondavel.so", 0o700)
                os.utime(tmp / abi / "java" / "ondavel.jar", (1e9, 1e9))
            # javadoc must not follow the user's language, time zone or encoding.
            env = dict(os.environ, TZ="Pacific/Kiritimati",
                       JAVA_TOOL_OPTIONS="-Duser.language=de -Duser.country=DE -Dfile.encoding=ISO-8859-1")
            old_umask = os.umask(0o077)
            try:
                subprocess.run([sys.executable, REPO / "scripts" / "build-aar.py", "--build-dir", tmp],
                               check=True, capture_output=True, env=env)
            finally:
                os.umask(old_umask)
            self.assertEqual(digest((tmp / "aar" / "ondavel.aar").read_bytes()), digest(AAR.read_bytes()))
            self.assertEqual({n: digest(d) for n, d in tree_bytes(tmp / "maven").items()},
                             {n: digest(d) for n, d in tree_bytes(BUILD / "maven").items()})


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--build-dir", type=Path, default=BUILD)
    args, rest = parser.parse_known_args()
    BUILD = args.build_dir.resolve()
    AAR = BUILD / "aar" / "ondavel.aar"
    if not AAR.is_file():
        sys.exit(f"check_aar: {AAR} missing; run `make aar` first")
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    # A failing subtest reports its parent test; count each test once.
    failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
    skipped = len(result.skipped)
    print(f"check_aar: {result.testsRun - failed - skipped} passed, {failed} failed, {skipped} skipped")
    sys.exit(0 if result.wasSuccessful() else 1)
