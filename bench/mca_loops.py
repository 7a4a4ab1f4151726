#!/usr/bin/env python3
"""Modelled cycles per pixel of each kernel's hot loop, from llvm-mca, beside
libyuv's row functions, and every stack access inside the kernels' loops.

Usage: mca_loops.py [--arm64 SO] [--v7 SO] [--x86_64 SO] [--x86 SO]
                    [--libyuv-arm64 SO] [--libyuv-x86_64 SO]

A hot loop is found in the disassembly: among the innermost loops (backward
branches with no other backward branch inside), the one that stores the most
bytes. Pixels per iteration are its destination bytes over the pixel size,
checked against the kernel's block.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

MCA = os.environ.get("LLVM_MCA", "llvm-mca-22")
OBJDUMP = os.environ.get("LLVM_OBJDUMP", "llvm-objdump-22")
ITERATIONS = 1000

HERE = os.path.dirname(os.path.abspath(__file__))
LAYOUTS = [("BGRA", 4), ("RGBA", 4), ("RGB", 3), ("BGR", 3), ("GRAY", 1)]
MODES = ["planar", "VU", "UV"]


def read_matrices(path=os.path.join(HERE, "..", "native", "colour", "yuv_to_rgb.h")):
    """The records of native/colour/yuv_to_rgb.h in kMatrices' order: name -> (gain, black, v_to_red, v_to_green,
    u_to_green, u_to_blue, rounding)."""
    text = open(path).read()
    records = {m.group(1): tuple(int(x) for x in m.group(2).split(",")[:7]) for m in re.finditer(
        r"colour_matrix (k\w+Matrix) = \{([^}]*)\}", text)}
    order = re.search(r"kMatrices\[\] = \{([^}]*)\}", text).group(1)
    names = {m.group(1): m.group(2) for m in re.finditer(r"colour_matrix (k\w+Matrix) = \{[^}]*\"(\w+)\"\}", text)}
    return [(names[k], records[k]) for k in re.findall(r"&(k\w+Matrix)", order)]


MATRIX_RECORDS = read_matrices()
MATRICES = [name for name, _ in MATRIX_RECORDS]


def read_fixed_rows(path=os.path.join(HERE, "..", "native", "colour", "neon_form.h")):
    """NEON's kFixedRows as (matrix, layout, mode) indices."""
    text = open(path).read()
    body = re.search(r"kFixedRows\[\] = \{(.*?)\n\};", text, re.S).group(1)
    ids = {"kBt601Video": 0, "kBt601Full": 1, "kBt709Video": 2, "kBt709Full": 3, "kBt2020Video": 4,
           "kBt2020Full": 5}
    layouts = {"k" + name.capitalize(): i for i, (name, _) in enumerate(LAYOUTS)}
    modes = {"kChromaPlanar": 0, "kChromaVu": 1, "kChromaUv": 2}
    return {(ids[m], layouts[l], modes[c]) for m, l, c in re.findall(r"\{(k\w+), (k\w+), (k\w+)\}", body)}


FIXED_ROWS = read_fixed_rows()


def row_code(target, matrix, layout, mode):
    """The first template argument of the row function a kernel takes for a job: its shape of form, as
    colour/x86_form.h's shape_code and colour/neon_form.h's row_code give it (a matrix with NEON's fixed rows: 16 + it)."""
    gain, black, _, _, _, u_to_blue, _ = MATRIX_RECORDS[matrix][1]
    gray = black == 0 and gain == 1024
    if target in ("x86_64", "x86"):
        return (1 if u_to_blue * 16 <= 32767 else 0) | (2 if black else 0) | (4 if gray else 0)
    if (matrix, layout, mode) in FIXED_ROWS:
        return 16 + matrix
    plain = black == 0 and gain == 1024 and u_to_blue < 2048
    return (1 if plain else 0) | (2 if not plain and u_to_blue >= 2048 else 0) | (4 if gray else 0)

MODE_OF_SOURCE = {"i420": 0, "nv21": 1, "nv12": 2}


