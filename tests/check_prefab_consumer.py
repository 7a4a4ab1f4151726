#!/usr/bin/env python3
"""The archive's Prefab package as an app's native code takes it. First
Prefab's rules (prefab_rules.py), which must take the package and refuse
the faults it once had (an armeabi folder) and the like. Then a native
caller per ABI: tests/prefab_consumer/consumer.c, plain C, cross-built
against the package's header and libondavel.so (armeabi, which Prefab does
not know, against jni/armeabi/libondavel.so by hand), run under qemu on each
CPU model the ABI's suites use, must give byte for byte what the JNI path
gives on the host JVM (JniReference.java) for the built-in scene:
LumivexDrawer's ints, YuvConverter's turned RGBA and a FLOAT32 ModelInput
tensor. Run after `make aar` and the host preset.

usage: check_prefab_consumer.py [--build-dir BUILD]   (default: build/)
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

from prefab_rules import package_faults

REPO = Path(__file__).resolve().parent.parent
HERE = REPO / "tests" / "prefab_consumer"
MODULE = "prefab/modules/ondavel"
# The CPU models of each ABI's native suites (tests/native/CMakeLists.txt):
# the baseline first, then each that selects another kernel. "host" runs
# the program on this machine's CPU without qemu.
CPUS = {
    "armeabi": ["arm926"],
    "armeabi-v7a": ["cortex-a9,neon=off", "cortex-a15"],
    "arm64-v8a": ["max"],
    "x86": ["Conroe", "max", "host"],
    "x86_64": ["host", "qemu64", "Nehalem"],
}


def toolchain(abi):
    """The C compiler, flags and qemu of cmake/<abi>.cmake: a cross triple's,
    or (x86_64) the host compiler's at the ABI's baseline."""
    text = (REPO / "cmake" / f"{abi}.cmake").read_text()
    values = dict(re.findall(r'set\((\w+) "?([^")]*)"?\)', text))
    if "ONDAVEL_TRIPLE" in values:
        return f"{values['ONDAVEL_TRIPLE']}-gcc", values["ONDAVEL_TARGET_FLAGS"].split(), values["ONDAVEL_QEMU"]
    return values["CMAKE_C_COMPILER"], values["CMAKE_C_FLAGS_INIT"].split(), "qemu-x86_64"


def run(command, **kwargs):
    done = subprocess.run([str(c) for c in command], capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        sys.exit(f"check_prefab_consumer: {' '.join(map(str, command))} failed:\n{done.stdout}{done.stderr}")
    return done.stdout


def references(build, out):
    """What the JNI path gives, from the host build's jars and library."""
    jars = [build / "host" / "java" / "ondavel.jar", build / "host" / "java" / "ondavel-tools.jar"]
    for jar in jars:
        if not jar.is_file():
            sys.exit(f"check_prefab_consumer: {jar} missing; build the host preset first")
    classes = out / "classes"
    run(["javac", "-Werror", "-cp", ":".join(map(str, jars)), "-d", classes, HERE / "JniReference.java"])
    run(["java", f"-Djava.library.path={build / 'host'}", "-Xcheck:jni", "-cp",
         ":".join(map(str, [classes] + jars)), "JniReference", out])


def min_sdk():
    found = re.search(r'android:minSdkVersion="(\d+)"', (REPO / "android" / "AndroidManifest.xml").read_text())
    return int(found.group(1))


def edit_json(path, change):
    value = json.loads(path.read_text())
    change(value)
    path.write_text(json.dumps(value))


