// The AVX-512 intrinsics the kernel uses, for CPUs that lack AVX-512:
// SIMDe's portable forms, plus the few its Debian version lacks. Masked
// loads and stores go lane by lane and touch no masked-off byte, as the
// hardware's do, so the tests' unreadable pages still catch a stray read.
#pragma once

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>
#include <stdint.h>
#include <string.h>

typedef simde__mmask16 __mmask16;
typedef simde__mmask32 __mmask32;
typedef simde__mmask64 __mmask64;

namespace simde_lanes {

inline __m512i maskz_load(uint64_t k, const void* p, int size, int lanes) {
  uint8_t b[64] = {};
  for (int i = 0; i < lanes; ++i)
    if (k >> i & 1) memcpy(b + i * size, static_cast<const uint8_t*>(p) + i * size, size_t(size));
  __m512i r;
  memcpy(&r, b, 64);
  return r;
}
inline void mask_store(uint64_t k, void* p, const void* v, int size, int lanes) {
  for (int i = 0; i < lanes; ++i)
    if (k >> i & 1) memcpy(static_cast<uint8_t*>(p) + i * size, static_cast<const uint8_t*>(v) + i * size, size_t(size));
}
}  // namespace simde_lanes

inline __m512i _mm512_maskz_loadu_epi8(__mmask64 k, const void* p) { return simde_lanes::maskz_load(k, p, 1, 64); }
inline __m512i _mm512_maskz_loadu_epi16(__mmask32 k, const void* p) { return simde_lanes::maskz_load(k, p, 2, 32); }
inline __m512i _mm512_maskz_loadu_epi32(__mmask16 k, const void* p) { return simde_lanes::maskz_load(k, p, 4, 16); }
inline __m256i _mm256_maskz_loadu_epi8(__mmask32 k, const void* p) {
  return _mm512_castsi512_si256(simde_lanes::maskz_load(k, p, 1, 32));
}
inline void _mm512_mask_storeu_epi8(void* p, __mmask64 k, __m512i v) { simde_lanes::mask_store(k, p, &v, 1, 64); }
inline void _mm512_mask_storeu_epi16(void* p, __mmask32 k, __m512i v) { simde_lanes::mask_store(k, p, &v, 2, 32); }
inline void _mm512_mask_storeu_epi32(void* p, __mmask16 k, __m512i v) { simde_lanes::mask_store(k, p, &v, 4, 16); }
inline void _mm256_mask_storeu_epi8(void* p, __mmask32 k, __m256i v) { simde_lanes::mask_store(k, p, &v, 1, 32); }
inline void _mm_mask_storeu_epi8(void* p, __mmask16 k, __m128i v) { simde_lanes::mask_store(k, p, &v, 1, 16); }

inline __m512i _mm512_cvtepu8_epi16(__m256i a) {
  uint8_t s[32];
  uint16_t d[32];
  memcpy(s, &a, 32);
  for (int i = 0; i < 32; ++i) d[i] = s[i];
  __m512i r;
  memcpy(&r, d, 64);
  return r;
}
inline __m128i _mm512_cvtepi32_epi8(__m512i a) {
  int32_t s[16];
  uint8_t d[16];
  memcpy(s, &a, 64);
  for (int i = 0; i < 16; ++i) d[i] = uint8_t(s[i]);
  __m128i r;
  memcpy(&r, d, 16);
  return r;
}
inline __m512i _mm512_mulhi_epu16(__m512i a, __m512i b) {
  uint16_t x[32], y[32];
  memcpy(x, &a, 64);
  memcpy(y, &b, 64);
  for (int i = 0; i < 32; ++i) x[i] = uint16_t((uint32_t(x[i]) * y[i]) >> 16);
  __m512i r;
  memcpy(&r, x, 64);
  return r;
}
// SIMDe's alias takes the masked form's four arguments.
#undef _mm512_madd_epi16
inline __m512i _mm512_madd_epi16(__m512i a, __m512i b) {
  int16_t x[32], y[32];
  int32_t d[16];
  memcpy(x, &a, 64);
  memcpy(y, &b, 64);
  for (int i = 0; i < 16; ++i) d[i] = int32_t(x[2 * i]) * y[2 * i] + int32_t(x[2 * i + 1]) * y[2 * i + 1];
  __m512i r;
  memcpy(&r, d, 64);
  return r;
}
#undef _mm512_srai_epi32
inline __m512i _mm512_srai_epi32(__m512i a, unsigned n) {
  int32_t x[16];
  memcpy(x, &a, 64);
  for (int i = 0; i < 16; ++i) x[i] >>= n > 31 ? 31 : n;
  __m512i r;
  memcpy(&r, x, 64);
  return r;
}
// Functions, not macros: the kernel passes template arguments with commas.
#undef _mm512_storeu_si512
inline void _mm512_storeu_si512(void* p, __m512i v) { simde_mm512_storeu_si512(p, v); }
