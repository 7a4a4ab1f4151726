#!/usr/bin/env python3
"""Checks build/aar/ondavel.aar and build/maven against the ABI builds they
were packed from. Run after `make aar`; `make check-aar` does both."""
import hashlib
import os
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
CLASS = "qx/vorlane/tessamir/LumivexDrawer.class"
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
ENTRIES = ["AndroidManifest.xml", "classes.jar", "R.txt", "proguard.txt"] + [
    f"jni/{abi}/libondavel.so" for abi in ELF_OF_ABI]


def read_entry(name):
    with zipfile.ZipFile(AAR) as aar:
        return aar.read(name)


def digest(data):
    return hashlib.sha256(data).hexdigest()


def tree_bytes(root):
    return {p.relative_to(root).as_posix(): p.read_bytes() for p in sorted(root.rglob("*")) if p.is_file()}


class Archive(unittest.TestCase):
    def test_entries_in_order(self):
        with zipfile.ZipFile(AAR) as aar:
            self.assertEqual(aar.namelist(), ENTRIES)
            self.assertEqual(aar.read("R.txt"), b"")

    def test_native_libraries_are_the_built_ones(self):
        for abi, (elf_class, machine) in ELF_OF_ABI.items():
            with self.subTest(abi=abi):
                so = read_entry(f"jni/{abi}/libondavel.so")
                self.assertEqual(digest(so), digest((BUILD / abi / "libondavel.so").read_bytes()),
                                 "stale: run make aar")
                self.assertEqual(so[:4], b"\x7fELF")
                self.assertEqual((so[4], int.from_bytes(so[18:20], "little")), (elf_class, machine))

    def test_classes_jar_holds_only_the_library_class_as_java_8(self):
        with zipfile.ZipFile(BUILD / "armeabi" / "java" / "ondavel.jar") as jar:
            compiled = jar.read(CLASS)
        with tempfile.TemporaryDirectory() as tmp:
            jar_path = Path(tmp) / "classes.jar"
            jar_path.write_bytes(read_entry("classes.jar"))
            with zipfile.ZipFile(jar_path) as jar:
                self.assertEqual(jar.namelist(), [CLASS])
                data = jar.read(CLASS)
        self.assertEqual(digest(data), digest(compiled), "stale: run make aar")
        self.assertEqual(data[:4], b"\xca\xfe\xba\xbe")
        self.assertEqual(int.from_bytes(data[6:8], "big"), 52)

    def test_manifest_names_the_package_and_min_sdk_only(self):
        root = ET.fromstring(read_entry("AndroidManifest.xml"))
        self.assertEqual(root.tag, "manifest")
        self.assertEqual(root.get("package"), "qx.vorlane.tessamir")
        # No permissions, components or target SDK of the library's own.
        self.assertEqual([child.tag for child in root], ["uses-sdk"])
        self.assertEqual(root[0].attrib, {ANDROID + "minSdkVersion": MIN_SDK})

    @unittest.skipIf(shutil.which("proguard") is None, "needs proguard (Debian's proguard-cli)")
    def test_proguard_rule_keeps_the_jni_names_through_shrinking_and_renaming(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            (tmp / "in.jar").write_bytes(read_entry("classes.jar"))
            (tmp / "rules.txt").write_bytes(read_entry("proguard.txt"))
            # Debian's ProGuard 6 cannot read JDK 17's class files, so it runs
            # without the JDK as library: the rule is about names only.
            run = subprocess.run(
                ["proguard", "-injars", tmp / "in.jar", "-outjars", tmp / "out.jar",
                 "-dontwarn", "java.**", "-dontpreverify", "-include", tmp / "rules.txt"],
                capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertNotIn("Error", run.stdout + run.stderr)
            with zipfile.ZipFile(tmp / "out.jar") as jar:
                self.assertEqual(jar.namelist(), [CLASS])
            javap = subprocess.run(["javap", "-cp", tmp / "out.jar", CLASS[:-6].replace("/", ".")],
                                   capture_output=True, text=True, check=True).stdout
        self.assertIn("public static native void decodeYUV420SP(int[], byte[], int, int, int);", javap)


class MavenRepository(unittest.TestCase):
    def test_layout_coordinates_and_checksums(self):
        version = (REPO / "VERSION").read_text().strip()
        base = BUILD / "maven" / "qx" / "vorlane" / "tessamir" / "ondavel"
        files = tree_bytes(base)
        stem = f"{version}/ondavel-{version}"
        self.assertEqual(sorted(files), sorted(
            f"{name}{suffix}" for name in (f"{stem}.aar", f"{stem}.pom", "maven-metadata.xml")
            for suffix in ("", ".md5", ".sha1")))
        self.assertEqual(digest(files[f"{stem}.aar"]), digest(AAR.read_bytes()))
        for name, data in files.items():
            if not name.endswith((".md5", ".sha1")):
                for algorithm in ("md5", "sha1"):
                    self.assertEqual(files[f"{name}.{algorithm}"].decode(), hashlib.new(algorithm, data).hexdigest())

        ns = "{http://maven.apache.org/POM/4.0.0}"
        pom = ET.fromstring(files[f"{stem}.pom"])
        self.assertEqual([pom.findtext(ns + tag) for tag in ("groupId", "artifactId", "version", "packaging")],
                         ["qx.vorlane.tessamir", "ondavel", version, "aar"])
        meta = ET.fromstring(files["maven-metadata.xml"])
        self.assertEqual([v.text for v in meta.iter("version")], [version])
        self.assertEqual(meta.findtext("versioning/release"), version)


class Reproducible(unittest.TestCase):
    def test_repacking_copies_with_other_times_and_modes_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            for abi in ELF_OF_ABI:
                (tmp / abi / "java").mkdir(parents=True)
                shutil.copyfile(BUILD / abi / "libondavel.so", tmp / abi / "libondavel.so")
                shutil.copyfile(BUILD / abi / "java" / "ondavel.jar", tmp / abi / "java" / "ondavel.jar")
                os.chmod(tmp / abi / "libondavel.so", 0o700)
                os.utime(tmp / abi / "java" / "ondavel.jar", (1e9, 1e9))
            old_umask = os.umask(0o077)
            try:
                subprocess.run([sys.executable, REPO / "scripts" / "build-aar.py", "--build-dir", tmp],
                               check=True, capture_output=True)
            finally:
                os.umask(old_umask)
            self.assertEqual(digest((tmp / "aar" / "ondavel.aar").read_bytes()), digest(AAR.read_bytes()))
            self.assertEqual({n: digest(d) for n, d in tree_bytes(tmp / "maven").items()},
                             {n: digest(d) for n, d in tree_bytes(BUILD / "maven").items()})


if __name__ == "__main__":
    if not AAR.is_file():
        sys.exit(f"check_aar: {AAR} missing; run `make aar` first")
    result = unittest.main(exit=False, verbosity=2).result
    # A failing subtest reports its parent test; count each test once.
    failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
    skipped = len(result.skipped)
    print(f"check_aar: {result.testsRun - failed - skipped} passed, {failed} failed, {skipped} skipped")
    sys.exit(0 if result.wasSuccessful() else 1)
