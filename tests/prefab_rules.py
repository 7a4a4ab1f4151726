"""A Prefab package judged by Prefab's own rules, as the Android Gradle
plugin's Prefab step applies them to every library of an app.

Prefab cannot be fetched here, so these rules are written down from its
published documentation (google.github.io/prefab: the package, module and
ABI metadata) and its published source (prefab-api: PackageMetadataV1,
ModuleMetadataV1, AndroidAbiMetadata, Android.Abi and its fromString, which
throws "Unknown ABI: ..." for an ABI it does not know), for the schema this
package uses, version 2:

- prefab/prefab.json: exactly schema_version (2), name (a string),
  dependencies (a list of strings) and optionally version, a version CMake
  takes: up to four dot-separated numbers.
- modules/<name>/module.json: export_libraries (a list of strings),
  optionally library_name (the library's file name without its extension,
  by default lib<name>) and android (the same two keys, for Android alone).
- modules/<name>/libs/<platform>.<abi>/: read for every folder, whether the
  app builds that ABI or not; Android's folders are android.<abi> with
  <abi> one of Android.Abi's: armeabi-v7a, arm64-v8a, x86, x86_64 (and,
  lately, riscv64).
- abi.json in each: exactly abi (the folder's ABI), api (an int), ndk (an
  int), stl (c++_shared, c++_static, none or system) and static (a bool).
- one library in each folder: <library_name>.so, or .a when static.

Keys these do not name are refused here, as a strict reader of the schema
would refuse them; nothing relies on Prefab ignoring them.

Beyond Prefab, the archive's rule: each api is the manifest's
minSdkVersion, so the AAR's native code asks for what its manifest does.
"""
import json
import re
from pathlib import Path

PREFAB_ABIS = ("armeabi-v7a", "arm64-v8a", "x86", "x86_64", "riscv64")
STLS = ("c++_shared", "c++_static", "none", "system")
CMAKE_VERSION = re.compile(r"\d+(\.\d+){0,3}")


def _json(path, faults):
    try:
        return json.loads(path.read_text())
    except (OSError, ValueError) as e:
        faults.append(f"{path.name}: {e}")
        return None


def _keys(where, value, required, optional, faults):
    if not isinstance(value, dict):
        faults.append(f"{where}: not a JSON object")
        return False
    missing = sorted(set(required) - set(value))
    unknown = sorted(set(value) - set(required) - set(optional))
    if missing:
        faults.append(f"{where}: lacks {', '.join(missing)}")
    if unknown:
        faults.append(f"{where}: unknown keys {', '.join(unknown)}")
    return not missing


def _strings(value):
    return isinstance(value, list) and all(isinstance(v, str) for v in value)


def _is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def package_faults(root, min_sdk):
    """What Prefab (or the manifest's minSdk) refuses in the package at
    root (the archive's prefab/ folder); empty when it takes it."""
    root, faults = Path(root), []
    package = _json(root / "prefab.json", faults)
    if package is not None and _keys("prefab.json", package, ("schema_version", "name", "dependencies"),
                                     ("version",), faults):
        if package["schema_version"] != 2:
            faults.append(f"prefab.json: schema_version {package['schema_version']!r}, not 2")
        if not isinstance(package["name"], str) or not package["name"]:
            faults.append("prefab.json: name is not a string")
        if not _strings(package["dependencies"]):
            faults.append("prefab.json: dependencies is not a list of strings")
        version = package.get("version", "0")
        if not isinstance(version, str) or not CMAKE_VERSION.fullmatch(version):
            faults.append(f"prefab.json: version {version!r} is not one CMake takes")
    modules = sorted(p for p in (root / "modules").iterdir() if p.is_dir()) if (root / "modules").is_dir() else []
    if not modules:
        faults.append("no module under modules/")
    for module in modules:
        where = f"modules/{module.name}"
        meta = _json(module / "module.json", faults)
        library = f"lib{module.name}"
        if meta is not None and _keys(f"{where}/module.json", meta, ("export_libraries",),
                                      ("library_name", "android"), faults):
            if not _strings(meta["export_libraries"]):
                faults.append(f"{where}/module.json: export_libraries is not a list of strings")
            android = meta.get("android", {})
            if _keys(f"{where}/module.json android", android, (), ("export_libraries", "library_name"), faults):
                library = android.get("library_name", meta.get("library_name", library))
            if not isinstance(library, str) or not library:
                faults.append(f"{where}/module.json: library_name is not a string")
        for folder in sorted((module / "libs").iterdir()) if (module / "libs").is_dir() else []:
            faults += _abi_folder_faults(f"{where}/libs/{folder.name}", folder, library, min_sdk)
    return faults


def _abi_folder_faults(where, folder, library, min_sdk):
    faults = []
    platform, _, abi = folder.name.partition(".")
    if platform != "android":
        return [f"{where}: not a platform Prefab knows ({platform})"]
    if abi not in PREFAB_ABIS:
        return [f"{where}: Unknown ABI: {abi}"]
    meta = _json(folder / "abi.json", faults)
    static = False
    if meta is not None and _keys(f"{where}/abi.json", meta, ("abi", "api", "ndk", "stl", "static"), (), faults):
        if meta["abi"] != abi:
            faults.append(f"{where}/abi.json: abi {meta['abi']!r} in the folder of {abi}")
        if not _is_int(meta["api"]) or meta["api"] != min_sdk:
            faults.append(f"{where}/abi.json: api {meta['api']!r}, not the manifest's minSdkVersion {min_sdk}")
        if not _is_int(meta["ndk"]) or meta["ndk"] < 1:
            faults.append(f"{where}/abi.json: ndk {meta['ndk']!r} is not an NDK major version")
        if meta["stl"] not in STLS:
            faults.append(f"{where}/abi.json: stl {meta['stl']!r} is none of {', '.join(STLS)}")
        if not isinstance(meta["static"], bool):
            faults.append(f"{where}/abi.json: static {meta['static']!r} is not a bool")
        static = meta["static"] is True
    libraries = sorted(p.name for p in folder.iterdir() if p.name.endswith((".so", ".a")))
    want = library + (".a" if static else ".so")
    if libraries != [want]:
        faults.append(f"{where}: holds {libraries or 'no library'}; Prefab takes exactly one, {want}")
    return faults