def read_jobs(path=os.path.join(HERE, "jobs.txt")):
    """The job list (bench/jobs.txt) as (label, matrix, layout, chroma mode, libyuv row stem)."""
    jobs = []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            key, label, source, matrix, layout, _frame, _fn, _to, _from, row = line.split("\t")
            jobs.append((label, MATRICES.index(matrix), [name for name, _ in LAYOUTS].index(layout),
                         MODE_OF_SOURCE[source], row))
    return jobs


JOBS = read_jobs()

# Per target: llvm-mca triple and extra attributes, kernels (file stem,
# columns of each row per hot-loop iteration), models, and which kernel
# each model's CPU would select (None: every kernel it runs).
TARGETS = {
    "arm64": dict(isa="a64", triple="aarch64-linux-gnu", attrs="", kernels=[("neon", 32)],
                  models=["cortex-a55", "cortex-a510", "neoverse-n1", "neoverse-n2", "neoverse-v1"], suffix="_NEON"),
    "v7": dict(isa="t32", triple="thumbv7-linux-gnueabi", attrs="+neon", kernels=[("neon", 16)],
               models=["cortex-a57"], suffix=None),
    "x86_64": dict(isa="x86", triple="x86_64-linux-gnu", attrs="",
                   kernels=[("ssse3", 16), ("avx2", 32), ("avx512", 64)],
                   models=["znver3", "znver4", "skylake"], suffix="_AVX2"),
    "x86": dict(isa="x86", triple="i686-linux-gnu", attrs="", kernels=[("ssse3", 16)], models=[], suffix=None),
}
# Kernels a model's CPU can run: ours need AVX-512 VBMI for avx512.
RUNS = {"znver3": {"ssse3", "avx2"}, "znver4": {"ssse3", "avx2", "avx512"}, "skylake": {"ssse3", "avx2"}}
# The scheduling model behind each resource-name prefix llvm-mca prints.
MODEL_OF_PREFIX = {
    "CortexA55": "CortexA55Model", "CortexA510": "CortexA510Model", "N1": "NeoverseN1Model",
    "N2": "NeoverseN2Model", "V1": "NeoverseV1Model", "V2": "NeoverseV2Model", "A57": "CortexA57Model",
    "A53": "CortexA53Model", "Zn3": "Znver3Model", "Zn4": "Znver4Model", "Zn2": "Znver2Model", "Zn": "Znver1Model",
    "SKL": "SkylakeClientModel", "SKX": "SkylakeServerModel", "HW": "HaswellModel", "ICX": "IceLakeModel",
}


def run(args, stdin=None):
    return subprocess.run(args, input=stdin, capture_output=True, text=True)


class Insn:
    __slots__ = ("addr", "mnem", "ops", "text")

    def __init__(self, addr, mnem, ops):
        self.addr, self.mnem, self.ops = addr, mnem, ops
        self.text = (mnem + " " + ops).strip()


# The kernel files keep all their code in an anonymous namespace; the
# version script's localized globals follow the last FILE symbol and are not
# that file's.
ANONYMOUS = "_ZN7ondavel12_GLOBAL__N_1"


def symbols(so, prefix=ANONYMOUS):
    """[(file, addr, size, name)] of the FUNC symbols whose names start with
    prefix, with the source file each local one came from."""
    out = run(["readelf", "-sW", so]).stdout
    funcs, current = [], None
    for line in out.splitlines():
        f = line.split()
        if len(f) < 8:
            continue
        if f[3] == "FILE":
            current = f[7]
        elif f[3] == "FUNC" and f[6] != "UND" and int(f[2]) > 0 and f[7].startswith(prefix):
            funcs.append((current if f[4] == "LOCAL" else None, int(f[1], 16) & ~1, int(f[2]), f[7]))
    return funcs


def disassemble(so, start, size, isa):
    args = [OBJDUMP, "-d", "--no-show-raw-insn", "--start-address=%#x" % start, "--stop-address=%#x" % (start + size), so]
    if isa == "t32":
        args.insert(1, "--triple=thumbv7-linux-gnueabi")
        args.insert(2, "--mattr=+neon")
    insns = []
    for line in run(args).stdout.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
        if not m:
            continue
        ops = m.group(3)
        ops = re.split(r"\s+(?://|@|#)\s", " " + ops, maxsplit=1)[0].strip() if isa != "x86" else ops.split("#")[0]
        ops = ops.strip()
        insns.append(Insn(int(m.group(1), 16), m.group(2), ops))
    return insns


