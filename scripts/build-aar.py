#!/usr/bin/env python3
"""Packs the five Android ABI builds into BUILD/aar/ondavel.aar and a Maven
repository under BUILD/maven, with sources and javadoc jars beside the .aar.

Reads BUILD/<abi>/stripped/libondavel.so (the library an app ships, which
each ABI preset strips from its BUILD/<abi>/libondavel.so) and
BUILD/<abi>/java/ondavel.jar, as the ABI presets leave them, the classes' sources under java/ and the C header
include/ondavel.h; compiles nothing, runs only javadoc. The same inputs always give the same bytes: entries in a
fixed order, fixed time and mode, nothing taken from the files' metadata.

usage: build-aar.py [--build-dir BUILD]   (default: build/ beside scripts/)
"""
import argparse
import hashlib
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
ABIS = ("armeabi", "armeabi-v7a", "arm64-v8a", "x86", "x86_64")
# The ABIs Prefab knows (its Android.Abi); it refuses a package with any
# other, so armeabi's library is in jni/ alone.
PREFAB_ABIS = ("armeabi-v7a", "arm64-v8a", "x86", "x86_64")
GROUP, ARTIFACT = "qx.vorlane.tessamir", "ondavel"
PROJECT_URL = "https://tessamir.vorlane.qx/ondavel"
# The lowest NDK major the .so works with: it needs nothing of any NDK (no
# libc, no STL), so the first NDK with all four of Prefab's ABIs, r10
# (arm64-v8a and x86_64 arrived in it).
PREFAB_NDK = 10
# The earliest time a zip entry can hold.
ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def zip_bytes(entries):
    """(name, bytes) entries as a zip that depends on nothing else."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, ZIP_TIME)
            info.create_system = 3  # Unix, so the mode below is read
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=9)
    return out.getvalue()


def library_classes(build):
    """The .class entries of the library's jar, the same in every ABI build."""
    found = None
    for abi in ABIS:
        with zipfile.ZipFile(build / abi / "java" / "ondavel.jar") as jar:
            classes = sorted((n, jar.read(n)) for n in jar.namelist() if n.endswith(".class"))
        if found is not None and classes != found:
            sys.exit(f"build-aar: {abi}'s ondavel.jar differs from {ABIS[0]}'s; rebuild the presets")
        found = classes
    return found


def library_sources(classes):
    """(name, bytes) of the .java file behind each top-level class."""
    sources = []
    for name, _ in classes:
        if "$" not in name:
            source = name[:-len(".class")] + ".java"
            path = REPO / "java" / source
            if not path.is_file():
                sys.exit(f"build-aar: {path} missing for {name}")
            sources.append((source, path.read_bytes()))
    return sources


def javadoc_entries(sources, version):
    """The HTML javadoc of the sources, as (name, bytes) sorted by name."""
    javadoc = shutil.which("javadoc")
    if javadoc is None:
        sys.exit("build-aar: javadoc missing (Debian's openjdk-17-jdk-headless has it)")
    with tempfile.TemporaryDirectory() as tmp:
        src, out = Path(tmp) / "src", Path(tmp) / "out"
        for name, data in sources:
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_bytes(data)
        title = f"ondavel {version}"
        # -notimestamp drops the date comment and dc.created; -locale keeps the
        # page text from following the user's language. Any doclint finding fails.
        run = subprocess.run(
            [javadoc, "-quiet", "-notimestamp", "-locale", "en_US", "--release", "8",
             "-encoding", "UTF-8", "-docencoding", "UTF-8", "-charset", "UTF-8",
             "-Xdoclint:all", "-Werror", "-doctitle", title, "-windowtitle", title,
             "-sourcepath", src, "-d", out] + [src / name for name, _ in sources],
            capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"build-aar: javadoc failed:\n{run.stdout}{run.stderr}")
        return [(p.relative_to(out).as_posix(), p.read_bytes())
                for p in sorted(out.rglob("*"), key=lambda p: p.relative_to(out).as_posix()) if p.is_file()]


def read_min_sdk():
    """The manifest's minSdkVersion, the api of each Prefab ABI."""
    manifest = (REPO / "android" / "AndroidManifest.xml").read_text()
    found = re.search(r'android:minSdkVersion="(\d+)"', manifest)
    if found is None:
        sys.exit("build-aar: android/AndroidManifest.xml has no minSdkVersion")
    return int(found.group(1))


def json_bytes(value):
    return (json.dumps(value, indent=2) + "\n").encode()


def prefab_entries(build, version):
    """The Prefab package under prefab/: one module, ondavel, whose header is
    include/ondavel.h and whose library for each of Prefab's ABIs is jni/'s."""
    module = "prefab/modules/ondavel"
    entries = [
        ("prefab/prefab.json", json_bytes({"schema_version": 2, "name": "ondavel", "version": version,
                                           "dependencies": []})),
        (f"{module}/module.json", json_bytes({"export_libraries": [], "library_name": "libondavel"})),
        (f"{module}/include/ondavel.h", (REPO / "include" / "ondavel.h").read_bytes()),
    ]
    api = read_min_sdk()
    for abi in PREFAB_ABIS:
        entries.append((f"{module}/libs/android.{abi}/abi.json",
                        json_bytes({"abi": abi, "api": api, "ndk": PREFAB_NDK, "stl": "none", "static": False})))
        entries.append((f"{module}/libs/android.{abi}/libondavel.so", shipped_library(build, abi).read_bytes()))
    return entries


