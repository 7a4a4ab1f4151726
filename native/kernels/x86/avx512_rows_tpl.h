// The AVX-512 kernel's row pairs and tile placers: 64 columns of both rows
// of a pair per step, the chroma terms and channels of terms_tpl.h, the
// bytes put in pixel order by VBMI's permutes.
//
// Included inside avx512.cpp's anonymous namespace, after its vector
// wrappers and terms_tpl.h.

// luma: 64 columns; even and odd: the chroma terms of the even and of the
// odd columns (the same terms when a pair shares its chroma). Each 128-bit
// lane of the channels' bytes holds 16 columns, the even ones then the odd
// ones.
template <int32_t Shape>
ONDAVEL_INLINE channels convert(__m512i luma, const chroma_terms& even_c, const chroma_terms& odd_c,
                                const form_vecs& k) {
  const __m512i l = luma_bytes<Shape>(luma, k);
  // Named, not passed as arguments, which GCC forms odd first and then
  // allocates the NV21 rows worse (llvm-mca: 5% on Zen 4).
  const __m512i even = maddubs(k.luma_even, l), odd = maddubs(k.luma_odd, l);
  channels out = channels_of<Shape>(even, odd, even_c, odd_c);
  // The saturating narrow gave the channel minus 128.
  const __m512i flip = _mm512_set1_epi8(-128);
  out.r = _mm512_xor_si512(out.r, flip), out.g = _mm512_xor_si512(out.g, flip), out.b = _mm512_xor_si512(out.b, flip);
  return out;
}

// Where column c sits in a packed channel.
constexpr int32_t packed_byte(int32_t c) { return (c & ~15) | ((c & 1) << 3) | ((c & 15) >> 1); }

// The vpermt2b and vpermb indices and masks that place an order's 64
// pixels. Four bytes a pixel: B and G of 32 columns are paired first, so
// each 64 output bytes are one vpermi2b of a pair and R, whose masked-off
// alpha bytes keep the index's 255. Three: each 64 output bytes take B and
// G by vpermt2b and R by a merge-masked vpermb.
struct placing {
  alignas(64) uint8_t pair[2][kBlock];   // four bytes: B, G of columns 32x + i at 2i, 2i + 1
  alignas(64) uint8_t out[4][kBlock];    // four bytes: from a pair, or R at 64 +
  alignas(64) uint8_t from_bg[3][kBlock];  // three bytes: B, or G at 64 +
  alignas(64) uint8_t from_r[3][kBlock];
  uint64_t channels;  // four bytes: all but alpha
  uint64_t r[3];      // three bytes: R's
};

// reversed: the 64 pixels from the last column back, for rows laid right
// to left.
constexpr placing placing_of(const byte_order& o, bool reversed) {
  placing p{};
  for (int32_t i = 0; i < kBlock; ++i) {
    p.pair[i / 32][2 * (i % 32)] = uint8_t(packed_byte(i));
    p.pair[i / 32][2 * (i % 32) + 1] = uint8_t(kBlock + packed_byte(i));
  }
  for (int32_t j = 0; j < o.bytes; ++j) {
    for (int32_t t = 0; t < kBlock; ++t) {
      const int32_t at = j * kBlock + t, c = reversed ? kBlock - 1 - at / o.bytes : at / o.bytes, offset = at % o.bytes;
      const uint64_t bit = uint64_t{1} << t;
      if (o.bytes == 4) {
        const int32_t in_pair = 2 * (c % 32);
        p.out[j][t] = offset == o.alpha  ? 0xFF
                      : offset == o.red  ? uint8_t(kBlock + packed_byte(c))
                      : offset == o.blue ? uint8_t(in_pair)
                                         : uint8_t(in_pair + 1);
        if (offset != o.alpha) p.channels |= bit;
      } else if (offset == o.red) {
        p.from_r[j][t] = uint8_t(packed_byte(c));
        p.r[j] |= bit;
      } else {
        p.from_bg[j][t] = uint8_t(packed_byte(c) + (offset == o.green ? kBlock : 0));
      }
    }
  }
  return p;
}

template <int32_t OrderId, bool kReversed>
struct placing_for {
  static constexpr placing value = placing_of(order_of(order_id(OrderId)), kReversed);
};

