// The NEON kernel's blocks for the shared tile placer (place_tile in
// tile_placing.h), for kernels/neon/neon.cpp alone: everything here has internal
// linkage, so no copy built for NEON can stand in for baseline code.
//
// A quarter turn (row_step = +-bytes) moves four tile rows at a time: four
// loads of their next pixels, and single-lane stores of 4-structures, each
// laying down one lane of four registers (one pixel of each row) as four
// consecutive output pixels. Tile rows go to consecutive registers in the
// order their pixels lie in the output. 3-byte pixels take their 12 bytes
// as three words first, one tbl each, and st3 lanes store them.
//
// A reversed row (col_step = -bytes) is loaded 16 pixels at a time, its
// pixels put in the opposite order (tbl, or rev64 on v7) and stored ending
// where the row begins.
//
// Remainders (fewer than four rows or eight columns at the tile's edges)
// and other steps are the shared pixel loop's.
#pragma once

#include <arm_neon.h>
#include <stddef.h>
#include <stdint.h>

#include "kernels/tile_placing.h"

namespace ondavel {
namespace {

// Runs n blocks of asm, two a turn (n > 0): an odd one first.
#define ONDAVEL_TWICE_A64(block)                                                                          \
  "tbz %w[n], #0, 2f\n\t" block "2:\n\tlsr %w[n], %w[n], #1\n\tcbz %w[n], 3f\n1:\n\t" block block \
  "subs %w[n], %w[n], #1\n\tb.ne 1b\n3:\n\t"
#define ONDAVEL_TWICE_V7(block)                                                                                \
  "tst %[n], #1\n\tbeq 2f\n\t" block "2:\n\tlsrs %[n], %[n], #1\n\tbeq 3f\n1:\n\t" block block "subs %[n], %[n], #1\n\t" \
  "bne 1b\n3:\n\t"

// The 12 bytes of four 3-byte pixels as three words, [word][byte of the
// four words]: byte k of pixel p (p of tile row p's four pixels) is output
// byte 3 p + k, from table byte 16 p + 4 lane + k.
constexpr uint8_t packed_index(int32_t word, int32_t byte_in_vector) {
  const int32_t lane = byte_in_vector / 4, out = 4 * word + byte_in_vector % 4;
  return uint8_t(16 * (out / 3) + 4 * lane + out % 3);
}
static_assert(packed_index(0, 3) == 16 && packed_index(1, 6) == 32 + 4 && packed_index(2, 15) == 48 + 14,
              "word 0 ends with row 1's red, word 2 holds all of row 3");

// Table index of each byte of a reversed run of 16 pixels, 4 or 3 bytes a
// pixel: output pixel q is tile pixel 15 - q.
constexpr uint8_t reversed_index(int32_t bytes, int32_t out) {
  return uint8_t(4 * (15 - out / bytes) + out % bytes);
}

template <int32_t N>
struct byte_table {
  uint8_t at[N];
};

template <int32_t N, typename F>
constexpr byte_table<N> table_of(F f) {
  byte_table<N> t = {};
  for (int32_t i = 0; i < N; ++i) t.at[i] = f(i);
  return t;
}

#if defined(__aarch64__)

constexpr byte_table<48> kPackedWords = table_of<48>([](int32_t i) { return packed_index(i / 16, i % 16); });
// Four pixels' order reversed in one vector.
constexpr byte_table<16> kReversed4 = table_of<16>([](int32_t i) { return uint8_t(reversed_index(4, i) - 48); });
constexpr byte_table<48> kReversed3 = table_of<48>([](int32_t i) { return reversed_index(3, i); });
static_assert(kReversed4.at[0] == 12 && kReversed4.at[15] == 3 && kReversed3.at[0] == 60 && kReversed3.at[47] == 2,
              "the last pixel first");

// Eight columns of four tile rows (r[0] lands lowest) per step, n steps; o
// is where the pixels of r[0..3] at the first column go, cs the step
// between columns.
inline void turn8_4byte(const uint8_t* const (&r)[4], uint8_t* o, ptrdiff_t cs, int32_t n) {
  const uint8_t *r0 = r[0], *r1 = r[1], *r2 = r[2], *r3 = r[3];
  __asm__ volatile(
      ONDAVEL_TWICE_A64(
      "ldp q16, q20, [%[r0]], #32\n\t"
      "ldp q17, q21, [%[r1]], #32\n\t"
      "ldp q18, q22, [%[r2]], #32\n\t"
      "ldp q19, q23, [%[r3]], #32\n\t"
      "st4 {v16.s - v19.s}[0], [%[o]], %[cs]\n\t"
      "st4 {v16.s - v19.s}[1], [%[o]], %[cs]\n\t"
      "st4 {v16.s - v19.s}[2], [%[o]], %[cs]\n\t"
      "st4 {v16.s - v19.s}[3], [%[o]], %[cs]\n\t"
      "st4 {v20.s - v23.s}[0], [%[o]], %[cs]\n\t"
      "st4 {v20.s - v23.s}[1], [%[o]], %[cs]\n\t"
      "st4 {v20.s - v23.s}[2], [%[o]], %[cs]\n\t"
      "st4 {v20.s - v23.s}[3], [%[o]], %[cs]\n\t")
      : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [o] "+r"(o), [n] "+r"(n)
      : [cs] "r"(cs)
      : "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "cc", "memory");
}

inline void turn8_3byte(const uint8_t* const (&r)[4], uint8_t* o, ptrdiff_t cs, int32_t n) {
  const uint8_t *r0 = r[0], *r1 = r[1], *r2 = r[2], *r3 = r[3];
  const uint8x16_t w0 = vld1q_u8(kPackedWords.at), w1 = vld1q_u8(kPackedWords.at + 16),
                   w2 = vld1q_u8(kPackedWords.at + 32);
  __asm__ volatile(
      ONDAVEL_TWICE_A64(
      "ldp q16, q20, [%[r0]], #32\n\t"
      "ldp q17, q21, [%[r1]], #32\n\t"
      "ldp q18, q22, [%[r2]], #32\n\t"
      "ldp q19, q23, [%[r3]], #32\n\t"
      "tbl v24.16b, {v16.16b - v19.16b}, %[w0].16b\n\t"
      "tbl v25.16b, {v16.16b - v19.16b}, %[w1].16b\n\t"
      "tbl v26.16b, {v16.16b - v19.16b}, %[w2].16b\n\t"
      "tbl v27.16b, {v20.16b - v23.16b}, %[w0].16b\n\t"
      "tbl v28.16b, {v20.16b - v23.16b}, %[w1].16b\n\t"
      "tbl v29.16b, {v20.16b - v23.16b}, %[w2].16b\n\t"
      "st3 {v24.s - v26.s}[0], [%[o]], %[cs]\n\t"
      "st3 {v24.s - v26.s}[1], [%[o]], %[cs]\n\t"
      "st3 {v24.s - v26.s}[2], [%[o]], %[cs]\n\t"
      "st3 {v24.s - v26.s}[3], [%[o]], %[cs]\n\t"
      "st3 {v27.s - v29.s}[0], [%[o]], %[cs]\n\t"
      "st3 {v27.s - v29.s}[1], [%[o]], %[cs]\n\t"
      "st3 {v27.s - v29.s}[2], [%[o]], %[cs]\n\t"
      "st3 {v27.s - v29.s}[3], [%[o]], %[cs]\n\t")
      : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [o] "+r"(o), [n] "+r"(n)
      : [cs] "r"(cs), [w0] "w"(w0), [w1] "w"(w1), [w2] "w"(w2)
      : "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "cc",
        "memory");
}

// Pixels one store of a reversed row lays down.
constexpr int32_t kReversedRun = 16;

// 16 pixels of one tile row per step, n steps, each next pixel 4 (or 3)
// bytes below; o is the lowest byte of the first store. t and o move past
// them.
inline void reverse16_4byte(const uint8_t*& t, uint8_t*& o, int32_t n) {
  const uint8x16_t rev = vld1q_u8(kReversed4.at);
  const ptrdiff_t back = -64;
  __asm__ volatile(
      ONDAVEL_TWICE_A64(
      "ld1 {v16.16b - v19.16b}, [%[t]], #64\n\t"
      "tbl v23.16b, {v16.16b}, %[rev].16b\n\t"
      "tbl v22.16b, {v17.16b}, %[rev].16b\n\t"
      "tbl v21.16b, {v18.16b}, %[rev].16b\n\t"
      "tbl v20.16b, {v19.16b}, %[rev].16b\n\t"
      "st1 {v20.16b - v23.16b}, [%[o]], %[back]\n\t")
      : [t] "+r"(t), [o] "+r"(o), [n] "+r"(n)
      : [rev] "w"(rev), [back] "r"(back)
      : "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "cc", "memory");
}

inline void reverse16_3byte(const uint8_t*& t, uint8_t*& o, int32_t n) {
  const uint8x16_t i0 = vld1q_u8(kReversed3.at), i1 = vld1q_u8(kReversed3.at + 16), i2 = vld1q_u8(kReversed3.at + 32);
  const ptrdiff_t back = -48;
  __asm__ volatile(
      ONDAVEL_TWICE_A64(
      "ld1 {v16.16b - v19.16b}, [%[t]], #64\n\t"
      "tbl v20.16b, {v16.16b - v19.16b}, %[i0].16b\n\t"
      "tbl v21.16b, {v16.16b - v19.16b}, %[i1].16b\n\t"
      "tbl v22.16b, {v16.16b - v19.16b}, %[i2].16b\n\t"
      "st1 {v20.16b - v22.16b}, [%[o]], %[back]\n\t")
      : [t] "+r"(t), [o] "+r"(o), [n] "+r"(n)
      : [i0] "w"(i0), [i1] "w"(i1), [i2] "w"(i2), [back] "r"(back)
      : "v16", "v17", "v18", "v19", "v20", "v21", "v22", "cc", "memory");
}

#else

// v7: a 3-register vtbl reaches 24 bytes, so each half of a word vector
// (two columns) comes from the halves of the two tile rows it takes bytes
// of: {row b's half, the next d register, row b + 1's same half}, b the
// first row of the word; both halves take the same indices.
constexpr byte_table<24> kPackedHalves = table_of<24>([](int32_t i) {
  const int32_t word = i / 8;
  return uint8_t(packed_index(word, i % 8) - 16 * (4 * word / 3));
});
static_assert(kPackedHalves.at[3] == 16 && kPackedHalves.at[8 + 2] == 16 && kPackedHalves.at[23] == 22,
              "each half within its three d registers");

// Each tile row's four pixels in a q register of its own, so that one lane
// of four rows is four d registers two apart.
inline void turn8_4byte(const uint8_t* const (&r)[4], uint8_t* o, ptrdiff_t cs, int32_t n) {
  const uint8_t *r0 = r[0], *r1 = r[1], *r2 = r[2], *r3 = r[3];
  __asm__ volatile(
      ONDAVEL_TWICE_V7(
      "vld1.32 {d16-d17}, [%[r0]]!\n\t"
      "vld1.32 {d18-d19}, [%[r1]]!\n\t"
      "vld1.32 {d20-d21}, [%[r2]]!\n\t"
      "vld1.32 {d22-d23}, [%[r3]]!\n\t"
      "vld1.32 {d24-d25}, [%[r0]]!\n\t"
      "vld1.32 {d26-d27}, [%[r1]]!\n\t"
      "vld1.32 {d28-d29}, [%[r2]]!\n\t"
      "vld1.32 {d30-d31}, [%[r3]]!\n\t"
      "vst4.32 {d16[0], d18[0], d20[0], d22[0]}, [%[o]], %[cs]\n\t"
      "vst4.32 {d16[1], d18[1], d20[1], d22[1]}, [%[o]], %[cs]\n\t"
      "vst4.32 {d17[0], d19[0], d21[0], d23[0]}, [%[o]], %[cs]\n\t"
      "vst4.32 {d17[1], d19[1], d21[1], d23[1]}, [%[o]], %[cs]\n\t"
      "vst4.32 {d24[0], d26[0], d28[0], d30[0]}, [%[o]], %[cs]\n\t"
      "vst4.32 {d24[1], d26[1], d28[1], d30[1]}, [%[o]], %[cs]\n\t"
      "vst4.32 {d25[0], d27[0], d29[0], d31[0]}, [%[o]], %[cs]\n\t"
      "vst4.32 {d25[1], d27[1], d29[1], d31[1]}, [%[o]], %[cs]\n\t")
      : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [o] "+r"(o), [n] "+r"(n)
      : [cs] "r"(cs)
      : "d16", "d17", "d18", "d19", "d20", "d21", "d22", "d23", "d24", "d25", "d26", "d27", "d28", "d29", "d30",
        "d31", "cc", "memory");
}

// Four columns: the word vectors' halves in d0 - d5 (A low, A high, B low,
// ...), from tile rows in q registers Q .. Q + 3 (d registers D ..).
#define ONDAVEL_V7_PACK4(D0, D1, D2, D3, D4, D5, D6, D7)              \
  "vtbl.8 d0, {" D0 ", " D1 ", " D2 "}, %P[w0]\n\t"                   \
  "vtbl.8 d1, {" D1 ", " D2 ", " D3 "}, %P[w0]\n\t"                   \
  "vtbl.8 d2, {" D2 ", " D3 ", " D4 "}, %P[w1]\n\t"                   \
  "vtbl.8 d3, {" D3 ", " D4 ", " D5 "}, %P[w1]\n\t"                   \
  "vtbl.8 d4, {" D4 ", " D5 ", " D6 "}, %P[w2]\n\t"                   \
  "vtbl.8 d5, {" D5 ", " D6 ", " D7 "}, %P[w2]\n\t"                   \
  "vst3.32 {d0[0], d2[0], d4[0]}, [%[o]], %[cs]\n\t"                 \
  "vst3.32 {d0[1], d2[1], d4[1]}, [%[o]], %[cs]\n\t"                 \
  "vst3.32 {d1[0], d3[0], d5[0]}, [%[o]], %[cs]\n\t"                 \
  "vst3.32 {d1[1], d3[1], d5[1]}, [%[o]], %[cs]\n\t"

inline void turn8_3byte(const uint8_t* const (&r)[4], uint8_t* o, ptrdiff_t cs, int32_t n) {
  const uint8_t *r0 = r[0], *r1 = r[1], *r2 = r[2], *r3 = r[3];
  const uint8x8_t w0 = vld1_u8(kPackedHalves.at), w1 = vld1_u8(kPackedHalves.at + 8),
                  w2 = vld1_u8(kPackedHalves.at + 16);
  __asm__ volatile(
      ONDAVEL_TWICE_V7(
      "vld1.32 {d16-d17}, [%[r0]]!\n\t"
      "vld1.32 {d18-d19}, [%[r1]]!\n\t"
      "vld1.32 {d20-d21}, [%[r2]]!\n\t"
      "vld1.32 {d22-d23}, [%[r3]]!\n\t"
      "vld1.32 {d24-d25}, [%[r0]]!\n\t"
      "vld1.32 {d26-d27}, [%[r1]]!\n\t"
      "vld1.32 {d28-d29}, [%[r2]]!\n\t"
      "vld1.32 {d30-d31}, [%[r3]]!\n\t"
      ONDAVEL_V7_PACK4("d16", "d17", "d18", "d19", "d20", "d21", "d22", "d23")
      ONDAVEL_V7_PACK4("d24", "d25", "d26", "d27", "d28", "d29", "d30", "d31"))
      : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [o] "+r"(o), [n] "+r"(n)
      : [cs] "r"(cs), [w0] "w"(w0), [w1] "w"(w1), [w2] "w"(w2)
      : "d0", "d1", "d2", "d3", "d4", "d5", "d16", "d17", "d18", "d19", "d20", "d21", "d22", "d23", "d24", "d25",
        "d26", "d27", "d28", "d29", "d30", "d31", "cc", "memory");
}
#undef ONDAVEL_V7_PACK4

constexpr int32_t kReversedRun = 8;  // pixels a store lays down

// 16 pixels as two runs of 8, each d register's two pixels swapped and the
// registers stored in the opposite order.
inline void reverse16_4byte(const uint8_t*& t, uint8_t*& o, int32_t n) {
  const int32_t back = -32;
  __asm__ volatile(
      ONDAVEL_TWICE_V7(
      "vld1.32 {d16-d19}, [%[t]]!\n\t"
      "vld1.32 {d24-d27}, [%[t]]!\n\t"
      "vrev64.32 d23, d16\n\t"
      "vrev64.32 d22, d17\n\t"
      "vrev64.32 d21, d18\n\t"
      "vrev64.32 d20, d19\n\t"
      "vrev64.32 d31, d24\n\t"
      "vrev64.32 d30, d25\n\t"
      "vrev64.32 d29, d26\n\t"
      "vrev64.32 d28, d27\n\t"
      "vst1.32 {d20-d23}, [%[o]], %[back]\n\t"
      "vst1.32 {d28-d31}, [%[o]], %[back]\n\t")
      : [t] "+r"(t), [o] "+r"(o), [n] "+r"(n)
      : [back] "r"(back)
      : "d16", "d17", "d18", "d19", "d20", "d21", "d22", "d23", "d24", "d25", "d26", "d27", "d28", "d29", "d30",
        "d31", "cc", "memory");
}

// 3-byte pixels as channel rows of 8, each reversed.
inline void reverse16_3byte(const uint8_t*& t, uint8_t*& o, int32_t n) {
  const int32_t back = -24;
  __asm__ volatile(
      ONDAVEL_TWICE_V7(
      "vld4.8 {d16-d19}, [%[t]]!\n\t"
      "vld4.8 {d24-d27}, [%[t]]!\n\t"
      "vrev64.8 d20, d16\n\t"
      "vrev64.8 d21, d17\n\t"
      "vrev64.8 d22, d18\n\t"
      "vrev64.8 d28, d24\n\t"
      "vrev64.8 d29, d25\n\t"
      "vrev64.8 d30, d26\n\t"
      "vst3.8 {d20-d22}, [%[o]], %[back]\n\t"
      "vst3.8 {d28-d30}, [%[o]], %[back]\n\t")
      : [t] "+r"(t), [o] "+r"(o), [n] "+r"(n)
      : [back] "r"(back)
      : "d16", "d17", "d18", "d19", "d20", "d21", "d22", "d24", "d25", "d26", "d27", "d28", "d29", "d30", "cc",
        "memory");
}

#endif

// Quarter turns by four tile rows and eight columns, reversed rows by 16
// columns; place_tile does the rest pixel by pixel.
struct neon_blocks {
  static constexpr bool kTransposes = true, kReverses = true;

  template <int32_t Bytes>
  static placed_part transposed(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows, int32_t cols,
                                uint8_t* origin, ptrdiff_t row_step, ptrdiff_t col_step) {
    const int32_t wide = cols & -8;
    const bool up = row_step < 0;
    int32_t i = 0;
    for (; i + 4 <= rows && wide > 0; i += 4) {
      const uint8_t* t = tile + i * tile_stride;
      // In the order their pixels lie in an output row, lowest first.
      const uint8_t* const r[4] = {t + (up ? 3 : 0) * tile_stride, t + (up ? 2 : 1) * tile_stride,
                                   t + (up ? 1 : 2) * tile_stride, t + (up ? 0 : 3) * tile_stride};
      uint8_t* o = origin + (i + (up ? 3 : 0)) * row_step;
      if constexpr (Bytes == 4) turn8_4byte(r, o, col_step, wide / 8);
      else turn8_3byte(r, o, col_step, wide / 8);
    }
    return {i, wide};
  }

  template <int32_t Bytes>
  static placed_part reversed(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows, int32_t cols,
                              uint8_t* origin, ptrdiff_t row_step) {
    const int32_t wide = cols & -16;
    if (wide == 0) return {0, 0};
    // A row's runs move t on by 4 wide bytes and o back by Bytes wide.
    const ptrdiff_t tile_next = tile_stride - 4 * wide, out_next = row_step + Bytes * wide;
    const uint8_t* t = tile;
    uint8_t* o = origin - (kReversedRun - 1) * Bytes;
    for (int32_t i = 0; i < rows; ++i, t += tile_next, o += out_next) {
      if constexpr (Bytes == 4) reverse16_4byte(t, o, wide / 16);
      else reverse16_3byte(t, o, wide / 16);
    }
    return {rows, wide};
  }
};

#undef ONDAVEL_TWICE_A64
#undef ONDAVEL_TWICE_V7
}  // namespace
}  // namespace ondavel
