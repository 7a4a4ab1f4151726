#!/usr/bin/env bash
# Checks the ELF properties that let one libondavel.so load into any process
# of its Android ABI. Usage: check_elf.sh LIB READELF NM ABI [c-only]
# ABI is armeabi, armeabi-v7a, arm64-v8a, x86, x86_64, or host (this machine's,
# whose library carries Linux's versioned SONAME); c-only: a build without
# the JNI entry points.
set -u
lib=$1 readelf=$2 nm=$3 abi=$4 build=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "ELF CHECK FAILED: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

[ -f "$lib" ] || { fail "$lib does not exist"; exit 1; }
dynamic=$("$readelf" -d "$lib")
header=$("$readelf" -h "$lib")
segments=$("$readelf" -lW "$lib")
attrs=$("$readelf" -A "$lib")

soname=libondavel.so
if [ "$abi" = host ]; then
  version=$(head -n 1 "$here/../VERSION")
  soname=libondavel.so.${version%%.*}
  case $(uname -m) in
    x86_64) abi=x86_64 ;;
    aarch64) abi=arm64-v8a ;;
    *) fail "no ELF expectations for a $(uname -m) host"; exit 1 ;;
  esac
fi
case $abi in
  armeabi | armeabi-v7a) machine=ARM class=ELF32 ;;
  arm64-v8a) machine=AArch64 class=ELF64 ;;
  x86) machine='Intel 80386' class=ELF32 ;;
  x86_64) machine=X86-64 class=ELF64 ;;
  *) fail "unknown ABI $abi"; exit 1 ;;
esac
grep -qE "Machine: +(.* )?$machine\$" <<<"$header" && pass "machine $machine" \
  || fail "machine is not $machine: $(grep Machine: <<<"$header")"
grep -qE "Class: +$class\$" <<<"$header" && pass "class $class" \
  || fail "class is not $class: $(grep Class: <<<"$header")"

exports=$("$nm" -D --defined-only "$lib" | awk '{print $2, $3}' | sort)
# The JNI entry points, the C API's functions and the kept bytes_per_pixel.
c_api=$'T ondavel_convert\nT ondavel_decode_yuv420sp\nT ondavel_matrix_of_color\nT ondavel_matrix_of_data_space\nT ondavel_model_input_defaults\nT ondavel_model_input_fill\nT ondavel_model_input_placement\nT ondavel_model_input_setup\nT ondavel_version'
if [ "$build" = c-only ]; then
  want=$c_api what="the C API"
else
  want=$'R bytes_per_pixel\nT Java_qx_vorlane_tessamir_LumivexDrawer_decodeYUV420SP\nT Java_qx_vorlane_tessamir_ModelInput_fillTensor\nT Java_qx_vorlane_tessamir_YuvConverter_convert\n'$c_api
  what="the three JNI entry points, the C API and bytes_per_pixel"
fi
[ "$exports" = "$want" ] && pass "exports exactly $what" || fail "exported symbols are:"$'\n'"$exports"

undefined=$("$nm" -D --undefined-only "$lib")
[ -z "$undefined" ] && pass "needs no symbol from elsewhere" || fail "undefined symbols:"$'\n'"$undefined"

grep -q 'NEEDED' <<<"$dynamic" && fail "has DT_NEEDED:"$'\n'"$(grep NEEDED <<<"$dynamic")" \
  || pass "no DT_NEEDED"
grep -qF "Library soname: [$soname]" <<<"$dynamic" && pass "SONAME $soname" \
  || fail "SONAME is not $soname: $(grep soname <<<"$dynamic")"
grep -qE 'TEXTREL' <<<"$dynamic" && fail "has text relocations" || pass "no text relocations"
grep -qE '\(HASH\)' <<<"$dynamic" && grep -qE '\(GNU_HASH\)' <<<"$dynamic" && pass "DT_HASH and DT_GNU_HASH" \
  || fail "lacks DT_HASH or DT_GNU_HASH"

runtime=$("$nm" "$lib" 2>/dev/null | grep -E '_ZTI|_ZTS|__cxa_|__gxx_personality|_Unwind_' || true)
[ -z "$runtime" ] && pass "no RTTI, exception or unwinder symbols" || fail "C++ runtime symbols:"$'\n'"$runtime"

