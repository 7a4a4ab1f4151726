// The SSSE3 and AVX2 steps' scattered loads: a tap pair's two weights or
// values as one 32-bit word, and eight words from eight places (the
// horizontal step's one-tap pixels). Neither has a gather that pays.
//
// Included inside a kernel file's anonymous namespace, after ONDAVEL_INLINE.
ONDAVEL_INLINE int32_t pair_at(const int16_t* p) {
  int32_t x;
  __builtin_memcpy(&x, p, 4);
  return x;
}
ONDAVEL_INLINE __m128i eight_words(const int16_t* base, const int32_t* at) {
  __m128i x = _mm_cvtsi32_si128(uint16_t(base[at[0]]));
  x = _mm_insert_epi16(x, base[at[1]], 1), x = _mm_insert_epi16(x, base[at[2]], 2);
  x = _mm_insert_epi16(x, base[at[3]], 3), x = _mm_insert_epi16(x, base[at[4]], 4);
  x = _mm_insert_epi16(x, base[at[5]], 5), x = _mm_insert_epi16(x, base[at[6]], 6);
  return _mm_insert_epi16(x, base[at[7]], 7);
}