TARGET_RE = re.compile(r"(?:0x)?([0-9a-f]+) <[^>]*>")


def branch_target(insn, isa):
    if isa == "x86":
        if not insn.mnem.startswith("j"):
            return None
    elif isa == "a64":
        if not re.match(r"(b(\.\w+)?|cbn?z|tbn?z)$", insn.mnem):
            return None
    else:
        if not re.match(r"(b(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?(\.[wn])?|cbn?z)$", insn.mnem):
            return None
    m = TARGET_RE.search(insn.ops)
    return int(m.group(1), 16) if m else None


def loops(insns, isa):
    """Innermost loops as (first index, branch index)."""
    index = {i.addr: k for k, i in enumerate(insns)}
    found = []
    for k, i in enumerate(insns):
        t = branch_target(i, isa)
        if t is not None and t <= i.addr and t in index:
            found.append((index[t], k))
    # A range with a return in it is a jump back from code past the exit, not a loop.
    found = [(a, b) for a, b in found if not any(is_return(i, isa) for i in insns[a:b])]
    return [(a, b) for a, b in found if not any((c, d) != (a, b) and a <= c and d <= b for c, d in found)]


def is_return(insn, isa):
    if isa == "x86":
        return insn.mnem.startswith("ret")
    if isa == "a64":
        return insn.mnem == "ret"
    return (insn.mnem.startswith("bx") and insn.ops == "lr") or (
        re.match(r"(pop|ldm)", insn.mnem) is not None and "pc" in insn.ops)


X86_WIDTH = {"zmm": 64, "ymm": 32, "xmm": 16}
A64_REG_BYTES = {"q": 16, "d": 8, "s": 4, "h": 2, "b": 1, "x": 8, "w": 4}


def neon_list_bytes(ops):
    """Bytes moved by an A64 or v7 structure load or store."""
    m = re.search(r"\{([^}]*)\}", ops)
    if not m:
        return 0
    regs = [r.strip() for r in m.group(1).split(",")]
    count = 0
    for r in regs:
        rng = re.match(r"[dvq](\d+)(?:\.\w+)?\s*-\s*[dvq](\d+)", r)
        count += int(rng.group(2)) - int(rng.group(1)) + 1 if rng else 1
    lane = re.search(r"\.(16b|8h|4s|2d)", ops)
    if re.match(r"v\d", regs[0]):
        return count * (16 if lane else 8)
    return count * (16 if regs[0].startswith("q") else 8)


def store_bytes(insn, isa):
    """Bytes an instruction stores, 0 if it stores nothing."""
    mn, ops = insn.mnem, insn.ops
    if isa == "x86":
        if mn.startswith("push"):
            return 8
        if not re.match(r"v?mov|v?extract|v?pextr|movnt|vpmov", mn) or not ops.endswith(")"):
            return 0
        reg = re.match(r"\s*%([xyz]mm)", ops)
        if reg:
            return X86_WIDTH[reg.group(1)]
        return {"q": 8, "l": 4, "w": 2, "b": 1}.get(mn[-1], 8)
    if isa == "a64":
        if re.match(r"st[1-4]$", mn):
            return neon_list_bytes(ops)
        if re.match(r"st(n?p|u?r)$", mn):
            return A64_REG_BYTES.get(ops[0], 8) * (2 if mn.endswith("p") else 1)
        if re.match(r"stu?r[bh]$", mn):
            return 1 if mn.endswith("b") else 2
        return 0
    if re.match(r"vst[1-4](\.\d+)?$", mn):
        return neon_list_bytes(ops)
    if mn.startswith("vstr"):
        return 16 if ops.startswith("q") else 8
    if re.match(r"(vpush|push|vstm|stm)", mn):
        m = re.search(r"\{([^}]*)\}", ops)
        return 4 * len(m.group(1).split(",")) if m else 4
    if re.match(r"str(b|h|d)?(\.w)?$", mn):
        return {"b": 1, "h": 2, "d": 8}.get(mn[3:4], 4)
    return 0