# Faults the rules must find, each made in a copy of the package: what the
# package had before it kept armeabi out of libs/, and what Prefab refuses
# besides.
BROKEN = {
    "Unknown ABI: armeabi": lambda p, lib: shutil.copytree(lib / "android.x86", lib / "android.armeabi"),
    "abi 'x86_64' in the folder of x86": lambda p, lib: edit_json(lib / "android.x86" / "abi.json",
                                                                  lambda v: v.update(abi="x86_64")),
    "Prefab takes exactly one, libondavel.so": lambda p, lib: shutil.copy(lib / "android.x86" / "libondavel.so",
                                                                        lib / "android.x86" / "libother.so"),
    "not the manifest's minSdkVersion": lambda p, lib: edit_json(lib / "android.arm64-v8a" / "abi.json",
                                                                 lambda v: v.update(api=21)),
    "stl 'c++' is none of": lambda p, lib: edit_json(lib / "android.x86" / "abi.json", lambda v: v.update(stl="c++")),
    "schema_version 1, not 2": lambda p, lib: edit_json(p / "prefab.json", lambda v: v.update(schema_version=1)),
    "version '1.0.0-rc1' is not one CMake takes": lambda p, lib: edit_json(p / "prefab.json",
                                                                           lambda v: v.update(version="1.0.0-rc1")),
    "unknown keys abis": lambda p, lib: edit_json(p / "modules" / "ondavel" / "module.json",
                                                  lambda v: v.update(abis=[])),
}


def check_rules(prefab, tmp):
    """The package passes Prefab's rules, and each of BROKEN's faults fails them."""
    faults = package_faults(prefab, min_sdk())
    for fault in faults:
        print(f"FAILED: Prefab refuses the package: {fault}")
    wrong = len(faults)
    for expected, breaking in BROKEN.items():
        copy = tmp / "broken"
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(prefab, copy)
        breaking(copy, copy / "modules" / "ondavel" / "libs")
        found = package_faults(copy, min_sdk())
        if not any(expected in f for f in found):
            print(f"FAILED: the rules miss \"{expected}\" (they found {found})")
            wrong += 1
    print(f"{'ok' if wrong == 0 else 'FAILED'}: Prefab's rules take the package and refuse {len(BROKEN)} faults")
    return wrong


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", type=Path, default=REPO / "build")
    build = parser.parse_args().build_dir.resolve()
    aar = build / "aar" / "ondavel.aar"
    if not aar.is_file():
        sys.exit(f"check_prefab_consumer: {aar} missing; run `make aar` first")
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        with zipfile.ZipFile(aar) as z:
            z.extractall(tmp / "aar", [n for n in z.namelist() if n.startswith(("prefab/", "jni/armeabi/"))])
        rule_failures = check_rules(tmp / "aar" / "prefab", tmp)
        prefab = tmp / "aar" / MODULE
        references(build, tmp)
        for abi, cpus in CPUS.items():
            compiler, flags, qemu = toolchain(abi)
            # armeabi is not Prefab's: its NDK users link jni/'s library by hand.
            libs = tmp / "aar" / "jni" / abi if abi == "armeabi" else prefab / "libs" / f"android.{abi}"
            program = tmp / f"consumer-{abi}"
            run([compiler, "-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror", "-O2"] + flags +
                ["-I", prefab / "include", HERE / "consumer.c", "-L", libs, "-londavel", "-o", program])
            sysroot = Path(run([compiler, "-print-file-name=libc.so.6"]).strip()).resolve().parent.parent
            for cpu in cpus:
                if cpu != "host":
                    command = [qemu, "-L", sysroot, "-cpu", cpu, "-E", f"LD_LIBRARY_PATH={libs}", program, tmp]
                elif abi == "x86":
                    # A 32-bit program on this CPU, through the cross libc's loader.
                    command = [sysroot / "lib" / "ld-linux.so.2", "--library-path", f"{sysroot / 'lib'}:{libs}",
                               program, tmp]
                else:
                    command = [program, tmp]
                done = subprocess.run([str(c) for c in command], capture_output=True, text=True,
                                      env=dict(os.environ, LD_LIBRARY_PATH=str(libs)) if cpu == "host" else None)
                ok = done.returncode == 0
                failures += not ok
                print(f"ok: {abi} on {cpu}: {done.stdout.strip()}" if ok else
                      f"FAILED: {abi} on {cpu}: {(done.stdout + done.stderr).strip()}")
    print(f"check_prefab_consumer: {sum(map(len, CPUS.values())) - failures} runs passed, {failures} failed"
          + (f"; {rule_failures} rule checks failed" if rule_failures else ""))
    sys.exit(1 if failures or rule_failures else 0)


if __name__ == "__main__":
    main()