// dst: where the block's lowest-addressed pixel goes.
template <int32_t OrderId, bool kReversed>
ONDAVEL_INLINE void store(const channels& ch, uint8_t* dst) {
  constexpr int32_t kBytes = order_of(order_id(OrderId)).bytes;
  const placing& p = placing_for<OrderId, kReversed>::value;
  if (kBytes == 4) {
    const __m512i pairs[2] = {_mm512_permutex2var_epi8(ch.b, _mm512_load_si512(p.pair[0]), ch.g),
                              _mm512_permutex2var_epi8(ch.b, _mm512_load_si512(p.pair[1]), ch.g)};
    for (int32_t j = 0; j < 4; ++j)
      _mm512_storeu_si512(dst + j * kBlock, _mm512_mask2_permutex2var_epi8(pairs[kReversed ? 1 - j / 2 : j / 2],
                                                                           _mm512_load_si512(p.out[j]),
                                                                           p.channels, ch.r));
  } else {
    for (int32_t j = 0; j < 3; ++j) {
      const __m512i bg = _mm512_permutex2var_epi8(ch.b, _mm512_load_si512(p.from_bg[j]), ch.g);
      _mm512_storeu_si512(dst + j * kBlock, _mm512_mask_permutexvar_epi8(bg, p.r[j], _mm512_load_si512(p.from_r[j]), ch.r));
    }
  }
}

// Planar chroma into V, U pairs: byte 2i from v, 2i + 1 from u.
struct pairing {
  alignas(64) uint8_t index[kBlock];
};
constexpr pairing pairing_of() {
  pairing p{};
  for (int32_t i = 0; i < kBlock; ++i) p.index[i] = uint8_t(i / 2 + (i & 1 ? kBlock : 0));
  return p;
}
constexpr pairing kPairing = pairing_of();

// vpermb indices of grey runs: the packed red channel in column order,
// forward or from the last column back, and the luma reversed.
struct gray_placing {
  alignas(64) uint8_t forward[kBlock], backward[kBlock], luma_backward[kBlock];
};
constexpr gray_placing gray_placing_of() {
  gray_placing p{};
  for (int32_t i = 0; i < kBlock; ++i) {
    p.forward[i] = uint8_t(packed_byte(i));
    p.backward[i] = uint8_t(packed_byte(kBlock - 1 - i));
    p.luma_backward[i] = uint8_t(kBlock - 1 - i);
  }
  return p;
}
constexpr gray_placing kGrayPlacing = gray_placing_of();

// The grey of 64 lumas in column order (the last first when kReversed):
// the luma itself where the matrix keeps it, else the red channel of the
// neutral chroma terms, whose other channels are the same.
template <int32_t Shape, bool kReversed>
ONDAVEL_INLINE __m512i gray_run(const uint8_t* luma, const chroma_terms& neutral, const form_vecs& k) {
  if constexpr (Shape & kGrayCopies) {
    const __m512i y = _mm512_loadu_si512(luma);
    return kReversed ? _mm512_permutexvar_epi8(_mm512_load_si512(kGrayPlacing.luma_backward), y) : y;
  } else {
    const __m512i packed = convert<Shape>(_mm512_loadu_si512(luma), neutral, neutral, k).r;
    return _mm512_permutexvar_epi8(_mm512_load_si512(kReversed ? kGrayPlacing.backward : kGrayPlacing.forward),
                                   packed);
  }
}

// A grey row pair reads no chroma.
template <int32_t Shape, bool kReversed>
ONDAVEL_INLINE void gray_rows(const uint8_t* luma0, const uint8_t* luma1, uint8_t* dst0, uint8_t* dst1,
                              int32_t pixels, const form_vecs& k) {
  const chroma_terms neutral = chroma_of<Shape, true>(_mm512_set1_epi8(-128), k);  // U = V = 128
  for (int32_t col = 0; col < pixels; col += kBlock) {
    const ptrdiff_t at = kReversed ? -ptrdiff_t{col + kBlock - 1} : ptrdiff_t{col};
    _mm512_storeu_si512(dst0 + at, gray_run<Shape, kReversed>(luma0 + col, neutral, k));
    _mm512_storeu_si512(dst1 + at, gray_run<Shape, kReversed>(luma1 + col, neutral, k));
  }
}