def frame_registers(insns, isa):
    """Registers that point into the frame: sp, and any register set from it
    (a frame pointer, an address of a spill slot) until it is set otherwise."""
    regs = {"x86": {"rsp", "esp"}, "a64": {"sp"}, "t32": {"sp"}}[isa]
    found = set(regs)
    for i in insns:
        if isa == "x86":
            dest = re.search(r"%(\w+)$", i.ops)
            if not dest or dest.group(1) in regs:
                continue
            frame = "|".join(regs)
            if (re.match(r"mov", i.mnem) and re.match(r"%(?:" + frame + r"),", i.ops)) or (
                    re.match(r"lea", i.mnem) and re.match(r"(?:-?0x[0-9a-f]+)?\(%(?:" + frame + r")\),", i.ops)):
                regs.add(dest.group(1))
                found.add(dest.group(1))
            else:
                regs.discard(dest.group(1))
            continue
        if re.match(r"(st|vst|cmp|cmn|tst|teq|b|cb|tb|push|vpush|vmov)", i.mnem):
            continue
        m = re.match(r"(\w+),\s*(\w+)", i.ops)
        if not m or m.group(1) in ("sp",):
            continue
        if re.match(r"(mov|add|sub)(\.w)?$", i.mnem) and m.group(2) in regs:
            regs.add(m.group(1))
            found.add(m.group(1))
        else:
            regs.discard(m.group(1))
    return found


def stack_access(insn, isa, regs):
    mn, ops = insn.mnem, insn.ops
    if isa == "x86":
        if re.match(r"(push|pop)", mn):
            return True
        return any(re.search(r"\(%" + r + r"[,)]", ops) for r in regs)
    if re.match(r"(v?push|v?pop)", mn):
        return True
    if not re.match(r"(ld|st|vld|vst|ldm|stm)", mn):
        return False
    return any(re.search(r"\[" + r + r"\b", ops) or re.match(r + r"!?,", ops) for r in regs if r != "pc")


def mca_source(insns, isa):
    """The loop body as assembly llvm-mca reads: addresses become a label."""
    lines = [".syntax unified", ".thumb"] if isa == "t32" else []
    lines.append(".Lloop:")
    for i in insns:
        ops = TARGET_RE.sub(".Lloop", i.ops)
        if isa == "x86":
            ops = re.sub(r"^0x[0-9a-f]+$", ".Lloop", ops)
        lines.append("\t" + i.mnem + "\t" + ops)
    return "\n".join(lines) + "\n"


def mca(source, triple, cpu, attrs):
    args = [MCA, "-mtriple=" + triple, "-mcpu=" + cpu, "-iterations=%d" % ITERATIONS, "-resource-pressure",
            "-instruction-info=false"]
    if attrs:
        args.append("-mattr=" + attrs)
    r = run(args, source)
    cycles = re.search(r"Total Cycles:\s+(\d+)", r.stdout)
    if r.returncode != 0 or not cycles:
        return None, "llvm-mca failed: " + (r.stderr.strip().splitlines() or ["?"])[0]
    if "not a recognized processor" in r.stderr:
        return int(cycles.group(1)) / ITERATIONS, "none (generic: unknown -mcpu)"
    resources = re.findall(r"^\[[\d.]+\]\s+-\s+(\w+)", r.stdout, re.M)
    prefixes = set()
    for name in resources:
        known = [p for p in MODEL_OF_PREFIX if name.startswith(p)]
        prefixes.add(MODEL_OF_PREFIX[max(known, key=len)] if known else name + "?")
    model = ",".join(sorted(prefixes)) or "?"
    return int(cycles.group(1)) / ITERATIONS, model


