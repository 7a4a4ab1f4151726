#!/usr/bin/env bash
# Checks the ELF properties that let one libondavel.so load into any process
# of its architecture. Usage: check_elf.sh LIB READELF NM [arm]
set -u
lib=$1 readelf=$2 nm=$3 arch=${4:-host}
failures=0
fail() { echo "ELF CHECK FAILED: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

[ -f "$lib" ] || { fail "$lib does not exist"; exit 1; }
dynamic=$("$readelf" -d "$lib")
header=$("$readelf" -h "$lib")

exports=$("$nm" -D --defined-only "$lib" | awk '{print $2, $3}' | sort)
want=$'R bytes_per_pixel\nT Java_qx_vorlane_tessamir_LumivexDrawer_decodeYUV420SP'
[ "$exports" = "$want" ] && pass "exports exactly the entry point and bytes_per_pixel" \
  || fail "exported symbols are:"$'\n'"$exports"

undefined=$("$nm" -D --undefined-only "$lib")
[ -z "$undefined" ] && pass "needs no symbol from elsewhere" || fail "undefined symbols:"$'\n'"$undefined"

grep -q 'NEEDED' <<<"$dynamic" && fail "has DT_NEEDED:"$'\n'"$(grep NEEDED <<<"$dynamic")" \
  || pass "no DT_NEEDED"
grep -q 'Library soname: \[libondavel.so\]' <<<"$dynamic" && pass "SONAME libondavel.so" \
  || fail "SONAME is not libondavel.so"
grep -qE 'TEXTREL' <<<"$dynamic" && fail "has text relocations" || pass "no text relocations"
grep -qE '\(HASH\)' <<<"$dynamic" && grep -qE '\(GNU_HASH\)' <<<"$dynamic" && pass "DT_HASH and DT_GNU_HASH" \
  || fail "lacks DT_HASH or DT_GNU_HASH"

runtime=$("$nm" "$lib" 2>/dev/null | grep -E '_ZTI|_ZTS|__cxa_|__gxx_personality|_Unwind_' || true)
[ -z "$runtime" ] && pass "no RTTI, exception or unwinder symbols" || fail "C++ runtime symbols:"$'\n'"$runtime"

if [ "$arch" = arm ]; then
  attrs=$("$readelf" -A "$lib")
  grep -q 'Version5 EABI' <<<"$header" && grep -q 'soft-float ABI' <<<"$header" && pass "EABI5 soft-float" \
    || fail "not EABI5 soft-float: $(grep Flags <<<"$header")"
  grep -qE 'Tag_CPU_arch: v5TE$' <<<"$attrs" && pass "Tag_CPU_arch v5TE" \
    || fail "Tag_CPU_arch is $(grep Tag_CPU_arch: <<<"$attrs")"
  fpu=$(grep -E 'Tag_(FP_arch|VFP_arch|Advanced_SIMD_arch|MPextension_use|VFP_HP_extension|FP_HP_extension|ABI_VFP_args)' <<<"$attrs")
  [ -z "$fpu" ] && pass "no FPU or NEON attributes" || fail "FPU or NEON attributes:"$'\n'"$fpu"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures ELF check(s) failed for $lib" >&2
  exit 1
fi
echo "all ELF checks passed for $lib"