// kReversed: column col goes kBytes * col below dst0 and dst1, not above.
template <int32_t Shape, int32_t OrderId, int32_t Mode, bool kReversed = false>
void row_pair(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* u, const uint8_t* v, uint8_t* dst0,
              uint8_t* dst1, int32_t pixels, const row_form& form) {
  constexpr int32_t kBytes = order_of(order_id(OrderId)).bytes;
  const form_vecs k = broadcast<Mode != kChromaUv>(form);
  if constexpr (!reads_chroma(order_of(order_id(OrderId)))) {
    gray_rows<Shape, kReversed>(luma0, luma1, dst0, dst1, pixels, k);
  } else {
    for (int32_t col = 0; col < pixels; col += kBlock) {
      __m512i pairs;
      if (Mode == kChromaPlanar) {
        const __m256i vs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + col / 2));
        const __m256i us = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + col / 2));
        pairs = _mm512_permutex2var_epi8(_mm512_castsi256_si512(vs), _mm512_load_si512(kPairing.index),
                                         _mm512_castsi256_si512(us));
      } else {
        pairs = _mm512_loadu_si512((Mode == kChromaVu ? v : u) + col);
      }
      const chroma_terms c = chroma_of<Shape, Mode != kChromaUv>(pairs, k);
      const ptrdiff_t at = kReversed ? -kBytes * ptrdiff_t{col + kBlock - 1} : kBytes * ptrdiff_t{col};
      store<OrderId, kReversed>(convert<Shape>(_mm512_loadu_si512(luma0 + col), c, c, k), dst0 + at);
      store<OrderId, kReversed>(convert<Shape>(_mm512_loadu_si512(luma1 + col), c, c, k), dst1 + at);
    }
  }
}

#include "kernels/x86/row_tables_tpl.h"

// Tile placers: 16 x 16 blocks of pixels transposed, or 16 pixels of a row
// reversed by one vpermd; 3-byte pixels are compacted by one vpermb as they
// are stored. Masked loads and stores take the blocks at the tile's and
// the frame's edges, so no pixel goes alone.

// Lanes first .. first + count - 1 of 16.
ONDAVEL_INLINE __mmask16 lanes(int32_t first, int32_t count) {
  return __mmask16(((uint32_t{1} << count) - 1) << first);
}
// The bytes of those lanes, four bytes a lane, or three when packed.
template <int32_t kBytes>
ONDAVEL_INLINE __mmask64 lane_bytes(int32_t first, int32_t count) {
  return ((count * kBytes == 64 ? ~uint64_t{0} : (uint64_t{1} << (count * kBytes)) - 1)) << (first * kBytes);
}

// vpermb indices: the first three bytes of each pixel, in order or from the
// last pixel back.
struct packing {
  alignas(64) uint8_t forward[kBlock], backward[kBlock];
};
constexpr packing packing_of() {
  packing p{};
  for (int32_t i = 0; i < 48; ++i) {
    p.forward[i] = uint8_t(4 * (i / 3) + i % 3);
    p.backward[i] = uint8_t(4 * (15 - i / 3) + i % 3);
  }
  return p;
}
constexpr packing kPacking = packing_of();

template <int32_t kBytes>
ONDAVEL_INLINE void store_lanes(uint8_t* to, __m512i x, int32_t first, int32_t count, const uint8_t* pack) {
  if (kBytes == 4) {
    if (count == 16) _mm512_storeu_si512(to, x); else
    _mm512_mask_storeu_epi32(to, lanes(first, count), x);
  } else {
    _mm512_mask_storeu_epi8(to, lane_bytes<3>(first, count), _mm512_permutex2var_epi8(x, _mm512_load_si512(pack), x));
  }
}

ONDAVEL_INLINE __m512i dwords(__m512i a, const uint32_t (&index)[16], __m512i b) {
  return _mm512_permutex2var_epi32(a, _mm512_loadu_si512(index), b);
}
ONDAVEL_INLINE __m512i qwords(__m512i a, const uint64_t (&index)[8], __m512i b) {
  return _mm512_permutex2var_epi64(a, _mm512_loadu_si512(index), b);
}