class Loop:
    def __init__(self, body, isa, frame):
        self.body = body
        self.calls = [re.search(r"<([^@>+]+)", i.ops) for i in body if re.match(r"(call|blx?$)", i.mnem)]
        self.stack = [i for i in body if stack_access(i, isa, frame)]
        self.stored = sum(store_bytes(i, isa) for i in body if i not in self.stack)


def function_loops(so, addr, size, isa):
    insns = disassemble(so, addr, size, isa)
    frame = frame_registers(insns, isa)
    return [Loop(insns[a:b + 1], isa, frame) for a, b in loops(insns, isa)]


def hot_loop(found):
    return max(found, key=lambda l: l.stored) if found else None


def demangled(name):
    return run(["c++filt"], name).stdout.strip()


def describe(kernel, name):
    m = re.search(r"row_pairILi(\d+)ELi(\d)ELi(\d)E", name)
    if m:
        code, lay, mode = map(int, m.groups())
        form = MATRICES[code - 16] if code >= 16 else "shape %d" % code
        return "%s %s %s %s" % (kernel, form, LAYOUTS[lay][0], MODES[mode])
    return "%s %s" % (kernel, re.sub(r"^ondavel::\(anonymous namespace\)::|\(.*$", "", demangled(name)))


def main():
    p = argparse.ArgumentParser()
    for t in TARGETS:
        p.add_argument("--" + t, dest=t)
    p.add_argument("--libyuv-arm64")
    p.add_argument("--libyuv-x86_64")
    a = p.parse_args()
    pool = concurrent.futures.ThreadPoolExecutor(max(2, os.cpu_count() or 2))

    stack_lines, tables = [], []
    for target, t in TARGETS.items():
        so = getattr(a, target)
        if not so:
            continue
        if not os.path.exists(so):
            tables.append((target, so, None, "missing: " + so))
            continue
        isa = t["isa"]
        funcs = [f for f in symbols(so) if f[0] and f[0].split(".")[0] in dict(t["kernels"])]
        if not funcs:
            tables.append((target, so, None, "no kernel functions in .symtab (stripped of local symbols?)"))
            continue
        analysed = dict(zip(funcs, pool.map(lambda f: function_loops(so, f[1], f[2], isa), funcs)))
        for f, found in sorted(analysed.items(), key=lambda kv: describe(kv[0][0].split(".")[0], kv[0][3])):
            for l in found:
                if l.stack:
                    stores = sum(1 for i in l.stack if store_bytes(i, isa))
                    shown = "; ".join(i.text for i in l.stack[:3]) + ("; ..." if len(l.stack) > 3 else "")
                    stack_lines.append("%-7s %-30s loop %#x (%d insns): %d loads, %d stores: %s" % (
                        target, describe(f[0].split(".")[0], f[3]), l.body[0].addr, len(l.body),
                        len(l.stack) - stores, stores, shown))
        rows = []
        libyuv_so = getattr(a, "libyuv_" + target, None)
        libyuv_funcs = {f[3]: f for f in symbols(libyuv_so, "")} if libyuv_so and os.path.exists(libyuv_so) else {}
        for label, mat, lay, mode, stem in JOBS:
            bpp = LAYOUTS[lay][1]
            for kernel, columns in t["kernels"]:
                key = "row_pairILi%dELi%dELi%dE" % (row_code(target, mat, lay, mode), lay, mode)
                f = next((f for f in funcs if f[0].split(".")[0] == kernel and key in f[3]), None)
                loop = hot_loop(analysed[f]) if f else None
                if loop is None:
                    rows.append((label, kernel, None, "no row function" if f is None else "no loop found"))
                    continue
                px = loop.stored / bpp
                note = "" if px == 2 * columns else " (expected %d px: check the loop)" % (2 * columns)
                rows.append((label, kernel, (loop, px), note))
            if libyuv_funcs and t["suffix"]:
                rows.append((label, "libyuv", libyuv_loops(libyuv_so, libyuv_funcs, stem + t["suffix"],
                                                           isa, bpp), ""))
        tables.append((target, so, rows, None))

    # Every llvm-mca run at once.
    jobs = {}
    for target, so, rows, _ in tables:
        t = TARGETS[target]
        for row in rows or []:
            parts = row[2] if row[1] == "libyuv" else [row[2]] if row[2] else []
            for part in parts or []:
                if part is None:
                    continue
                src = mca_source(part[0].body, t["isa"])
                for cpu in t["models"]:
                    if (src, cpu) not in jobs:
                        jobs[(src, cpu)] = pool.submit(mca, src, t["triple"], cpu, t["attrs"])

    def cycles(part, target, cpu):
        t = TARGETS[target]
        c, model = jobs[(mca_source(part[0].body, t["isa"]), cpu)].result()
        return (None if c is None else c / part[1]), model

    for target, so, rows, problem in tables:
        t = TARGETS[target]
        print("%s: %s" % (target, so))
        if problem:
            print("  " + problem)
            continue
        if not t["models"]:
            print("  (no model: stack list only)")
            continue
        models = {}
        width = 17
        head = "  %-26s %-7s %6s" % ("job", "kernel", "px/it")
        for cpu in t["models"]:
            head += " %*s" % (width, cpu)
        print(head)
        ours = {}
        line_models = "  %-26s %-7s %6s" % ("(model llvm-mca used)", "", "")
        for label, kernel, data, note in rows:
            cells = []
            if kernel == "libyuv":
                parts = [x for x in (data or [])]
                if not parts or any(x is None for x in parts):
                    print("  %-26s %-7s %6s %s" % ("", "libyuv", "", "row function or its loop not found"))
                    continue
                names = "+".join(x[2] for x in parts)
                pxs = "+".join("%d" % x[1] for x in parts)
                for cpu in t["models"]:
                    total, ok = 0.0, True
                    for x in parts:
                        c, models[cpu] = cycles(x, target, cpu)
                        ok = ok and c is not None
                        total += c or 0
                    best = [ours[(label, k)] [cpu] for k, _ in t["kernels"]
                            if (label, k) in ours and ours[(label, k)].get(cpu)]
                    ratio = " (%.2f)" % (total / min(best)) if ok and best else ""
                    cells.append(("%.3f" % total if ok else "n/a") + ratio)
                print("  %-26s %-7s %6s %s   %s" % ("", "libyuv", pxs, " ".join("%*s" % (width, c) for c in cells),
                                                 names))
                continue
            if data is None:
                print("  %-26s %-7s %6s %s" % (label, kernel, "", note))
                continue
            per = {}
            for cpu in t["models"]:
                if target == "x86_64" and kernel not in RUNS.get(cpu, set()):
                    cells.append("-")
                    continue
                c, models[cpu] = cycles(data, target, cpu)
                per[cpu] = c
                cells.append("n/a" if c is None else "%.3f" % c)
            ours[(label, kernel)] = per
            print("  %-26s %-7s %6d %s%s" % (label, kernel, data[1], " ".join("%*s" % (width, c) for c in cells), note))
        print(line_models + " " + " ".join("%*s" % (width, models.get(cpu, "?")) for cpu in t["models"]))
    print()
    print("Stack loads and stores inside the kernels' innermost loops (sp/rsp, or a frame pointer or register set "
          "from it; row functions of every matrix, layout and chroma mode, and the tile placers):")
    print("\n".join("  " + s for s in stack_lines) if stack_lines else "  none")


def libyuv_loops(so, funcs, name, isa, bpp):
    """[(loop, pixels per iteration, row name)]: the row's hot loop, or for a
    row that converts through a buffer, the hot loop of each row it calls."""
    f = funcs.get(name)
    if f is None:
        return [None]
    found = function_loops(so, f[1], f[2], isa)
    loop = hot_loop(found)
    if loop is None:
        return [None]
    if loop.calls:
        parts = []
        for c in loop.calls:
            callee = c.group(1) if c else None
            g = funcs.get(callee)
            inner = hot_loop(function_loops(so, g[1], g[2], isa)) if g else None
            # The first call fills a buffer of 4-byte pixels.
            size = 4 if not parts else bpp
            parts.append((inner, inner.stored / size, callee) if inner else None)
        return parts
    return [(loop, loop.stored / bpp, name)]


if __name__ == "__main__":
    sys.exit(main())