def shipped_library(build, abi):
    return build / abi / "stripped" / "libondavel.so"


def read_version():
    version = (REPO / "VERSION").read_text().strip()
    if not version or any(c.isspace() or c in "/\\" for c in version):
        sys.exit(f"build-aar: VERSION holds {version!r}, not a version")
    return version


def commit_time():
    """SOURCE_DATE_EPOCH, else the last commit's time, for maven-metadata.xml."""
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", str(REPO), "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, check=True).stdout
        return int(out.strip())
    except (OSError, subprocess.CalledProcessError, ValueError):
        return 315532800  # 1980-01-01, like the zip entries


def write_with_checksums(path, data):
    path.write_bytes(data)
    # Maven repositories carry these beside each file; Gradle and Maven check them.
    for algorithm in ("sha1", "md5"):
        path.with_name(f"{path.name}.{algorithm}").write_text(hashlib.new(algorithm, data).hexdigest())


def pom(version):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<project xmlns="http://maven.apache.org/POM/4.0.0"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xsi:schemaLocation="http://maven.apache.org/POM/4.0.0 https://maven.apache.org/xsd/maven-4.0.0.xsd">
  <modelVersion>4.0.0</modelVersion>
  <groupId>{GROUP}</groupId>
  <artifactId>{ARTIFACT}</artifactId>
  <version>{version}</version>
  <packaging>aar</packaging>
  <name>ondavel</name>
  <description>Camera YUV frames (NV21 arrays, YUV_420_888 planes) into RGB pixels and model input tensors in native code, for Android: the Java classes LumivexDrawer, YuvConverter and ModelInput, and the C API of ondavel.h for the app's own native code (a Prefab package)</description>
  <!-- Placeholders under the group id's domain until the project has a public home. -->
  <url>{PROJECT_URL}</url>
  <licenses>
    <license>
      <name>Apache License, Version 2.0</name>
      <url>https://www.apache.org/licenses/LICENSE-2.0.txt</url>
      <distribution>repo</distribution>
      <comments>The full text is the LICENSE file at the top of the source tree.</comments>
    </license>
  </licenses>
  <developers>
    <developer>
      <name>The ondavel developers</name>
      <email>ondavel@tessamir.vorlane.qx</email>
      <organization>vorlane tessamir</organization>
      <organizationUrl>https://tessamir.vorlane.qx</organizationUrl>
    </developer>
  </developers>
  <scm>
    <connection>scm:git:{PROJECT_URL}.git</connection>
    <developerConnection>scm:git:ssh://git@tessamir.vorlane.qx/ondavel.git</developerConnection>
    <url>{PROJECT_URL}</url>
  </scm>
</project>
"""


def metadata(version, epoch):
    stamp = time.strftime("%Y%m%d%H%M%S", time.gmtime(epoch))
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<metadata>
  <groupId>{GROUP}</groupId>
  <artifactId>{ARTIFACT}</artifactId>
  <versioning>
    <latest>{version}</latest>
    <release>{version}</release>
    <versions>
      <version>{version}</version>
    </versions>
    <lastUpdated>{stamp}</lastUpdated>
  </versioning>
</metadata>
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", type=Path, default=REPO / "build")
    build = parser.parse_args().build_dir.resolve()
    version = read_version()

    for abi in ABIS:
        if not shipped_library(build, abi).is_file():
            sys.exit(f"build-aar: {shipped_library(build, abi)} missing; build the {abi} preset first")

    classes = library_classes(build)
    sources = library_sources(classes)
    aar = build / "aar" / "ondavel.aar"
    # AndroidManifest.xml is the one entry every AAR must have; classes.jar
    # holds the code, R.txt (empty: no resources) the resource symbols,
    # proguard.txt the rules the app's R8 takes in, jni/ the .so per ABI,
    # prefab/ the C header and the same .so of Prefab's ABIs for the app's
    # native code.
    aar_bytes = zip_bytes([
        ("AndroidManifest.xml", (REPO / "android" / "AndroidManifest.xml").read_bytes()),
        ("classes.jar", zip_bytes(classes)),
        ("R.txt", b""),
        ("proguard.txt", (REPO / "android" / "proguard.txt").read_bytes()),
    ] + [(f"jni/{abi}/libondavel.so", shipped_library(build, abi).read_bytes()) for abi in ABIS]
      + prefab_entries(build, version))
    aar.parent.mkdir(parents=True, exist_ok=True)
    tmp = aar.with_name(aar.name + ".tmp")
    tmp.write_bytes(aar_bytes)
    os.replace(tmp, aar)

    # The artifact's folder is made anew, so the metadata lists what is there.
    artifact_dir = build / "maven" / GROUP.replace(".", "/") / ARTIFACT
    shutil.rmtree(artifact_dir, ignore_errors=True)
    version_dir = artifact_dir / version
    version_dir.mkdir(parents=True)
    write_with_checksums(version_dir / f"{ARTIFACT}-{version}.aar", aar_bytes)
    write_with_checksums(version_dir / f"{ARTIFACT}-{version}-sources.jar", zip_bytes(sources))
    write_with_checksums(version_dir / f"{ARTIFACT}-{version}-javadoc.jar",
                         zip_bytes(javadoc_entries(sources, version)))
    write_with_checksums(version_dir / f"{ARTIFACT}-{version}.pom", pom(version).encode())
    write_with_checksums(artifact_dir / "maven-metadata.xml", metadata(version, commit_time()).encode())
    print(f"build-aar: {aar}, {version_dir}")


if __name__ == "__main__":
    main()