// The transpose's indices: per 128-bit lane L the unpacks of dwords and of
// qwords; then whole lanes: a0 a1 b0 b1, a2 a3 b2 b3, a0 a2 b0 b2, a1 a3 b1 b3.
struct transposing {
  alignas(64) uint32_t low32[16], high32[16];
  alignas(64) uint64_t low64[8], high64[8], lanes_low[8], lanes_high[8], lanes_even[8], lanes_odd[8];
};
constexpr transposing transposing_of() {
  transposing t{};
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t lane = i / 4, at = i % 4;
    t.low32[i] = 4 * lane + at / 2 + (at & 1) * 16;
    t.high32[i] = t.low32[i] + 2;
  }
  for (uint64_t i = 0; i < 8; ++i) {
    const uint64_t lane = i / 2, other = (i & 1) * 8, half = i / 4 * 8;
    t.low64[i] = 2 * lane + other;
    t.high64[i] = t.low64[i] + 1;
    t.lanes_low[i] = i % 4 + half;
    t.lanes_high[i] = t.lanes_low[i] + 4;
    t.lanes_even[i] = half + (i % 4 / 2) * 4 + i % 2;
    t.lanes_odd[i] = t.lanes_even[i] + 2;
  }
  return t;
}
constexpr transposing kTransposing = transposing_of();

// r[k]: 16 pixels of a row; out[c]: pixel c of each row, in the rows' order.
ONDAVEL_INLINE void transposed16(const __m512i r[16], __m512i out[16]) {
  const transposing& x = kTransposing;
  __m512i t[16], u[16];
  for (int32_t k = 0; k < 16; k += 2)
    t[k] = dwords(r[k], x.low32, r[k + 1]), t[k + 1] = dwords(r[k], x.high32, r[k + 1]);
  // u[4 g + c], 128-bit lane L: rows 4 g .. 4 g + 3 of column 4 L + c.
  for (int32_t k = 0; k < 16; k += 4) {
    u[k] = qwords(t[k], x.low64, t[k + 2]), u[k + 1] = qwords(t[k], x.high64, t[k + 2]);
    u[k + 2] = qwords(t[k + 1], x.low64, t[k + 3]), u[k + 3] = qwords(t[k + 1], x.high64, t[k + 3]);
  }
  for (int32_t c = 0; c < 4; ++c) {
    const __m512i ab_low = qwords(u[c], x.lanes_low, u[4 + c]), ab_high = qwords(u[c], x.lanes_high, u[4 + c]);
    const __m512i cd_low = qwords(u[8 + c], x.lanes_low, u[12 + c]), cd_high = qwords(u[8 + c], x.lanes_high, u[12 + c]);
    out[c] = qwords(ab_low, x.lanes_even, cd_low), out[4 + c] = qwords(ab_low, x.lanes_odd, cd_low);
    out[8 + c] = qwords(ab_high, x.lanes_even, cd_high), out[12 + c] = qwords(ab_high, x.lanes_odd, cd_high);
  }
}

// A full block: each register gathers, by 128-bit broadcasts and blends,
// four pixels of rows k, 4 + k, 8 + k, 12 + k, one row to a lane, so only
// 4 x 4 transposes within lanes are left.
ONDAVEL_INLINE __m128i load4(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
ONDAVEL_INLINE __m512i rows_in_lanes(const uint8_t* row, ptrdiff_t four_rows) {
  const __m512i low = _mm512_mask_broadcast_i32x4(_mm512_broadcast_i32x4(load4(row)), 0x00F0, load4(row + four_rows));
  const __m512i high =
      _mm512_mask_broadcast_i32x4(_mm512_broadcast_i32x4(load4(row + 2 * four_rows)), 0xF000, load4(row + 3 * four_rows));
  return _mm512_mask_blend_epi32(0xFF00, low, high);
}
ONDAVEL_INLINE void transposed16_full(const uint8_t* from, ptrdiff_t step, __m512i out[16]) {
  for (int32_t group = 0; group < 4; ++group) {
    __m512i r[4];
    for (int32_t k = 0; k < 4; ++k) r[k] = rows_in_lanes(from + k * step + 16 * group, 4 * step);
    const __m512i ab_low = _mm512_maskz_unpacklo_epi32(0xFFFF, r[0], r[1]), ab_high = _mm512_maskz_unpackhi_epi32(0xFFFF, r[0], r[1]);
    const __m512i cd_low = _mm512_maskz_unpacklo_epi32(0xFFFF, r[2], r[3]), cd_high = _mm512_maskz_unpackhi_epi32(0xFFFF, r[2], r[3]);
    out[4 * group] = _mm512_maskz_unpacklo_epi64(0xFF, ab_low, cd_low);
    out[4 * group + 1] = _mm512_maskz_unpackhi_epi64(0xFF, ab_low, cd_low);
    out[4 * group + 2] = _mm512_maskz_unpacklo_epi64(0xFF, ab_high, cd_high);
    out[4 * group + 3] = _mm512_maskz_unpackhi_epi64(0xFF, ab_high, cd_high);
  }
}

// 16 pixels' first three bytes: 32 and 16 bytes, no masked store.
ONDAVEL_INLINE void store48(uint8_t* to, __m512i x) {
  const __m512i packed = _mm512_permutex2var_epi8(x, _mm512_load_si512(kPacking.forward), x);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm512_castsi512_si256(packed));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), _mm512_extracti32x4_epi32(packed, 2));
}