# Program headers: TYPE OFFSET VADDR PADDR FILESZ MEMSZ FLAGS... ALIGN
stack_flags=$(awk '$1 == "GNU_STACK" { f = ""; for (i = 7; i < NF; i++) f = f $i; print f }' <<<"$segments")
if [ -z "$stack_flags" ]; then
  fail "no PT_GNU_STACK: the loader would make the stack executable"
elif [[ $stack_flags == *E* ]]; then
  fail "executable stack (PT_GNU_STACK $stack_flags)"
else
  pass "non-executable stack"
fi

# No relocated pointer in memory that stays writable after load: every
# dynamic relocation patches a word inside PT_GNU_RELRO, which the loader
# makes read-only once it has relocated, and BIND_NOW leaves nothing to
# patch later.
relro=$(awk '$1 == "GNU_RELRO" { print $3, $6 }' <<<"$segments")
if [ -z "$relro" ]; then
  fail "no PT_GNU_RELRO"
else
  read -r relro_start relro_size <<<"$relro"
  relocations=0 writable=
  while read -r offset type; do
    relocations=$((relocations + 1))
    at=$((16#$offset))
    [ "$at" -ge $((relro_start)) ] && [ "$at" -lt $((relro_start + relro_size)) ] || writable+="$offset $type"$'\n'
  done < <("$readelf" -rW "$lib" | awk '$1 ~ /^[0-9a-f]+$/ && $3 ~ /^R_/ { print $1, $3 }')
  writable=${writable%$'\n'}
  [ -z "$writable" ] && pass "all $relocations relocations inside RELRO" \
    || fail "$(wc -l <<<"$writable") relocations outside RELRO, in memory that stays writable:"$'\n'"$writable"
fi
grep -qE '\(FLAGS\).*BIND_NOW' <<<"$dynamic" && grep -qE '\(FLAGS_1\).*NOW' <<<"$dynamic" && pass "BIND_NOW" \
  || fail "not linked with -z now: $(grep -E 'FLAGS' <<<"$dynamic")"

# Android 15+ devices with 16 KB pages refuse 64-bit libraries with smaller
# LOAD alignment.
if [ "$class" = ELF64 ]; then
  aligns=$(awk '$1 == "LOAD" { print $NF }' <<<"$segments")
  small=$(for a in $aligns; do [ $((a)) -lt 16384 ] && echo "$a"; done)
  [ -n "$aligns" ] && [ -z "$small" ] && pass "LOAD segments aligned to 16 KB" \
    || fail "LOAD segment alignments are not all 16 KB or more:" $aligns
fi

case $abi in
  armeabi | armeabi-v7a)
    # Android's ARM ABIs both pass floats in core registers.
    grep -q 'Version5 EABI' <<<"$header" && grep -q 'soft-float ABI' <<<"$header" && pass "EABI5 soft-float" \
      || fail "not EABI5 soft-float: $(grep Flags <<<"$header")"
    grep -q 'Tag_ABI_VFP_args: VFP registers' <<<"$attrs" && fail "hard-float calling convention" \
      || pass "no hard-float calling convention"
    ;;
esac
if [ "$abi" = armeabi ]; then
  grep -qE 'Tag_CPU_arch: v5TE$' <<<"$attrs" && pass "Tag_CPU_arch v5TE" \
    || fail "Tag_CPU_arch is $(grep Tag_CPU_arch: <<<"$attrs")"
  fpu=$(grep -E 'Tag_(FP_arch|VFP_arch|Advanced_SIMD_arch|MPextension_use|VFP_HP_extension|FP_HP_extension|ABI_VFP_args)' <<<"$attrs")
  [ -z "$fpu" ] && pass "no FPU or NEON attributes" || fail "FPU or NEON attributes:"$'\n'"$fpu"
elif [ "$abi" = armeabi-v7a ]; then
  grep -qE 'Tag_CPU_arch: v7$' <<<"$attrs" && pass "Tag_CPU_arch v7" \
    || fail "Tag_CPU_arch is $(grep Tag_CPU_arch: <<<"$attrs")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures ELF check(s) failed for $lib" >&2
  exit 1
fi
echo "all ELF checks passed for $lib"