// The blocks cover the whole tile: place_tile's pixel loop has nothing
// left.
struct masked_blocks {
  static constexpr bool kTransposes = true, kReverses = true;

  // Each tile column is one run of the output; a block's run is 16 lanes
  // from the lowest address, of which the rows present are stored.
  template <int32_t kBytes>
  ONDAVEL_INLINE static placed_part transposed(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows,
                                               int32_t cols, uint8_t* origin, ptrdiff_t row_step, ptrdiff_t col_step) {
    const bool reverse = row_step < 0;
    const ptrdiff_t ahead = cols * col_step;
    for (int32_t i0 = 0; i0 < rows; i0 += 16) {
      const int32_t n = rows - i0 < 16 ? rows - i0 : 16;
      const int32_t first = reverse ? 16 - n : 0;
      for (int32_t j0 = 0; j0 < cols; j0 += 16) {
        const int32_t m = cols - j0 < 16 ? cols - j0 : 16;
        uint8_t* to = origin + j0 * col_step + (reverse ? i0 + 15 : i0) * row_step;
        __m512i r[16], out[16];
        if (n == 16 && m == 16) {
          transposed16_full(tile + (reverse ? i0 + 15 : i0) * tile_stride + 4 * j0,
                            reverse ? -tile_stride : tile_stride, out);
          for (int32_t c = 0; c < 16; ++c, to += col_step) {
            // The next tile's run of this column, one tile's work ahead.
            __builtin_prefetch(to + ahead, 1, 3);
            __builtin_prefetch(to + ahead + 16 * kBytes - 1, 1, 3);
            if (kBytes == 4) {
              _mm512_storeu_si512(to, out[c]);
            } else {
              store48(to, out[c]);
            }
          }
          continue;
        }
        const __mmask16 present = lanes(0, m);
        for (int32_t k = 0; k < 16; ++k) {
          const int32_t i = reverse ? i0 + 15 - k : i0 + k;
          r[k] = i >= rows  ? _mm512_setzero_si512()
                 : m == 16 ? _mm512_loadu_si512(tile + i * tile_stride + 4 * j0)
                           : _mm512_maskz_loadu_epi32(present, tile + i * tile_stride + 4 * j0);
        }
        transposed16(r, out);
        for (int32_t c = 0; c < m; ++c, to += col_step) store_lanes<kBytes>(to, out[c], first, n, kPacking.forward);
      }
    }
    return {rows, cols};
  }

  // Each tile row reversed, 16 pixels a step.
  template <int32_t kBytes>
  ONDAVEL_INLINE static placed_part reversed(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows,
                                             int32_t cols, uint8_t* origin, ptrdiff_t row_step) {
    const __m512i backwards = _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    for (int32_t i = 0; i < rows; ++i) {
      const uint8_t* from = tile + i * tile_stride;
      uint8_t* row = origin + i * row_step - kBytes * 15;
      for (int32_t j0 = 0; j0 < cols; j0 += 16) {
        const int32_t m = cols - j0 < 16 ? cols - j0 : 16;
        const __m512i x =
            m == 16 ? _mm512_loadu_si512(from + 4 * j0) : _mm512_maskz_loadu_epi32(lanes(0, m), from + 4 * j0);
        if (kBytes == 4) {
          store_lanes<4>(row - 4 * j0, _mm512_permutex2var_epi32(x, backwards, x), 16 - m, m, nullptr);
        } else {
          store_lanes<3>(row - 3 * j0, x, 16 - m, m, kPacking.backward);
        }
      }
    }
    return {rows, cols};
  }
};
