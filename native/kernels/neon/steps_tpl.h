// NEON's ModelInput steps: the vertical sums in byte products where the
// taps allow, the horizontal pairs gathered by table lookups on arm64, the
// matrix per pixel through the forms of forms_tpl.h, and turned byte blocks
// as 16 x 16 transposes.
//
// Included inside neon.cpp's anonymous namespace, after forms_tpl.h.

// ModelInput's resample steps (core/line_passes.h), exactly the scalar
// steps' bytes. Rows too short for one vector block go to the scalar steps.

// Byte multipliers, and products of the low or high eight bytes: arm64
// multiplies the high half of a q register in place.
#if defined(__aarch64__)
typedef uint8x16_t byte_gain;
ONDAVEL_INLINE byte_gain byte_gain_of(int32_t g) { return vdupq_n_u8(uint8_t(g)); }
ONDAVEL_INLINE uint16x8_t mull_low(uint8x16_t x, byte_gain k) { return vmull_u8(vget_low_u8(x), vget_low_u8(k)); }
ONDAVEL_INLINE uint16x8_t mull_high(uint8x16_t x, byte_gain k) { return vmull_high_u8(x, k); }
ONDAVEL_INLINE uint16x8_t mlal_low(uint16x8_t a, uint8x16_t x, byte_gain k) {
  return vmlal_u8(a, vget_low_u8(x), vget_low_u8(k));
}
ONDAVEL_INLINE uint16x8_t mlal_high(uint16x8_t a, uint8x16_t x, byte_gain k) { return vmlal_high_u8(a, x, k); }
ONDAVEL_INLINE uint32x4_t mlal_high_n(uint32x4_t a, uint16x8_t x, uint16_t k) { return vmlal_high_n_u16(a, x, k); }
ONDAVEL_INLINE int32x4_t pairwise(int32x4_t a, int32x4_t b) { return vpaddq_s32(a, b); }
#else
typedef uint8x8_t byte_gain;
ONDAVEL_INLINE byte_gain byte_gain_of(int32_t g) { return vdup_n_u8(uint8_t(g)); }
ONDAVEL_INLINE uint16x8_t mull_low(uint8x16_t x, byte_gain k) { return vmull_u8(vget_low_u8(x), k); }
ONDAVEL_INLINE uint16x8_t mull_high(uint8x16_t x, byte_gain k) { return vmull_u8(vget_high_u8(x), k); }
ONDAVEL_INLINE uint16x8_t mlal_low(uint16x8_t a, uint8x16_t x, byte_gain k) { return vmlal_u8(a, vget_low_u8(x), k); }
ONDAVEL_INLINE uint16x8_t mlal_high(uint16x8_t a, uint8x16_t x, byte_gain k) {
  return vmlal_u8(a, vget_high_u8(x), k);
}
ONDAVEL_INLINE uint32x4_t mlal_high_n(uint32x4_t a, uint16x8_t x, uint16_t k) {
  return vmlal_n_u16(a, vget_high_u16(x), k);
}
ONDAVEL_INLINE int32x4_t pairwise(int32x4_t a, int32x4_t b) {
  return vcombine_s32(vpadd_s32(vget_low_s32(a), vget_high_s32(a)), vpadd_s32(vget_low_s32(b), vget_high_s32(b)));
}
#endif

// Sixteen samples of a row from sample c on. Step 2 takes the even bytes of
// 32; a row's last block takes the odd bytes of the 32 that end at its last
// sample, since the byte after it may be unreadable.
template <int32_t Step, bool Last>
ONDAVEL_INLINE uint8x16_t samples16(const uint8_t* row, int32_t c) {
  if constexpr (Step == 1) return vld1q_u8(row + c);
  else if constexpr (Last) return vld2q_u8(row + 2 * c - 1).val[1];
  else return vld2q_u8(row + 2 * c).val[0];
}

// Calls block(c, Last) for blocks of 16 samples covering 0 .. count - 1,
// the last one overlapping its neighbour (its sums are the same). count is
// at least 16, or 17 at step 2.
template <int32_t Step, typename Block>
ONDAVEL_INLINE void each_block16(int32_t count, Block block) {
  int32_t c = 0;
#if defined(__aarch64__)
  for (; c + 32 + (Step - 1) <= count; c += 32) block(c, std::false_type()), block(c + 16, std::false_type());
#endif
  for (; c + 16 + (Step - 1) <= count; c += 16) block(c, std::false_type());
  if (c < count) block(count - 16, std::true_type());
}

ONDAVEL_INLINE void store_sums(int16_t* out, uint16x8_t low, uint16x8_t high) {
  vst1q_s16(out, vreinterpretq_s16_u16(low));
  vst1q_s16(out + 8, vreinterpretq_s16_u16(high));
}

#if defined(__aarch64__)
// Blocks of 16 chroma pairs over three or four rows from sample c on, the
// even bytes' sums into out and the odd bytes' into second, each as
// vertical_taps makes a plane's (byte gains h and l, weight 64 h + l; four
// taps at most, so L fits 16 bits): one deinterleaving load a row serves
// both planes. A loop of its own, since the compiler copies those loads'
// registers about, a fifth of its loop's instructions; the rows' loads
// first, for in-order cores. A row of pairs ends at its odd byte, so a
// block ending at the last pair reads no further.
#define ONDAVEL_PAIR_LOAD(k, a, b) "ld2 {" a ".16b, " b ".16b}, [%[r" #k "]], #32\n\t"
#define ONDAVEL_PAIR_FIRST(a, b)                                                                             \
  "umull v24.8h, " a ".8b, %[h0].8b\n\tumull2 v25.8h, " a ".16b, %[h0].16b\n\t"                             \
  "umull v26.8h, " a ".8b, %[l0].8b\n\tumull2 v27.8h, " a ".16b, %[l0].16b\n\t"                             \
  "umull v28.8h, " b ".8b, %[h0].8b\n\tumull2 v29.8h, " b ".16b, %[h0].16b\n\t"                             \
  "umull v30.8h, " b ".8b, %[l0].8b\n\tumull2 v31.8h, " b ".16b, %[l0].16b\n\t"
#define ONDAVEL_PAIR_NEXT(k, a, b)                                                                           \
  "umlal v24.8h, " a ".8b, %[h" #k "].8b\n\tumlal2 v25.8h, " a ".16b, %[h" #k "].16b\n\t"                   \
  "umlal v26.8h, " a ".8b, %[l" #k "].8b\n\tumlal2 v27.8h, " a ".16b, %[l" #k "].16b\n\t"                   \
  "umlal v28.8h, " b ".8b, %[h" #k "].8b\n\tumlal2 v29.8h, " b ".16b, %[h" #k "].16b\n\t"                   \
  "umlal v30.8h, " b ".8b, %[l" #k "].8b\n\tumlal2 v31.8h, " b ".16b, %[l" #k "].16b\n\t"
#define ONDAVEL_PAIR_STORE                                                                                   \
  "ushr v26.8h, v26.8h, #6\n\tushr v27.8h, v27.8h, #6\n\tushr v30.8h, v30.8h, #6\n\t"                      \
  "ushr v31.8h, v31.8h, #6\n\turhadd v24.8h, v24.8h, v26.8h\n\turhadd v25.8h, v25.8h, v27.8h\n\t"          \
  "urhadd v28.8h, v28.8h, v30.8h\n\turhadd v29.8h, v29.8h, v31.8h\n\t"                                     \
  "stp q24, q25, [%[out]], #32\n\tstp q28, q29, [%[second]], #32\n\t"                                      \
  "subs %[n], %[n], #1\n\tb.ne 1b"

template <int32_t Taps>
ONDAVEL_INLINE void pair_blocks(const uint8_t* const* rows, const uint8x16_t* h, const uint8x16_t* l, int32_t c,
                                int64_t blocks, int16_t* out, int16_t* second) {
  static_assert(Taps == 3 || Taps == 4, "");
  const uint8_t *r0 = rows[0] + 2 * c, *r1 = rows[1] + 2 * c, *r2 = rows[2] + 2 * c;
  out += c, second += c;
  if constexpr (Taps == 3) {
    __asm__ volatile("1:\n\t" ONDAVEL_PAIR_LOAD(0, "v0", "v1") ONDAVEL_PAIR_LOAD(1, "v2", "v3")
                         ONDAVEL_PAIR_LOAD(2, "v4", "v5") ONDAVEL_PAIR_FIRST("v0", "v1")
                             ONDAVEL_PAIR_NEXT(1, "v2", "v3") ONDAVEL_PAIR_NEXT(2, "v4", "v5") ONDAVEL_PAIR_STORE
                     : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [out] "+r"(out), [second] "+r"(second),
                       [n] "+r"(blocks)
                     : [h0] "w"(h[0]), [h1] "w"(h[1]), [h2] "w"(h[2]), [l0] "w"(l[0]), [l1] "w"(l[1]), [l2] "w"(l[2])
                     : "cc", "memory", "v0", "v1", "v2", "v3", "v4", "v5", "v24", "v25", "v26", "v27", "v28", "v29",
                       "v30", "v31");
  } else {
    const uint8_t* r3 = rows[3] + 2 * c;
    __asm__ volatile("1:\n\t" ONDAVEL_PAIR_LOAD(0, "v0", "v1") ONDAVEL_PAIR_LOAD(1, "v2", "v3")
                         ONDAVEL_PAIR_LOAD(2, "v4", "v5") ONDAVEL_PAIR_LOAD(3, "v6", "v7")
                             ONDAVEL_PAIR_FIRST("v0", "v1") ONDAVEL_PAIR_NEXT(1, "v2", "v3")
                                 ONDAVEL_PAIR_NEXT(2, "v4", "v5") ONDAVEL_PAIR_NEXT(3, "v6", "v7") ONDAVEL_PAIR_STORE
                     : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [out] "+r"(out),
                       [second] "+r"(second), [n] "+r"(blocks)
                     : [h0] "w"(h[0]), [h1] "w"(h[1]), [h2] "w"(h[2]), [h3] "w"(h[3]), [l0] "w"(l[0]),
                       [l1] "w"(l[1]), [l2] "w"(l[2]), [l3] "w"(l[3])
                     : "cc", "memory", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v24", "v25", "v26", "v27",
                       "v28", "v29", "v30", "v31");
  }
}
#undef ONDAVEL_PAIR_LOAD
#undef ONDAVEL_PAIR_FIRST
#undef ONDAVEL_PAIR_NEXT
#undef ONDAVEL_PAIR_STORE
#endif

// Three taps or more: 32-bit sums of 16-bit products, at most 2^14 * 255.
// Taps known at compile time keep the rows and weights in registers.
template <int32_t Step, int32_t Taps>
void vertical_taps(const uint8_t* const* rows, const int16_t* weights, int32_t count, int16_t* out) {
  const uint8_t* row[Taps];
  for (int32_t k = 0; k < Taps; ++k) row[k] = rows[k];
  if constexpr (Taps <= 8) {
    // Byte products, as for two taps but w = 64 h + l: no weight is 2^14
    // (that is one row alone), so h is a byte, and H = sum h r is at most
    // 256 * 255 since the h sum to at most 2^14 / 64; L = sum l r, at most
    // 8 * 63 * 255, is summed in two halves of at most four taps (each
    // within 16 bits), halved together by a halving add. (64 H + L + 64) >>
    // 7 is then the rounded half of H + (L >> 6). Luma's lines whose l sum
    // to at most 257 keep L in one half (at most 257 * 255): no halves to add.
    byte_gain h[Taps], l[Taps];
    int32_t low_sum = 0;
    for (int32_t k = 0; k < Taps; ++k) {
      h[k] = byte_gain_of(weights[k] >> 6), l[k] = byte_gain_of(weights[k] & 63);
      low_sum += weights[k] & 63;
    }
    auto blocks = [&](auto one_half) {
      constexpr int32_t kHalf = decltype(one_half)::value ? Taps : 4;  // taps a half
      each_block16<Step>(count, [&](int32_t c, auto last) {
        uint8x16_t r = samples16<Step, decltype(last)::value>(row[0], c);
        uint16x8_t high_low = mull_low(r, h[0]), high_high = mull_high(r, h[0]);
        uint16x8_t low_low[2] = {mull_low(r, l[0])}, low_high[2] = {mull_high(r, l[0])};
#pragma GCC unroll 8
        for (int32_t k = 1; k < Taps; ++k) {
          r = samples16<Step, decltype(last)::value>(row[k], c);
          high_low = mlal_low(high_low, r, h[k]), high_high = mlal_high(high_high, r, h[k]);
          if (k == kHalf) {
            low_low[1] = mull_low(r, l[k]), low_high[1] = mull_high(r, l[k]);
          } else {
            low_low[k / kHalf] = mlal_low(low_low[k / kHalf], r, l[k]);
            low_high[k / kHalf] = mlal_high(low_high[k / kHalf], r, l[k]);
          }
        }
        uint16x8_t sixtyfourths_low = vshrq_n_u16(low_low[0], 6), sixtyfourths_high = vshrq_n_u16(low_high[0], 6);
        if constexpr (Taps > kHalf) {
          sixtyfourths_low = vshrq_n_u16(vhaddq_u16(low_low[0], low_low[1]), 5);
          sixtyfourths_high = vshrq_n_u16(vhaddq_u16(low_high[0], low_high[1]), 5);
        }
        store_sums(out + c, vrhaddq_u16(high_low, sixtyfourths_low), vrhaddq_u16(high_high, sixtyfourths_high));
      });
    };
    if constexpr (Step == 1 && Taps > 4) {
      if (low_sum <= 257) return blocks(std::true_type());
    }
    blocks(std::false_type());
    return;
  }
  // More: 32-bit sums of 16-bit products, at most 2^14 * 255.
  uint16_t w[Taps];
  for (int32_t k = 0; k < Taps; ++k) w[k] = uint16_t(weights[k]);
  each_block16<Step>(count, [&](int32_t c, auto last) {
    uint32x4_t s0 = vdupq_n_u32(0), s1 = s0, s2 = s0, s3 = s0;
#pragma GCC unroll 16
    for (int32_t k = 0; k < Taps; ++k) {
      const uint8x16_t r = samples16<Step, decltype(last)::value>(row[k], c);
      const uint16x8_t low = vmovl_u8(vget_low_u8(r)), high = vmovl_u8(vget_high_u8(r));
      s0 = vmlal_n_u16(s0, vget_low_u16(low), w[k]), s1 = mlal_high_n(s1, low, w[k]);
      s2 = vmlal_n_u16(s2, vget_low_u16(high), w[k]), s3 = mlal_high_n(s3, high, w[k]);
    }
    constexpr int32_t kShift = kWeightBits - kLineBits;
    store_sums(out + c, vcombine_u16(vrshrn_n_u32(s0, kShift), vrshrn_n_u32(s1, kShift)),
               vcombine_u16(vrshrn_n_u32(s2, kShift), vrshrn_n_u32(s3, kShift)));
  });
}

// More taps than are unrolled: the same sums, rows and weights read as
// the taps go.
template <int32_t Step>
void vertical_any(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int32_t count, int16_t* out) {
  each_block16<Step>(count, [&](int32_t c, auto last) {
    uint32x4_t s0 = vdupq_n_u32(0), s1 = s0, s2 = s0, s3 = s0;
    for (int32_t k = 0; k < taps; ++k) {
      const uint8x16_t r = samples16<Step, decltype(last)::value>(rows[k], c);
      const uint16x8_t low = vmovl_u8(vget_low_u8(r)), high = vmovl_u8(vget_high_u8(r));
      const uint16_t w = uint16_t(weights[k]);
      s0 = vmlal_n_u16(s0, vget_low_u16(low), w), s1 = mlal_high_n(s1, low, w);
      s2 = vmlal_n_u16(s2, vget_low_u16(high), w), s3 = mlal_high_n(s3, high, w);
    }
    constexpr int32_t kShift = kWeightBits - kLineBits;
    store_sums(out + c, vcombine_u16(vrshrn_n_u32(s0, kShift), vrshrn_n_u32(s1, kShift)),
               vcombine_u16(vrshrn_n_u32(s2, kShift), vrshrn_n_u32(s3, kShift)));
  });
}

// Taps unrolled at compile time (AREA shrinking by up to about 7 times on
// arm64, 3 on v7, whose library has less room), from 3.
#if defined(__aarch64__)
constexpr int32_t kUnrolledTaps = 8;
#else
constexpr int32_t kUnrolledTaps = 4;
#endif

template <int32_t Step, size_t... T>
void vertical_many(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int32_t count, int16_t* out,
                   std::index_sequence<T...>) {
  typedef void (*taps_function)(const uint8_t* const*, const int16_t*, int32_t, int16_t*);
  static constexpr taps_function each[] = {vertical_taps<Step, int32_t(T) + 3>...};
  if (taps <= kUnrolledTaps) return each[taps - 3](rows, weights, count, out);
  vertical_any<Step>(rows, weights, taps, count, out);
}

template <int32_t Step>
void vertical_many(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int32_t count, int16_t* out) {
  vertical_many<Step>(rows, weights, taps, count, out, std::make_index_sequence<kUnrolledTaps - 2>());
}

// Two taps in byte products: w = 128 h + l splits the sum into H = h0 r0 +
// h1 r1 (at most 128 * 255) and L = l0 r0 + l1 r1 (at most 2 * 127 * 255),
// and (128 H + L + 64) >> 7 is H plus L shifted with rounding.
template <int32_t Step>
void vertical_steps(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int32_t count,
                    int16_t* out) {
  // A weight of 2^14 leaves the others 0: that row alone.
  int32_t whole = taps == 1 ? 0 : -1;
  for (int32_t k = 0; k < taps && taps > 1; ++k)
    if (weights[k] == kWeightOne) whole = k;
  if (whole >= 0) {
    const uint8_t* row = rows[whole];
    each_block16<Step>(count, [&](int32_t c, auto last) {
      const uint8x16_t r = samples16<Step, decltype(last)::value>(row, c);
      store_sums(out + c, vshll_n_u8(vget_low_u8(r), kLineBits), vshll_n_u8(vget_high_u8(r), kLineBits));
    });
  } else if (taps == 2) {
    const uint8_t *row0 = rows[0], *row1 = rows[1];
    const byte_gain h0 = byte_gain_of(weights[0] >> 7), l0 = byte_gain_of(weights[0] & 127);
    const byte_gain h1 = byte_gain_of(weights[1] >> 7), l1 = byte_gain_of(weights[1] & 127);
    each_block16<Step>(count, [&](int32_t c, auto last) {
      const uint8x16_t r0 = samples16<Step, decltype(last)::value>(row0, c);
      const uint8x16_t r1 = samples16<Step, decltype(last)::value>(row1, c);
      const uint16x8_t high_low = mlal_low(mull_low(r0, h0), r1, h1), high_high = mlal_high(mull_high(r0, h0), r1, h1);
      const uint16x8_t low_low = mlal_low(mull_low(r0, l0), r1, l1), low_high = mlal_high(mull_high(r0, l0), r1, l1);
      store_sums(out + c, vrsraq_n_u16(high_low, low_low, kLineBits), vrsraq_n_u16(high_high, low_high, kLineBits));
    });
  } else {
    vertical_many<Step>(rows, weights, taps, count, out);
  }
}

void vertical(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int32_t step, int32_t count,
              int16_t* out) {
  if (step == 1 && count >= 16) return vertical_steps<1>(rows, weights, taps, count, out);
  if (step == 2 && count >= 17) return vertical_steps<2>(rows, weights, taps, count, out);
  kScalarPasses.vertical(rows, weights, taps, step, count, out);
}

// Eight pixels' bytes from their 32-bit sums less the rounding half: the
// top 16 bits, then a rounding shift by 5, is (sum + 2^20) >> 21.
ONDAVEL_INLINE uint8x8_t pixel_bytes(int32x4_t first, int32x4_t second) {
  constexpr int32_t kShift = kWeightBits + kLineBits;
  return vqrshrun_n_s16(vcombine_s16(vshrn_n_s32(first, 16), vshrn_n_s32(second, 16)), kShift - 16);
}

// Two adjacent line values as 32 bits, and two such pairs as one 64-bit
// lane: scalar loads from the gathered addresses, then one move each into
// the vector, fewer steps than a lane load each.
ONDAVEL_INLINE uint64_t value_pair(const int16_t* at) {
  uint32_t pair;
  __builtin_memcpy(&pair, at, 4);
  return pair;
}

ONDAVEL_INLINE int16x8_t pairs4(const int16_t* line, const int32_t* starts) {
  const uint64_t first = value_pair(line + starts[0]) | value_pair(line + starts[1]) << 32;
  const uint64_t second = value_pair(line + starts[2]) | value_pair(line + starts[3]) << 32;
  return vreinterpretq_s16_u64(vcombine_u64(vcreate_u64(first), vcreate_u64(second)));
}

#if defined(__aarch64__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "starts read as 16-bit halves, low first");

// The pairs of eight pixels by table lookups: pixels 0-3 from the 24
// values at pixel 0's start, 4-7 from those at pixel 4's, where each four
// lie within them (false if not). Starts below 2^15 are taken as 16-bit
// offsets from the low halves of their words; byte 4 i + b of a lookup's
// indices is 2 o + b, o being pixel i's offset.
struct pair_windows {
  uint8x16_t bases, spread0, spread1, order;
};

inline pair_windows pair_windows_made() {
  static constexpr uint8_t kBases[16] = {0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9};
  static constexpr uint8_t kSpread[32] = {0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6,
                                          8, 8, 8, 8, 10, 10, 10, 10, 12, 12, 12, 12, 14, 14, 14, 14};
  return {vld1q_u8(kBases), vld1q_u8(kSpread), vld1q_u8(kSpread + 16), vreinterpretq_u8_u32(vdupq_n_u32(0x03020100))};
}

// The pairs of 8 G pixels, G = 1 or 2, checked together.
template <int32_t G>
ONDAVEL_INLINE bool pairs_in_windows(const pair_windows& k, const int16_t* line, const int32_t* starts,
                                     int16x8_t (&x)[2 * G]) {
  uint16x8_t offsets[G];
  for (int32_t g = 0; g < G; ++g) {
    const uint16x8_t low = vld2q_u16(reinterpret_cast<const uint16_t*>(starts + 8 * g)).val[0];
    offsets[g] = vsubq_u16(low, vreinterpretq_u16_u8(vqtbl1q_u8(vreinterpretq_u8_u16(low), k.bases)));
  }
  if (vmaxvq_u16(G == 2 ? vmaxq_u16(offsets[0], offsets[G - 1]) : offsets[0]) > 22) return false;
  for (int32_t g = 0; g < G; ++g) {
    const uint8x16_t twice = vreinterpretq_u8_u16(vshlq_n_u16(offsets[g], 1));
    const uint8x16_t i0 = vaddq_u8(vqtbl1q_u8(twice, k.spread0), k.order);
    const uint8x16_t i1 = vaddq_u8(vqtbl1q_u8(twice, k.spread1), k.order);
    const uint8_t* const window0 = reinterpret_cast<const uint8_t*>(line + starts[8 * g]);
    const uint8_t* const window1 = reinterpret_cast<const uint8_t*>(line + starts[8 * g + 4]);
    x[2 * g] = vreinterpretq_s16_u8(vqtbl3q_u8(vld1q_u8_x3(window0), i0));
    x[2 * g + 1] = vreinterpretq_s16_u8(vqtbl3q_u8(vld1q_u8_x3(window1), i1));
  }
  return true;
}
#endif

// Three taps or more: each pixel's values and weights in Lanes lanes
// (4, 8 or 16), the weights past its own masked off, and the pixels' sums
// gathered by pairwise adds. Returns where the pixels whose lanes would
// pass the line's or the weights' end begin: the scalar step's.
template <int32_t Lanes>
int32_t horizontal_lanes(const int16_t* line, const int32_t* starts, const int16_t* weights, int32_t taps,
                         int32_t count, uint8_t* out) {
  const int32_t values = starts[count - 1] + taps;
  int32_t last = count - 1;  // the last pixel whose lanes lie within both
  while (last >= 0 && (starts[last] + Lanes > values || last * taps + Lanes > count * taps)) --last;
  int16_t mask_lanes[16];
  for (int32_t k = 0; k < 16; ++k) mask_lanes[k] = k < taps ? -1 : 0;
  const int16x8_t mask0 = vld1q_s16(mask_lanes), mask1 = vld1q_s16(mask_lanes + 8);
  auto sum_of = [&](int32_t p) {
    const int16_t* x = line + starts[p];
    const int16_t* w = weights + p * taps;
    if constexpr (Lanes == 4) return vmull_s16(vld1_s16(x), vand_s16(vld1_s16(w), vget_low_s16(mask0)));
    const int16x8_t w0 = vandq_s16(vld1q_s16(w), mask0), x0 = vld1q_s16(x);
    int32x4_t s = vmlal_s16(vmull_s16(vget_low_s16(x0), vget_low_s16(w0)), vget_high_s16(x0), vget_high_s16(w0));
    if constexpr (Lanes == 16) {
      const int16x8_t w1 = vandq_s16(vld1q_s16(w + 8), mask1), x1 = vld1q_s16(x + 8);
      s = vmlal_s16(vmlal_s16(s, vget_low_s16(x1), vget_low_s16(w1)), vget_high_s16(x1), vget_high_s16(w1));
    }
    return s;
  };
  int32_t j = 0;
  for (; j + 7 <= last; j += 8) {
    const int32x4_t a = pairwise(pairwise(sum_of(j), sum_of(j + 1)), pairwise(sum_of(j + 2), sum_of(j + 3)));
    const int32x4_t b = pairwise(pairwise(sum_of(j + 4), sum_of(j + 5)), pairwise(sum_of(j + 6), sum_of(j + 7)));
    vst1_u8(out + j, pixel_bytes(a, b));
  }
  return j;
}

// Line values and weights are at least 0 and each product below 2^29, so
// 16-bit signed products sum exactly in 32 bits.
void horizontal(const int16_t* line, const int32_t* starts, const int16_t* weights, int32_t taps, int32_t count,
                uint8_t* out) {
  int32_t j = 0;
  if (taps == 1) {  // the one weight is kWeightOne: each value rounded to its byte
    for (; j + 8 <= count; j += 8) {
      const int32_t* at = starts + j;
      int16x8_t x = vdupq_n_s16(0);
      x = vld1q_lane_s16(line + at[0], x, 0), x = vld1q_lane_s16(line + at[1], x, 1);
      x = vld1q_lane_s16(line + at[2], x, 2), x = vld1q_lane_s16(line + at[3], x, 3);
      x = vld1q_lane_s16(line + at[4], x, 4), x = vld1q_lane_s16(line + at[5], x, 5);
      x = vld1q_lane_s16(line + at[6], x, 6), x = vld1q_lane_s16(line + at[7], x, 7);
      vst1_u8(out + j, vqrshrun_n_s16(x, kLineBits));
    }
  }
  if (taps == 2 && count >= 8) {
#if defined(__aarch64__)
    // Blocks up to windows_end have both windows within the line.
    const int32_t values = starts[count - 1] + 2;
    int32_t windows_end = starts[0] >= 0 && starts[count - 1] < 32768 ? count - 8 : -1;
    while (windows_end >= 0 && starts[windows_end + 4] + 24 > values) --windows_end;
    const pair_windows k = pair_windows_made();
#endif
    // Blocks of 8 G pixels, the last overlapping its neighbour.
    auto block = [&](int32_t b, auto groups) {
      constexpr int32_t G = decltype(groups)::value;
      int16x8_t x[2 * G];
#if defined(__aarch64__)
      if (b + 8 * (G - 1) > windows_end || !pairs_in_windows<G>(k, line, starts + b, x))
#endif
        for (int32_t v = 0; v < 2 * G; ++v) x[v] = pairs4(line, starts + b + 4 * v);
      for (int32_t g = 0; g < G; ++g) {
        const int16x8_t w0 = vld1q_s16(weights + 2 * b + 16 * g), w1 = vld1q_s16(weights + 2 * b + 16 * g + 8);
        const int16x8_t x0 = x[2 * g], x1 = x[2 * g + 1];
        const int32x4_t p0 = vmull_s16(vget_low_s16(x0), vget_low_s16(w0)), p1 = vmull_s16(vget_high_s16(x0), vget_high_s16(w0));
        const int32x4_t p2 = vmull_s16(vget_low_s16(x1), vget_low_s16(w1)), p3 = vmull_s16(vget_high_s16(x1), vget_high_s16(w1));
        vst1_u8(out + b + 8 * g, pixel_bytes(pairwise(p0, p1), pairwise(p2, p3)));
      }
    };
#if defined(__aarch64__)
    for (; j + 16 <= count; j += 16) block(j, std::integral_constant<int32_t, 2>());
#endif
    for (; j + 8 <= count; j += 8) block(j, std::integral_constant<int32_t, 1>());
    if (j < count) block(count - 8, std::integral_constant<int32_t, 1>());
    return;
  }
  if (taps > 2 && taps <= 4) j = horizontal_lanes<4>(line, starts, weights, taps, count, out);
  if (taps > 4 && taps <= 8) j = horizontal_lanes<8>(line, starts, weights, taps, count, out);
  if (taps > 8) j = horizontal_lanes<16>(line, starts, weights, taps, count, out);
  if (j < count) kScalarPasses.horizontal(line, starts + j, weights + j * taps, taps, count - j, out + j);
}

// The sample step: a run of pixels at a time by one table lookup into the
// window of bytes from the run's first byte, moved back to end at the
// row's last byte where it would pass it: 16 pixels in 64 bytes on arm64,
// 8 in 32 on v7. A run whose bytes lie further apart is the scalar step's.
#if defined(__aarch64__)
constexpr int32_t kSampleRun = 16, kSampleWindow = 64;
typedef uint8x16_t run_bytes;
typedef uint8x16x4_t sample_window;
ONDAVEL_INLINE sample_window window_at(const uint8_t* p) { return vld1q_u8_x4(p); }
ONDAVEL_INLINE run_bytes looked_up(const sample_window& w, run_bytes at) { return vqtbl4q_u8(w, at); }
ONDAVEL_INLINE void store_run(uint8_t* p, run_bytes x) { vst1q_u8(p, x); }
ONDAVEL_INLINE run_bytes run_of(uint8_t c) { return vdupq_n_u8(c); }
ONDAVEL_INLINE run_bytes plus(run_bytes a, run_bytes b) { return vaddq_u8(a, b); }
// The low bytes of 16 starts.
ONDAVEL_INLINE run_bytes low_bytes(const int32_t* starts) {
  const int32x4x4_t s = vld1q_s32_x4(starts);
  const uint16x8_t low = vuzp1q_u16(vreinterpretq_u16_s32(s.val[0]), vreinterpretq_u16_s32(s.val[1]));
  const uint16x8_t high = vuzp1q_u16(vreinterpretq_u16_s32(s.val[2]), vreinterpretq_u16_s32(s.val[3]));
  return vuzp1q_u8(vreinterpretq_u8_u16(low), vreinterpretq_u8_u16(high));
}
#else
constexpr int32_t kSampleRun = 8, kSampleWindow = 32;
typedef uint8x8_t run_bytes;
typedef uint8x8x4_t sample_window;
ONDAVEL_INLINE sample_window window_at(const uint8_t* p) {
  const uint8x16_t a = vld1q_u8(p), b = vld1q_u8(p + 16);
  return {{vget_low_u8(a), vget_high_u8(a), vget_low_u8(b), vget_high_u8(b)}};
}
ONDAVEL_INLINE run_bytes looked_up(const sample_window& w, run_bytes at) { return vtbl4_u8(w, at); }
ONDAVEL_INLINE void store_run(uint8_t* p, run_bytes x) { vst1_u8(p, x); }
ONDAVEL_INLINE run_bytes run_of(uint8_t c) { return vdup_n_u8(c); }
ONDAVEL_INLINE run_bytes plus(run_bytes a, run_bytes b) { return vadd_u8(a, b); }
ONDAVEL_INLINE run_bytes low_bytes(const int32_t* starts) {
  const int16x8_t s = vcombine_s16(vmovn_s32(vld1q_s32(starts)), vmovn_s32(vld1q_s32(starts + 4)));
  return vreinterpret_u8_s8(vmovn_s16(s));
}
#endif

// The lines a group of the pass's stage holds, and their stride.
constexpr int32_t kSampleLines = 16;
constexpr ptrdiff_t kSampleStride = 256;

// Runs of pixels over lines that share their starts: each run's offsets
// within its window are made once and serve every line. rows holds lines
// row pointers; line l's bytes go to out + l * out_stride.
template <int32_t Step, bool Pair>
void sample_runs(const uint8_t* const* rows, int32_t lines, const int32_t* starts, int32_t count, uint8_t* out,
                 uint8_t* second, ptrdiff_t out_stride) {
  constexpr int32_t N = kSampleRun, W = kSampleWindow;
  const int32_t last = starts[count - 1] * Step + Pair;  // the last byte it may read
  // A group of the stage's lines is unrolled, each store at its own
  // offset; rows evenly apart (a shrink's luma) come from one pointer.
  const bool group = lines == kSampleLines && out_stride == kSampleStride;
  ptrdiff_t apart = lines > 1 ? rows[1] - rows[0] : 0;
  for (int32_t l = 2; l < lines && apart != 0; ++l)
    if (rows[l] - rows[l - 1] != apart) apart = 0;
  for (int32_t j = 0;; j += N) {
    if (j + N > count) j = count - N;  // the last run overlaps its neighbour
    const int32_t first = starts[j] * Step;
    if (starts[j + N - 1] * Step + Pair - first >= W) {  // byte by byte
      for (int32_t l = 0; l < lines; ++l)
        for (int32_t k = j; k < j + N; ++k) {
          out[l * out_stride + k] = rows[l][starts[k] * Step];
          if (Pair) second[l * out_stride + k] = rows[l][starts[k] * Step + 1];
        }
    } else {
      // The window at the run's first byte, or ending at the last byte.
      const int32_t from = first < last - (W - 1) ? first : last - (W - 1);
      // Offsets within the window, in bytes modulo 256: all below its size.
      run_bytes at = low_bytes(starts + j);
      if constexpr (Step == 2) at = plus(at, at);
      at = plus(at, run_of(uint8_t(-from)));
      const run_bytes odd = plus(at, run_of(1));
      uint8_t* const run_out = out + j;
      uint8_t* const run_second = Pair ? second + j : nullptr;
      auto line = [&](const uint8_t* window, ptrdiff_t to) __attribute__((always_inline)) {
        const sample_window w = window_at(window);
        store_run(run_out + to, looked_up(w, at));
        if constexpr (Pair) store_run(run_second + to, looked_up(w, odd));
      };
      if (group && apart != 0) {
        const uint8_t* window = rows[0] + from;
#pragma GCC unroll 16
        for (int32_t l = 0; l < kSampleLines; ++l, window += apart) line(window, l * kSampleStride);
      } else if (group) {
#pragma GCC unroll 16
        for (int32_t l = 0; l < kSampleLines; ++l) line(rows[l] + from, l * kSampleStride);
      } else {
        for (int32_t l = 0; l < lines; ++l) line(rows[l] + from, l * out_stride);
      }
    }
    if (j + N == count) return;
  }
}

// Whether sample_runs serves these pixels: a whole run, and a window's
// bytes before the last.
inline bool sampled_in_runs(const int32_t* starts, int32_t step, int32_t count, bool pair) {
  return count >= kSampleRun && starts[count - 1] * step + pair >= kSampleWindow - 1;
}

void sample(const uint8_t* const* rows, int32_t lines, const sample_positions& p, uint8_t* out, uint8_t* second,
            ptrdiff_t stride) {
  if (!sampled_in_runs(p.at, p.step, p.count, second != nullptr))
    return kScalarPasses.sample(rows, lines, p, out, second, stride);
  if (p.step == 1) return sample_runs<1, false>(rows, lines, p.at, p.count, out, nullptr, stride);
  if (second == nullptr) return sample_runs<2, false>(rows, lines, p.at, p.count, out, nullptr, stride);
  sample_runs<2, true>(rows, lines, p.at, p.count, out, second, stride);
}

// The steps that make a group's lines at once and colour in the emit are
// arm64's: v7 takes its lines one at a time (its stack and its size are
// smaller).
#if defined(__aarch64__)
// The horizontal step of a call's lines laid out once for all of them, in
// units of 8 pixels whose sums sit in the lanes: each unit's values are
// gathered by table lookups into windows of 24 values at a pixel's start,
// one window for the 8 (a vector a tap) where their taps lie within it and
// take four taps or fewer, else one for each 4 (a vector two taps). Per
// vector the plan holds 16 index bytes into its window and 8 weights.
// Windows of 48 bytes: a lookup in three registers costs a cycle less than
// in four on Cortex-A76.
constexpr int32_t kPlanBytes = 6144, kPlanWindow = 24;  // 256 pixels of 6 taps

struct horizontal_plan {
  int32_t quads;    // 2 (a window for each 4 pixels) or 1
  int32_t vectors;  // per window
  int32_t units;
  uint8_t bytes[kPlanBytes];
};

// Unit u's first pixel: units of 8, the last overlapping its neighbour.
ONDAVEL_INLINE int32_t unit_start(int32_t u, int32_t count) { return 8 * u < count - 8 ? 8 * u : count - 8; }

// False where the windows do not fit, or the weights' lookup could not
// stay within them, or the plan would not fit.
inline bool plan_horizontal(const int32_t* starts, const int16_t* weights, int32_t taps, int32_t count,
                            horizontal_plan* plan) {
  if (taps < 2 || taps > 8 || count < 8 || count * taps < 32) return false;
  const int32_t units = (count + 7) / 8;
  auto fit = [&](int32_t pixels) {
    for (int32_t u = 0; u < units; ++u)
      for (int32_t j = unit_start(u, count), end = j + 8; j < end; j += pixels)
        if (starts[j + pixels - 1] - starts[j] + taps > kPlanWindow) return false;
    return true;
  };
  const int32_t pixels = taps <= 4 && fit(8) ? 8 : fit(4) ? 4 : 0;
  if (pixels == 0) return false;
  const int32_t vectors = pixels == 8 ? taps : (taps + 1) / 2;
  if (units * (8 / pixels) * vectors * 32 > kPlanBytes) return false;
  plan->quads = 8 / pixels, plan->vectors = vectors, plan->units = units;
  // Lane e (two bytes, b = 0, 1) of vector v is pixel i, tap k (8 pixels:
  // i = e, k = v; else i = e % 4, k = 2 v + e / 4). Its value's bytes are
  // 2 (o_i + k) + b in the window, o_i the pixel's offset in it; its
  // weight's 2 (i taps + k) + b in the window's pixels' weights, or 0x80,
  // past any table (weight 0), where k is past the taps.
  static constexpr uint8_t kSpread[2][16] = {{0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 2, 2, 3, 3},
                                             {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}};
  static constexpr uint8_t kPairs[2][16] = {{0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3},
                                            {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}};
  const int32_t wide = pixels == 8 ? 1 : 0;
  const uint8x16_t spread = vld1q_u8(kSpread[wide]), pairs = vld1q_u8(kPairs[wide]);
  const uint8x16_t tap_step = vdupq_n_u8(uint8_t(wide ? 2 : 4));  // from one vector's taps to the next's
  const uint8x16_t weight_base = vmlaq_u8(pairs, spread, vdupq_n_u8(uint8_t(2 * taps)));
  // Four pixels of odd taps: the last vector's upper lanes are past them.
  const uint8x16_t past = !wide && taps % 2 == 1 ? vcombine_u8(vdup_n_u8(0), vdup_n_u8(0x80)) : vdupq_n_u8(0);
  uint8_t* to = plan->bytes;
  for (int32_t u = 0; u < units; ++u) {
    for (int32_t j = unit_start(u, count), end = j + 8; j < end; j += pixels) {
      // The pixels' offsets from the window's first value, as bytes.
      uint8x8_t o;
      if (wide) {
        const int32x4x2_t x = vld1q_s32_x2(starts + j);
        o = vmovn_u16(vuzp1q_u16(vreinterpretq_u16_s32(x.val[0]), vreinterpretq_u16_s32(x.val[1])));
      } else {
        const uint16x4_t x = vmovn_u32(vreinterpretq_u32_s32(vld1q_s32(starts + j)));
        o = vmovn_u16(vcombine_u16(x, x));
      }
      o = vsub_u8(o, vdup_lane_u8(o, 0));
      o = vadd_u8(o, o);
      uint8x16_t value_at = vaddq_u8(vqtbl1q_u8(vcombine_u8(o, o), spread), pairs);
      // The pixels' weights as one 64-byte table, moved back to end at the
      // weights' end where it would pass it.
      const int32_t left = (count - j) * taps;
      const uint8_t* w = reinterpret_cast<const uint8_t*>(left >= 32 ? weights + j * taps : weights + count * taps - 32);
      const uint8x16x4_t table = vld1q_u8_x4(w);
      uint8x16_t weight_at = vaddq_u8(weight_base, vdupq_n_u8(left >= 32 ? 0 : uint8_t(2 * (32 - left))));
      for (int32_t v = 0; v < vectors; ++v, to += 32) {
        if (v == vectors - 1) weight_at = vorrq_u8(weight_at, past);
        vst1q_u8(to, value_at);
        vst1q_u8(to + 16, vqtbl4q_u8(table, weight_at));
        value_at = vaddq_u8(value_at, tap_step), weight_at = vaddq_u8(weight_at, tap_step);
      }
    }
  }
  return true;
}

// One window's pixels' sums in P lines (1, or 2: a chroma row's two
// planes, the second's in low2 and high2): lanes 0-3 and 4-7 of the
// vectors' products, two vectors' indices and weights a load, shared by
// the lines.
template <int32_t V, int32_t P>
ONDAVEL_INLINE void window_sums(const int16_t* line, const int16_t* line2, const uint8_t*& at, int32x4_t& low,
                                int32x4_t& high, int32x4_t& low2, int32x4_t& high2) {
  const uint8x16x3_t window = vld1q_u8_x3(reinterpret_cast<const uint8_t*>(line));
  uint8x16x3_t window2;
  if constexpr (P == 2) window2 = vld1q_u8_x3(reinterpret_cast<const uint8_t*>(line2));
  auto add = [&](uint8x16_t index, uint8x16_t weights) {
    const int16x8_t w = vreinterpretq_s16_u8(weights);
    const int16x8_t x = vreinterpretq_s16_u8(vqtbl3q_u8(window, index));
    low = vmlal_s16(low, vget_low_s16(x), vget_low_s16(w));
    high = vmlal_high_s16(high, x, w);
    if constexpr (P == 2) {
      const int16x8_t x2 = vreinterpretq_s16_u8(vqtbl3q_u8(window2, index));
      low2 = vmlal_s16(low2, vget_low_s16(x2), vget_low_s16(w));
      high2 = vmlal_high_s16(high2, x2, w);
    }
  };
#pragma GCC unroll 4
  for (int32_t v = 0; v + 1 < V; v += 2, at += 64) {
    const uint8x16x4_t two = vld1q_u8_x4(at);
    add(two.val[0], two.val[1]), add(two.val[2], two.val[3]);
  }
  if constexpr (V % 2 == 1) {
    const uint8x16x2_t one = vld1q_u8_x2(at);
    add(one.val[0], one.val[1]);
    at += 32;
  }
}

// The horizontal step by its plan; each line holds kPlanWindow values past
// the last a pixel may take.
template <int32_t Quads, int32_t V, int32_t P>
ONDAVEL_INLINE void planned_unit(const int16_t* line, const int16_t* line2, const int32_t* starts,
                                 const uint8_t*& at, uint8_t* out, uint8_t* out2) {
  int32x4_t a = vdupq_n_s32(0), b = a, a2 = a, b2 = a;
  auto second = [&](int32_t start) { return P == 2 ? line2 + start : nullptr; };  // one line: none
  if constexpr (Quads == 1) {
    window_sums<V, P>(line + starts[0], second(starts[0]), at, a, b, a2, b2);
  } else {
    int32x4_t c = a, d = a, c2 = a, d2 = a;
    window_sums<V, P>(line + starts[0], second(starts[0]), at, a, c, a2, c2);
    window_sums<V, P>(line + starts[4], second(starts[4]), at, b, d, b2, d2);
    a = vaddq_s32(a, c), b = vaddq_s32(b, d);  // each pixel's two halves
    if constexpr (P == 2) a2 = vaddq_s32(a2, c2), b2 = vaddq_s32(b2, d2);
  }
  vst1_u8(out, pixel_bytes(a, b));
  if constexpr (P == 2) vst1_u8(out2, pixel_bytes(a2, b2));
}

// The plan's units in loops of their own for its two commonest shapes, a
// luma line of five or six taps a pixel (two windows of three vectors) and
// a chroma row's two planes of three or four (a window of four): the
// compiler makes every window's and vector's address apart, a sixth of the
// instructions. units units from starts on, the plan from at on.
template <int32_t Quads, int32_t V, int32_t P>
constexpr bool kPlannedLoop = (Quads == 2 && V == 3 && P == 1) || (Quads == 1 && V == 4 && P == 2);

template <int32_t Quads, int32_t V, int32_t P>
ONDAVEL_INLINE void planned_loop(const int16_t* line, const int16_t* line2, const int32_t* starts, const uint8_t*& at,
                                 int64_t units, uint8_t* out, uint8_t* out2) {
  uint64_t a, b;
  if constexpr (Quads == 2) {
    // Window 0's three vectors, then window 1's: v0 - v7 and v24 - v27. The
    // windows by plain loads: as modelled, a load of three registers would
    // take this loop past the compiler's cycles on Cortex-A55.
    __asm__ volatile(
        "1:\n\t"
        "ldrsw %[a], [%[s]]\n\tldrsw %[b], [%[s], #16]\n\tadd %[s], %[s], #32\n\t"
        "add %[a], %[line], %[a], lsl #1\n\tadd %[b], %[line], %[b], lsl #1\n\t"
        "ldr q16, [%[a]]\n\tldr q17, [%[a], #16]\n\tldr q18, [%[a], #32]\n\t"
        "ldr q19, [%[b]]\n\tldr q20, [%[b], #16]\n\tldr q21, [%[b], #32]\n\t"
        "ld1 {v0.16b - v3.16b}, [%[p]], #64\n\tld1 {v4.16b - v7.16b}, [%[p]], #64\n\t"
        "ld1 {v24.16b - v27.16b}, [%[p]], #64\n\t"
        "tbl v28.16b, {v16.16b - v18.16b}, v0.16b\n\ttbl v29.16b, {v16.16b - v18.16b}, v2.16b\n\t"
        "tbl v30.16b, {v16.16b - v18.16b}, v4.16b\n\ttbl v31.16b, {v19.16b - v21.16b}, v6.16b\n\t"
        "tbl v16.16b, {v19.16b - v21.16b}, v24.16b\n\ttbl v17.16b, {v19.16b - v21.16b}, v26.16b\n\t"
        "smull v22.4s, v28.4h, v1.4h\n\tsmull2 v23.4s, v28.8h, v1.8h\n\t"
        "smull v0.4s, v31.4h, v7.4h\n\tsmull2 v1.4s, v31.8h, v7.8h\n\t"
        "smlal v22.4s, v29.4h, v3.4h\n\tsmlal2 v23.4s, v29.8h, v3.8h\n\t"
        "smlal v0.4s, v16.4h, v25.4h\n\tsmlal2 v1.4s, v16.8h, v25.8h\n\t"
        "smlal v22.4s, v30.4h, v5.4h\n\tsmlal2 v23.4s, v30.8h, v5.8h\n\t"
        "smlal v0.4s, v17.4h, v27.4h\n\tsmlal2 v1.4s, v17.8h, v27.8h\n\t"
        "add v22.4s, v22.4s, v23.4s\n\tadd v0.4s, v0.4s, v1.4s\n\t"
        "uzp2 v22.8h, v22.8h, v0.8h\n\tsqrshrun v22.8b, v22.8h, #5\n\tstr d22, [%[o]], #8\n\t"
        "subs %[n], %[n], #1\n\tb.ne 1b"
        : [s] "+r"(starts), [p] "+r"(at), [o] "+r"(out), [n] "+r"(units), [a] "=&r"(a), [b] "=&r"(b)
        : [line] "r"(line)
        : "cc", "memory", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16", "v17", "v18", "v19", "v20", "v21",
          "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31");
  } else {
    // One window in each line, four vectors for both.
    __asm__ volatile(
        "1:\n\t"
        "ldrsw %[a], [%[s]], #32\n\tadd %[b], %[line2], %[a], lsl #1\n\tadd %[a], %[line], %[a], lsl #1\n\t"
        "ld1 {v16.16b - v18.16b}, [%[a]]\n\tld1 {v19.16b - v21.16b}, [%[b]]\n\t"
        "ld1 {v0.16b - v3.16b}, [%[p]], #64\n\tld1 {v4.16b - v7.16b}, [%[p]], #64\n\t"
        "tbl v24.16b, {v16.16b - v18.16b}, v0.16b\n\ttbl v28.16b, {v19.16b - v21.16b}, v0.16b\n\t"
        "tbl v25.16b, {v16.16b - v18.16b}, v2.16b\n\ttbl v29.16b, {v19.16b - v21.16b}, v2.16b\n\t"
        "tbl v26.16b, {v16.16b - v18.16b}, v4.16b\n\ttbl v30.16b, {v19.16b - v21.16b}, v4.16b\n\t"
        "tbl v27.16b, {v16.16b - v18.16b}, v6.16b\n\ttbl v31.16b, {v19.16b - v21.16b}, v6.16b\n\t"
        "smull v16.4s, v24.4h, v1.4h\n\tsmull2 v17.4s, v24.8h, v1.8h\n\t"
        "smull v18.4s, v28.4h, v1.4h\n\tsmull2 v19.4s, v28.8h, v1.8h\n\t"
        "smlal v16.4s, v25.4h, v3.4h\n\tsmlal2 v17.4s, v25.8h, v3.8h\n\t"
        "smlal v18.4s, v29.4h, v3.4h\n\tsmlal2 v19.4s, v29.8h, v3.8h\n\t"
        "smlal v16.4s, v26.4h, v5.4h\n\tsmlal2 v17.4s, v26.8h, v5.8h\n\t"
        "smlal v18.4s, v30.4h, v5.4h\n\tsmlal2 v19.4s, v30.8h, v5.8h\n\t"
        "smlal v16.4s, v27.4h, v7.4h\n\tsmlal2 v17.4s, v27.8h, v7.8h\n\t"
        "smlal v18.4s, v31.4h, v7.4h\n\tsmlal2 v19.4s, v31.8h, v7.8h\n\t"
        "uzp2 v16.8h, v16.8h, v17.8h\n\tuzp2 v18.8h, v18.8h, v19.8h\n\t"
        "sqrshrun v16.8b, v16.8h, #5\n\tsqrshrun v18.8b, v18.8h, #5\n\t"
        "str d16, [%[o]], #8\n\tstr d18, [%[o2]], #8\n\t"
        "subs %[n], %[n], #1\n\tb.ne 1b"
        : [s] "+r"(starts), [p] "+r"(at), [o] "+r"(out), [o2] "+r"(out2), [n] "+r"(units), [a] "=&r"(a),
          [b] "=&r"(b)
        : [line] "r"(line), [line2] "r"(line2)
        : "cc", "memory", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16", "v17", "v18", "v19", "v20", "v21",
          "v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31");
  }
}

template <int32_t Quads, int32_t V, int32_t P>
void planned_lines(const int16_t* line, const int16_t* line2, const int32_t* starts, const horizontal_plan& plan,
                   int32_t count, uint8_t* out, uint8_t* out2) {
  const uint8_t* at = plan.bytes;
  auto second = [&](int32_t j) { return P == 2 ? out2 + j : nullptr; };  // one line: none
  if constexpr (kPlannedLoop<Quads, V, P>) {
    planned_loop<Quads, V, P>(line, line2, starts, at, count / 8, out, out2);
    if (count % 8 != 0)  // as unit_start
      planned_loop<Quads, V, P>(line, line2, starts + count - 8, at, 1, out + count - 8, second(count - 8));
    return;
  }
  int32_t j = 0;
  for (; j + 8 <= count; j += 8) planned_unit<Quads, V, P>(line, line2, starts + j, at, out + j, second(j));
  if (j < count)  // as unit_start
    planned_unit<Quads, V, P>(line, line2, starts + count - 8, at, out + count - 8, second(count - 8));
}

// The function of a plan for P lines at once.
typedef void (*planned_function)(const int16_t*, const int16_t*, const int32_t*, const horizontal_plan&, int32_t,
                                 uint8_t*, uint8_t*);
template <size_t... V>
planned_function planned_for(const horizontal_plan& plan, std::index_sequence<V...>) {
  static constexpr planned_function one[] = {planned_lines<1, int32_t(V) + 1, 1>...};
  static constexpr planned_function two[] = {planned_lines<2, int32_t(V) + 1, 1>...};
  return (plan.quads == 1 ? one : two)[plan.vectors - 1];
}

// Both planes of a chroma row at once where a window takes at most four
// vectors; else null, and a line at a time. Two windows of three vectors
// (chroma of five or six taps) take more instructions together than apart.
constexpr int32_t kPairVectors = 4;
template <int32_t Quads, int32_t V>
constexpr planned_function planned_pair() {
  if constexpr (Quads == 2 && V == 3) return nullptr;
  else return planned_lines<Quads, V, 2>;
}
template <size_t... V>
planned_function planned_pairs_for(const horizontal_plan& plan, std::index_sequence<V...>) {
  static constexpr planned_function one[] = {planned_pair<1, int32_t(V) + 1>()...};
  static constexpr planned_function two[] = {planned_pair<2, int32_t(V) + 1>()...};
  return plan.vectors > kPairVectors ? nullptr : (plan.quads == 1 ? one : two)[plan.vectors - 1];
}

// Chroma rows' pairs of 3 or 4 taps, both planes' sums by pair_blocks
// (false for other taps and for a weight of 2^14: the vertical step's own;
// with more taps the compiler's loops over pairs, as modelled on
// Cortex-A76, take more cycles than the planes apart).
template <int32_t Taps>
void vertical_pair_taps(const uint8_t* const* rows, const int16_t* weights, int32_t count, int16_t* out,
                        int16_t* second) {
  uint8x16_t h[Taps], l[Taps];
  for (int32_t k = 0; k < Taps; ++k)
    h[k] = vdupq_n_u8(uint8_t(weights[k] >> 6)), l[k] = vdupq_n_u8(uint8_t(weights[k] & 63));
  pair_blocks<Taps>(rows, h, l, 0, count / 16, out, second);
  if (count % 16 != 0) pair_blocks<Taps>(rows, h, l, count - 16, 1, out, second);  // overlapping its neighbour
}

inline bool vertical_pairs(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int32_t count,
                           int16_t* out, int16_t* second) {
  if (taps < 3 || taps > 4 || count < 16) return false;
  for (int32_t k = 0; k < taps; ++k)
    if (weights[k] == kWeightOne) return false;
  if (taps == 3) vertical_pair_taps<3>(rows, weights, count, out, second);
  else vertical_pair_taps<4>(rows, weights, count, out, second);
  return true;
}

// Each line by the vertical step's sums of the span, then the horizontal
// step, by a plan made once for the call's lines where it can be; an
// interleaved chroma row's two planes together where they fit the buffer.
__attribute__((noinline)) void filtered_lines(const filter_block& f) {
  constexpr int32_t kPad = kMaxTaps > 32 ? kMaxTaps : 32;
  // Room for one line of the widest span, or two of chroma's (half a luma span and one).
  constexpr int32_t kValues = kMaxSpan + kPad > 2 * (kMaxSpan / 2 + 1 + kPad) ? kMaxSpan + kPad
                                                                               : 2 * (kMaxSpan / 2 + 1 + kPad);
  int16_t line[kValues];
  horizontal_plan plan;
  const bool made = plan_horizontal(f.starts, f.weights, f.taps, f.count, &plan);
  const planned_function planned = made ? planned_for(plan, std::make_index_sequence<8>()) : nullptr;
  const bool pairs = f.second != nullptr && 2 * (f.span + kPad) <= kValues;
  const planned_function planned_pairs =
      made && pairs ? planned_pairs_for(plan, std::make_index_sequence<kPairVectors>()) : nullptr;
  int16_t* const second_line = line + f.span + kPad;
  for (int32_t l = 0; l < f.lines; ++l) {
    const line_rows& r = f.rows[l];
    uint8_t* const out[2] = {f.out + l * f.out_stride, f.second != nullptr ? f.second + l * f.out_stride : nullptr};
    const uint8_t* rows[kMaxTaps];
    for (int32_t k = 0; k < r.count; ++k) rows[k] = f.plane + (r.low + k) * f.row_stride;
    if (pairs && vertical_pairs(rows, r.weights, r.count, f.span, line, second_line)) {
      // Zeros past each span for either horizontal step.
      static_assert(kPlanWindow <= kPad && kMaxTaps <= kPad, "");
      for (int32_t k = 0; k < kPlanWindow; k += 8)
        vst1q_s16(line + f.span + k, vdupq_n_s16(0)), vst1q_s16(second_line + f.span + k, vdupq_n_s16(0));
      if (planned_pairs != nullptr) {
        planned_pairs(line, second_line, f.starts, plan, f.count, out[0], out[1]);
      } else if (planned != nullptr) {
        planned(line, nullptr, f.starts, plan, f.count, out[0], nullptr);
        planned(second_line, nullptr, f.starts, plan, f.count, out[1], nullptr);
      } else {
        horizontal(line, f.starts, f.weights, f.taps, f.count, out[0]);
        horizontal(second_line, f.starts, f.weights, f.taps, f.count, out[1]);
      }
      continue;
    }
    for (int32_t q = 0; q < (out[1] != nullptr ? 2 : 1); ++q) {
      if (q == 1)
        for (int32_t k = 0; k < r.count; ++k) ++rows[k];
      vertical(rows, r.weights, r.count, f.step, f.span, line);
      if (planned != nullptr) {
        for (int32_t k = 0; k < kPlanWindow; k += 8) vst1q_s16(line + f.span + k, vdupq_n_s16(0));
        planned(line, nullptr, f.starts, plan, f.count, out[q], nullptr);
        continue;
      }
      for (int32_t k = 0; k < f.taps - 1; ++k) line[f.span + k] = 0;
      horizontal(line, f.starts, f.weights, f.taps, f.count, out[q]);
    }
  }
}

#if defined(__aarch64__)
// Lines of one or two rows over pixels of one or two taps, the vertical sums
// made only where the pixels take them: runs of 16 / Taps pixels, each
// pixel's taps gathered from a row by one table lookup into a 64-byte
// window (moved back to end at the span's last byte where it would pass
// it), the indices and the pixels' weights made once for all the lines;
// then the vertical step's byte products and the horizontal step's pairs in
// registers. A run whose taps lie further apart is the scalar step's.
constexpr int32_t kGatherWindow = 64;

// Line l's row weights as byte gains for the products: w = 128 high + low.
struct row_gains {
  uint8_t high[2], low[2];
};

// 16 gathered bytes of one row, or of two with their byte gains (high 0,
// high 1, low 0, low 1), into sums with 7 fraction bits, as vertical_steps
// makes them.
ONDAVEL_INLINE uint16x8x2_t row_sums(uint8x16_t a) {
  return {{vshll_n_u8(vget_low_u8(a), kLineBits), vshll_high_n_u8(a, kLineBits)}};
}
ONDAVEL_INLINE uint16x8x2_t row_sums(uint8x16_t a, uint8x16_t b, const uint8x16x4_t& k) {
  const uint16x8_t high_low = vmlal_u8(vmull_u8(vget_low_u8(a), vget_low_u8(k.val[0])), vget_low_u8(b), vget_low_u8(k.val[1]));
  const uint16x8_t high_high = vmlal_high_u8(vmull_high_u8(a, k.val[0]), b, k.val[1]);
  const uint16x8_t low_low = vmlal_u8(vmull_u8(vget_low_u8(a), vget_low_u8(k.val[2])), vget_low_u8(b), vget_low_u8(k.val[3]));
  const uint16x8_t low_high = vmlal_high_u8(vmull_high_u8(a, k.val[2]), b, k.val[3]);
  return {{vrsraq_n_u16(high_low, low_low, kLineBits), vrsraq_n_u16(high_high, low_high, kLineBits)}};
}

// The bytes of 16 / Taps pixels from their gathered sums and weights.
template <int32_t Taps>
ONDAVEL_INLINE void store_gathered(uint8_t* out, uint16x8x2_t sums, const int16x8x2_t& weights) {
  if constexpr (Taps == 1) {  // the one weight is kWeightOne: each sum rounded to its byte
    vst1q_u8(out, vcombine_u8(vqrshrn_n_u16(sums.val[0], kLineBits), vqrshrn_n_u16(sums.val[1], kLineBits)));
  } else {
    const int16x8_t x0 = vreinterpretq_s16_u16(sums.val[0]), x1 = vreinterpretq_s16_u16(sums.val[1]);
    const int32x4_t p0 = vmull_s16(vget_low_s16(x0), vget_low_s16(weights.val[0]));
    const int32x4_t p1 = vmull_high_s16(x0, weights.val[0]);
    const int32x4_t p2 = vmull_s16(vget_low_s16(x1), vget_low_s16(weights.val[1]));
    const int32x4_t p3 = vmull_high_s16(x1, weights.val[1]);
    vst1_u8(out, pixel_bytes(vpaddq_s32(p0, p1), vpaddq_s32(p2, p3)));
  }
}

template <int32_t Step, bool Pair, int32_t Taps>
void gathered_runs(const filter_block& f, const uint8_t* const* rows, const row_gains* gains, int32_t lines,
                   uint8_t* out, uint8_t* second) {
  constexpr int32_t N = 16 / Taps, W = kGatherWindow;
  const int32_t last = (f.span - 1) * Step + Pair;  // the last byte it may read
  const ptrdiff_t stride = f.row_stride, out_stride = f.out_stride;
  const int32_t* const starts = f.starts;
  const line_rows* const line_taps = f.rows;
  for (int32_t j = 0;; j += N) {
    if (j + N > f.count) j = f.count - N;  // the last run overlaps its neighbour
    const int32_t first = starts[j] * Step;
    if (starts[j + N - 1] * Step + (Taps - 1) * Step + Pair - first >= W) {
      filter_block one = f;
      one.lines = lines, one.starts = starts + j, one.weights = f.weights + j * Taps, one.count = N;
      one.out = out + j, one.second = Pair ? second + j : nullptr;
      kScalarPasses.filter_lines(one);
    } else {
      const int32_t from = first < last - (W - 1) ? first : last - (W - 1);
      // Offsets within the window, in bytes modulo 256; a tap past the span
      // (weight 0) may land past the window, where the lookup gives 0.
      run_bytes at;
      if constexpr (Taps == 1) {
        at = low_bytes(starts + j);
        if constexpr (Step == 2) at = plus(at, at);
      } else {
        const int32x4x2_t s = vld1q_s32_x2(starts + j);
        uint8x8_t o = vmovn_u16(vuzp1q_u16(vreinterpretq_u16_s32(s.val[0]), vreinterpretq_u16_s32(s.val[1])));
        if constexpr (Step == 2) o = vadd_u8(o, o);
        const uint8x8_t next = vadd_u8(o, vdup_n_u8(Step));
        at = vcombine_u8(vzip1_u8(o, next), vzip2_u8(o, next));
      }
      at = plus(at, run_of(uint8_t(-from)));
      const uint8x16_t odd = plus(at, run_of(1));
      const int16x8x2_t weights = Taps == 1 ? int16x8x2_t{} : vld1q_s16_x2(f.weights + j * Taps);
      uint8_t* to = out + j;
      uint8_t* to_second = Pair ? second + j : nullptr;
      for (int32_t l = 0; l < lines; ++l, to += out_stride, to_second += Pair ? out_stride : 0) {
        const uint8_t* row = rows[l] + from;
        const uint8x16x4_t a = vld1q_u8_x4(row);
        if (line_taps[l].count == 1) {
          store_gathered<Taps>(to, row_sums(vqtbl4q_u8(a, at)), weights);
          if constexpr (Pair) store_gathered<Taps>(to_second, row_sums(vqtbl4q_u8(a, odd)), weights);
        } else {
          const uint8x16x4_t b = vld1q_u8_x4(row + stride);
          const uint8x16x4_t k = vld4q_dup_u8(&gains[l].high[0]);
          store_gathered<Taps>(to, row_sums(vqtbl4q_u8(a, at), vqtbl4q_u8(b, at), k), weights);
          if constexpr (Pair) store_gathered<Taps>(to_second, row_sums(vqtbl4q_u8(a, odd), vqtbl4q_u8(b, odd), k), weights);
        }
      }
    }
    if (j + N == f.count) return;
  }
}

// Whether gathered_runs serves the block: pixels of one or two taps, lines
// of one or two rows, a whole run and a window.
inline bool gathered(const filter_block& f) {
  if (f.taps > 2 || f.count < 16 / f.taps || (f.span - 1) * f.step + (f.second != nullptr) < kGatherWindow - 1)
    return false;
  for (int32_t l = 0; l < f.lines; ++l)
    if (f.rows[l].count > 2) return false;
  return true;
}

template <int32_t Taps>
void gathered_lines(const filter_block& f, const uint8_t* const* rows, const row_gains* gains, int32_t lines,
                    uint8_t* out, uint8_t* second) {
  if (f.step == 1) gathered_runs<1, false, Taps>(f, rows, gains, lines, out, nullptr);
  else if (second == nullptr) gathered_runs<2, false, Taps>(f, rows, gains, lines, out, nullptr);
  else gathered_runs<2, true, Taps>(f, rows, gains, lines, out, second);
}
#endif

// The filter_lines step: lines of one row each over pixels of one tap are
// sampled in runs across the lines, and on arm64 lines of one or two rows
// over pixels of one or two taps are gathered; other lines take the
// vertical and horizontal steps one at a time.
void filter_lines(const filter_block& f) {
  constexpr int32_t kLines = 16;
  bool sampled = f.taps == 1 && sampled_in_runs(f.starts, f.step, f.count, f.second != nullptr);
  for (int32_t l = 0; l < f.lines && sampled; ++l) sampled = f.rows[l].count == 1;
#if defined(__aarch64__)
  if (!sampled && gathered(f)) {
    for (int32_t l0 = 0; l0 < f.lines; l0 += kLines) {
      const int32_t lines = f.lines - l0 < kLines ? f.lines - l0 : kLines;
      const uint8_t* rows[kLines];
      row_gains gains[kLines];
      for (int32_t l = 0; l < lines; ++l) {
        const line_rows& r = f.rows[l0 + l];
        rows[l] = f.plane + r.low * f.row_stride;
        for (int32_t k = 0; k < 2; ++k) {
          const int32_t w = k < r.count ? r.weights[k] : 0;
          gains[l].high[k] = uint8_t(w >> 7), gains[l].low[k] = uint8_t(w & 127);
        }
      }
      filter_block part = f;
      part.rows = f.rows + l0, part.lines = lines;
      uint8_t* const out = f.out + l0 * f.out_stride;
      uint8_t* const second = f.second != nullptr ? f.second + l0 * f.out_stride : nullptr;
      if (f.taps == 1) gathered_lines<1>(part, rows, gains, lines, out, second);
      else gathered_lines<2>(part, rows, gains, lines, out, second);
    }
    return;
  }
#endif
  if (!sampled) return filtered_lines(f);
  for (int32_t l0 = 0; l0 < f.lines; l0 += kLines) {
    const int32_t lines = f.lines - l0 < kLines ? f.lines - l0 : kLines;
    const uint8_t* rows[kLines];
    for (int32_t l = 0; l < lines; ++l) rows[l] = f.plane + f.rows[l0 + l].low * f.row_stride;
    uint8_t* const out = f.out + l0 * f.out_stride;
    if (f.step == 1) sample_runs<1, false>(rows, lines, f.starts, f.count, out, nullptr, f.out_stride);
    else if (f.second == nullptr) sample_runs<2, false>(rows, lines, f.starts, f.count, out, nullptr, f.out_stride);
    else sample_runs<2, true>(rows, lines, f.starts, f.count, out, f.second + l0 * f.out_stride, f.out_stride);
  }
}

#endif  // __aarch64__

// The channels of 8 G pixels, each with its own chroma.
template <int32_t G>
struct channel_bytes {
  typename lanes<G>::bytes red, green, blue;
};

// The channels of 8 G window sums S' (sat16 of each): clamp(floor(S' /
// 128), 0, 255) by one saturating narrowing shift, the same byte as the
// high one of a saturating shift left by one; Signed narrows to a signed
// byte, the channel less 128 (a split blue).
template <int32_t G, bool Signed>
ONDAVEL_INLINE typename lanes<G>::bytes channel_of(const int16x8_t (&x)[G]) {
#if defined(__aarch64__)
  if constexpr (G == 2) {
    if constexpr (Signed) return vreinterpretq_u8_s8(vqshrn_high_n_s16(vqshrn_n_s16(x[0], 7), x[1], 7));
    else return vqshrun_high_n_s16(vqshrun_n_s16(x[0], 7), x[1], 7);
  } else
#endif
  {
    if constexpr (Signed) return vreinterpret_u8_s8(vqshrn_n_s16(x[0], 7));
    else return vqshrun_n_s16(x[0], 7);
  }
}

// The channels of 8 G pixels in form Form (a data_form or a folded_form).
template <typename Form, int32_t G>
ONDAVEL_INLINE channel_bytes<G> pixel_channels(typename lanes<G>::bytes luma, typename lanes<G>::bytes u,
                                               typename lanes<G>::bytes v, const Form& k) {
  using B = lanes<G>;
  samples<G> s;
  s.u = u, s.v = v;
  chroma8 c[G];
  k.chroma(s, c);
  luma = k.above_black(luma);
  int16x8_t red[G], green[G], blue[G];
  auto group = [&](auto index) {
    constexpr int32_t I = decltype(index)::value;
    const int16x8_t p = k.template luma_part<I>(luma);
    red[I] = vqaddq_s16(p, c[I].red);
    green[I] = Form::kGreenSubtracted ? vqsubq_s16(p, c[I].green) : vqaddq_s16(p, c[I].green);
    blue[I] = Form::kBlueSplit ? vqaddq_s16(vaddq_s16(p, c[I].blue), c[I].blue_large) : vqaddq_s16(p, c[I].blue);
  };
  group(std::integral_constant<int32_t, 0>());
  if constexpr (G == 2) group(std::integral_constant<int32_t, 1>());
  constexpr bool kSignedBlue = Form::kWindow || Form::kBlueSplit;
  channel_bytes<G> out = {channel_of<G, Form::kWindow>(red), channel_of<G, Form::kWindow>(green),
                          channel_of<G, kSignedBlue>(blue)};
  if constexpr (Form::kWindow) out.red = B::eor(out.red, B::dup(0x80)), out.green = B::eor(out.green, B::dup(0x80));
  if constexpr (kSignedBlue) out.blue = B::eor(out.blue, B::dup(0x80));
  return out;
}

#if defined(__aarch64__)
constexpr int32_t kColourGroups = 2;
#else
constexpr int32_t kColourGroups = 1;
#endif

// Blocks of 8 G pixels, the rest by the scalar step.
template <int32_t Shape>
void colour_of(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count, int32_t matrix, uint8_t* r,
               uint8_t* g, uint8_t* b) {
  constexpr int32_t G = kColourGroups, kBlock = 8 * G;
  const data_form<Shape, G> k(neon_form::kForms.of[matrix]);
  int32_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    using B = lanes<G>;
    const channel_bytes<G> p = pixel_channels<data_form<Shape, G>, G>(B::load(y + i), B::load(u + i), B::load(v + i), k);
#if defined(__aarch64__)
    vst1q_u8(r + i, p.red), vst1q_u8(g + i, p.green), vst1q_u8(b + i, p.blue);
#else
    vst1_u8(r + i, p.red), vst1_u8(g + i, p.green), vst1_u8(b + i, p.blue);
#endif
  }
  // The rest by the scalar step: r, g and b may be y, u and v, so no pixel
  // may be converted twice.
  if (i < count) kScalarPasses.colour(y + i, u + i, v + i, count - i, matrix, r + i, g + i, b + i);
}

// The step of each shape, by the slot a matrix's form names.
template <size_t... S>
colour_pass colour_for(int32_t matrix, std::index_sequence<S...>) {
  static constexpr colour_pass each[] = {colour_of<neon_form::kShapes.code[S]>...};
  return each[neon_form::kShapes.slot_of[matrix]];
}

void colour(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count, int32_t matrix, uint8_t* r,
            uint8_t* g, uint8_t* b) {
  colour_for(matrix, std::make_index_sequence<neon_form::kShapes.count>())(y, u, v, count, matrix, r, g, b);
}

// Lines vectors of 16 bytes (8 or 16 lines of 16 samples) transposed in
// place: with 16, x[s] holds sample s of each line, in order; with 8, x[i]
// holds sample i in its low half and sample i + 8 in its high half.
template <int32_t Lines>
ONDAVEL_INLINE void transpose(uint8x16_t (&x)[Lines]) {
#pragma GCC unroll 16
  for (int32_t l = 0; l < Lines; l += 2) {
    const uint8x16x2_t t = vtrnq_u8(x[l], x[l + 1]);
    x[l] = t.val[0], x[l + 1] = t.val[1];
  }
#pragma GCC unroll 16
  for (int32_t i = 0; i < Lines / 2; ++i) {
    const int32_t l = i / 2 * 4 + i % 2;
    const uint16x8x2_t t = vtrnq_u16(vreinterpretq_u16_u8(x[l]), vreinterpretq_u16_u8(x[l + 2]));
    x[l] = vreinterpretq_u8_u16(t.val[0]), x[l + 2] = vreinterpretq_u8_u16(t.val[1]);
  }
#pragma GCC unroll 16
  for (int32_t i = 0; i < Lines / 2; ++i) {
    const int32_t l = i / 4 * 8 + i % 4;
    const uint32x4x2_t t = vtrnq_u32(vreinterpretq_u32_u8(x[l]), vreinterpretq_u32_u8(x[l + 4]));
    x[l] = vreinterpretq_u8_u32(t.val[0]), x[l + 4] = vreinterpretq_u8_u32(t.val[1]);
  }
  if constexpr (Lines == 16) {
#pragma GCC unroll 8
    for (int32_t l = 0; l < 8; ++l) {
      const uint8x16_t a = x[l], b = x[l + 8];
      x[l] = vcombine_u8(vget_low_u8(a), vget_low_u8(b)), x[l + 8] = vcombine_u8(vget_high_u8(a), vget_high_u8(b));
    }
  }
}

// Where sample s of a transposed block lies when its vectors are stored
// one after another.
template <int32_t Lines>
constexpr int32_t transposed_at(int32_t s) {
  return Lines == 16 || s < 8 ? 16 * s : 16 * (s - 8) + 8;
}

// One sample's lines of each channel, as pixels of 3 or 4 bytes (the first
// register's channel first), to dst; dst moves on by step. 16 lines take
// the whole registers, 8 their low halves. As in store16, the registers are
// fixed and the store written out.
template <int32_t Bytes, int32_t Lines>
ONDAVEL_INLINE void store_pixels(uint8_t*& dst, ptrdiff_t step, uint8x16_t first, uint8x16_t second,
                                 uint8x16_t third) {
#if defined(__aarch64__)
  register uint8x16_t c0 __asm__("v16") = first;
  register uint8x16_t c1 __asm__("v17") = second;
  register uint8x16_t c2 __asm__("v18") = third;
  register uint8x16_t a __asm__("v19") = vdupq_n_u8(0xFF);
  if constexpr (Bytes == 4 && Lines == 16)
    __asm__ volatile("st4 {v16.16b - v19.16b}, [%0], %1" : "+r"(dst) : "r"(step), "w"(c0), "w"(c1), "w"(c2), "w"(a) : "memory");
  else if constexpr (Bytes == 4)
    __asm__ volatile("st4 {v16.8b - v19.8b}, [%0], %1" : "+r"(dst) : "r"(step), "w"(c0), "w"(c1), "w"(c2), "w"(a) : "memory");
  else if constexpr (Lines == 16)
    __asm__ volatile("st3 {v16.16b - v18.16b}, [%0], %1" : "+r"(dst) : "r"(step), "w"(c0), "w"(c1), "w"(c2) : "memory");
  else
    __asm__ volatile("st3 {v16.8b - v18.8b}, [%0], %1" : "+r"(dst) : "r"(step), "w"(c0), "w"(c1), "w"(c2) : "memory");
#else
  register uint8x16_t c0 __asm__("q8") = first;
  register uint8x16_t c1 __asm__("q9") = second;
  register uint8x16_t c2 __asm__("q10") = third;
  register uint8x16_t a __asm__("q11") = vdupq_n_u8(0xFF);
  if constexpr (Bytes == 4 && Lines == 16)
    __asm__ volatile("vst4.8 {d16, d18, d20, d22}, [%0]!\n\tvst4.8 {d17, d19, d21, d23}, [%0], %1"
                     : "+r"(dst) : "r"(step - 32), "w"(c0), "w"(c1), "w"(c2), "w"(a) : "memory");
  else if constexpr (Bytes == 4)
    __asm__ volatile("vst4.8 {d16, d18, d20, d22}, [%0], %1" : "+r"(dst) : "r"(step), "w"(c0), "w"(c1), "w"(c2), "w"(a) : "memory");
  else if constexpr (Lines == 16)
    __asm__ volatile("vst3.8 {d16, d18, d20}, [%0]!\n\tvst3.8 {d17, d19, d21}, [%0], %1"
                     : "+r"(dst) : "r"(step - 24), "w"(c0), "w"(c1), "w"(c2) : "memory");
  else
    __asm__ volatile("vst3.8 {d16, d18, d20}, [%0], %1" : "+r"(dst) : "r"(step), "w"(c0), "w"(c1), "w"(c2) : "memory");
#endif
}

// A block of 8 or 16 lines of UINT8 or INT8 elements turned a quarter:
// each sample's lines lie together, one byte apart (a plane, or one
// channel) or one 3- or 4-byte pixel apart (the channels interleaved, alpha
// last). Blocks of 16 samples are transposed, the last overlapping its
// neighbour; interleaved channels go through a small scratch, as three
// transposed blocks would not fit the registers.
template <int32_t Bytes, int32_t Lines, bool Flip>
void emit_across(const emit_block& e, int32_t red_position) {
  auto turned = [&](int32_t c, int32_t s0, uint8x16_t(&x)[Lines]) {
#pragma GCC unroll 16
    for (int32_t l = 0; l < Lines; ++l) {
      x[l] = vld1q_u8(e.planes[c] + l * e.plane_stride + s0);
      if constexpr (Flip) x[l] = veorq_u8(x[l], vdupq_n_u8(0x80));
    }
    transpose<Lines>(x);
  };
  const ptrdiff_t step = e.sample_step;
  for (int32_t s0 = 0;; s0 += 16) {
    if (s0 + 16 > e.count) s0 = e.count - 16;
    if constexpr (Bytes == 1) {
      for (int32_t c = 0; c < e.channels; ++c) {
        uint8x16_t x[Lines];
        turned(c, s0, x);
        uint8_t* const at = e.origin + s0 * step + e.channel_step[c];
#pragma GCC unroll 16
        for (int32_t i = 0; i < Lines; ++i) {
          if constexpr (Lines == 16) {
            vst1q_u8(at + i * step, x[i]);
          } else {
            vst1_u8(at + i * step, vget_low_u8(x[i]));
            vst1_u8(at + (i + 8) * step, vget_high_u8(x[i]));
          }
        }
      }
    } else {
      uint8_t scratch[3][256];
      for (int32_t c = 0; c < 3; ++c) {
        uint8x16_t x[Lines];
        turned(c, s0, x);
#pragma GCC unroll 16
        for (int32_t i = 0; i < Lines; ++i) vst1q_u8(scratch[c] + 16 * i, x[i]);
      }
      const uint8_t *first = scratch[red_position == 0 ? 0 : 2], *second = scratch[1],
                    *third = scratch[red_position == 0 ? 2 : 0];
      uint8_t* at = e.origin + s0 * step;
#pragma GCC unroll 16
      for (int32_t s = 0; s < 16; ++s) {
        const int32_t k = transposed_at<Lines>(s);  // 8 lines: the low 8 bytes of 16 within the scratch
        store_pixels<Bytes, Lines>(at, step, vld1q_u8(first + k), vld1q_u8(second + k), vld1q_u8(third + k));
      }
    }
    if (s0 + 16 == e.count) return;
  }
}

template <int32_t Bytes>
void emit_across(const emit_block& e, int32_t red_position) {
  const bool flip = e.type == 1;
  if (e.lines == 16) return flip ? emit_across<Bytes, 16, true>(e, red_position) : emit_across<Bytes, 16, false>(e, red_position);
  return flip ? emit_across<Bytes, 8, true>(e, red_position) : emit_across<Bytes, 8, false>(e, red_position);
}

// A float's bits at any byte address: adjacent ones may be stored in pairs.
typedef uint32_t unaligned_bits __attribute__((aligned(1), may_alias));
ONDAVEL_INLINE void put_float(uint8_t* at, uint32_t bits) { *reinterpret_cast<unaligned_bits*>(at) = bits; }

// Sixteen lines of each sample, 4 bytes apart. Stride, when not 0, is the
// planes' stride known at compile time.
template <ptrdiff_t Stride>
ONDAVEL_INLINE void floats_down(const uint8_t* plane, ptrdiff_t stride, const uint32_t* table, uint8_t* at,
                                ptrdiff_t sample_step, int32_t count) {
  const ptrdiff_t lines_apart = Stride != 0 ? Stride : stride;
  for (int32_t s = 0; s < count; ++s, at += sample_step) {
    uint32_t bits[16];
#pragma GCC unroll 16
    for (int32_t l = 0; l < 16; ++l) bits[l] = table[plane[l * lines_apart + s]];
#pragma GCC unroll 16
    for (int32_t l = 0; l < 16; ++l) put_float(at + 4 * l, bits[l]);
  }
}

// FLOAT32 elements: the table's bits, stored as they are (on arm64
// computed instead for a channel whose plan has its formula, where the
// block's shape takes it: formula_emit). Down the lines
// when those lie together (a quarter turn), else along the samples. Each
// sample's bits are all read before any is stored, since the stores may
// alias anything.
#if defined(__aarch64__)
bool formula_emit(const emit_block& e, int32_t c);
#endif

void emit_floats(const emit_block& e) {
  const ptrdiff_t stride = e.plane_stride, line_step = e.line_step, sample_step = e.sample_step;
  const int32_t lines = e.lines, count = e.count;
  for (int32_t c = 0; c < e.channels; ++c) {
#if defined(__aarch64__)
    if (formula_emit(e, c)) continue;
#endif
    const uint32_t* table = e.floats + 256 * c;
    const uint8_t* plane = e.planes[c];
    uint8_t* const origin = e.origin + e.channel_step[c];
    if (line_step == 4 && lines == 16) {
      // The group stage's stride as a constant puts each line's offset in
      // its load.
      if (stride == 256) floats_down<256>(plane, stride, table, origin, sample_step, count);
      else floats_down<0>(plane, stride, table, origin, sample_step, count);
      continue;
    }
    for (int32_t l = 0; l < lines; ++l) {
      const uint8_t* from = plane + l * stride;
      uint8_t* at = origin + l * line_step;
      for (int32_t s = 0; s < count; ++s, at += sample_step) put_float(at, table[from[s]]);
    }
  }
}

bool emit(const emit_block& e) {
  if (e.type == 2) {
    if (e.alpha >= 0) return false;
    emit_floats(e);
    return true;
  }
  if ((e.lines != 16 && e.lines != 8) || e.count < 16) return false;
  if (e.line_step == 1 && e.alpha < 0) {
    emit_across<1>(e, 0);
    return true;
  }
  if (e.channels != 3 || e.channel_step[1] != 1) return false;
  const int32_t red = int32_t(e.channel_step[0]);
  if (!((red == 0 && e.channel_step[2] == 2) || (red == 2 && e.channel_step[2] == 0))) return false;
  if (e.line_step == 3 && e.alpha < 0) {
    emit_across<3>(e, red);
    return true;
  }
  if (e.line_step == 4 && e.alpha == 3) {
    emit_across<4>(e, red);
    return true;
  }
  return false;
}


#if defined(__aarch64__)
// The colour and emit steps in one, for the shapes a quarter turn gives:
// each block of 16 samples of every line is turned through a scratch (so
// sample s's lines lie together), then each sample's lines go through the
// matrix in tensor-row order and out as pixels, a plane's bytes, or the
// float table's bits. Other blocks are coloured line by line, then emitted.

// Colours the block's lines into a stage of its own, eight at a time (the
// stack is the pass's), then emits that.
__attribute__((noinline)) void colour_then_emit(const emit_block& e, int32_t matrix) {
  constexpr int32_t kLines = 8, kRun = 256;
  uint8_t rgb[3][kLines * kRun], neutral[kRun];
  for (int32_t i = 0; i < kRun; i += 16) vst1q_u8(neutral + i, vdupq_n_u8(128));
  const bool gray = e.channels == 1;
  for (int32_t l0 = 0; l0 < e.lines; l0 += kLines) {
    for (int32_t s0 = 0; s0 < e.count; s0 += kRun) {
      const int32_t lines = e.lines - l0 < kLines ? e.lines - l0 : kLines;
      const int32_t n = e.count - s0 < kRun ? e.count - s0 : kRun;
      emit_block run = e;
      run.lines = lines, run.count = n, run.origin = e.origin + l0 * e.line_step + s0 * e.sample_step;
      const ptrdiff_t from = l0 * e.plane_stride + s0;
      for (int32_t l = 0; l < lines; ++l) {
        const ptrdiff_t at = from + l * e.plane_stride;
        colour(e.planes[0] + at, gray ? neutral : e.planes[1] + at, gray ? neutral : e.planes[2] + at, n, matrix,
               rgb[0] + l * kRun, rgb[1] + l * kRun, rgb[2] + l * kRun);
      }
      for (int32_t c = 0; c < 3; ++c) run.planes[c] = rgb[c];
      run.plane_stride = kRun;
      if (!emit(run)) kScalarPasses.emit(run);
    }
  }
}

#if defined(__aarch64__)
// Sixteen lines of 16 bytes, stride apart, turned into t: t[16 s + l] is
// line l's byte s. Byte-interleaving stores of four lines at a time make
// words of four lines' bytes (scratch, 256 bytes: lines 4 g .. 4 g + 3 at
// 64 g), and word-interleaving stores of those put each sample's lines
// together: fewer steps than a transpose in registers.
ONDAVEL_INLINE void words_turned(const uint8_t* scratch, uint8_t* t) {
  __asm__ volatile(
      "ldr q16, [%[r]]\n\tldr q17, [%[r], #64]\n\tldr q18, [%[r], #128]\n\tldr q19, [%[r], #192]\n\t"
      "st4 {v16.4s - v19.4s}, [%[t]], #64\n\t"
      "ldr q16, [%[r], #16]\n\tldr q17, [%[r], #80]\n\tldr q18, [%[r], #144]\n\tldr q19, [%[r], #208]\n\t"
      "st4 {v16.4s - v19.4s}, [%[t]], #64\n\t"
      "ldr q16, [%[r], #32]\n\tldr q17, [%[r], #96]\n\tldr q18, [%[r], #160]\n\tldr q19, [%[r], #224]\n\t"
      "st4 {v16.4s - v19.4s}, [%[t]], #64\n\t"
      "ldr q16, [%[r], #48]\n\tldr q17, [%[r], #112]\n\tldr q18, [%[r], #176]\n\tldr q19, [%[r], #240]\n\t"
      "st4 {v16.4s - v19.4s}, [%[t]]"
      : [t] "+r"(t)
      : [r] "r"(scratch)
      : "v16", "v17", "v18", "v19", "memory");
}

ONDAVEL_INLINE void turn_lines(const uint8_t* from, ptrdiff_t stride, uint8_t* t, uint8_t* scratch) {
  uint8_t* w = scratch;
  __asm__ volatile(
      "ld1 {v16.16b}, [%[p]], %[s]\n\tld1 {v17.16b}, [%[p]], %[s]\n\tld1 {v18.16b}, [%[p]], %[s]\n\t"
      "ld1 {v19.16b}, [%[p]], %[s]\n\tld1 {v20.16b}, [%[p]], %[s]\n\tld1 {v21.16b}, [%[p]], %[s]\n\t"
      "ld1 {v22.16b}, [%[p]], %[s]\n\tld1 {v23.16b}, [%[p]], %[s]\n\tld1 {v24.16b}, [%[p]], %[s]\n\t"
      "ld1 {v25.16b}, [%[p]], %[s]\n\tld1 {v26.16b}, [%[p]], %[s]\n\tld1 {v27.16b}, [%[p]], %[s]\n\t"
      "ld1 {v28.16b}, [%[p]], %[s]\n\tld1 {v29.16b}, [%[p]], %[s]\n\tld1 {v30.16b}, [%[p]], %[s]\n\t"
      "ld1 {v31.16b}, [%[p]]\n\t"
      "st4 {v16.16b - v19.16b}, [%[w]], #64\n\tst4 {v20.16b - v23.16b}, [%[w]], #64\n\t"
      "st4 {v24.16b - v27.16b}, [%[w]], #64\n\tst4 {v28.16b - v31.16b}, [%[w]]"
      : [p] "+r"(from), [w] "+r"(w)
      : [s] "r"(stride)
      : "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29",
        "v30", "v31", "memory");
  words_turned(scratch, t);
}

// Four lines' 16 samples each by a lookup into its window (64 bytes at
// window[k]), byte-interleaved into the 64 bytes at w as turn_lines makes
// them; with a second set of indices (an interleaved row's odd bytes) the
// same into w2.
ONDAVEL_INLINE void four_gathered(const uint8_t* const (&window)[4], uint8x16_t at, uint8_t* w) {
  __asm__ volatile(
      "ld1 {v0.16b - v3.16b}, [%[a]]\n\ttbl v16.16b, {v0.16b - v3.16b}, %[i].16b\n\t"
      "ld1 {v0.16b - v3.16b}, [%[b]]\n\ttbl v17.16b, {v0.16b - v3.16b}, %[i].16b\n\t"
      "ld1 {v0.16b - v3.16b}, [%[c]]\n\ttbl v18.16b, {v0.16b - v3.16b}, %[i].16b\n\t"
      "ld1 {v0.16b - v3.16b}, [%[d]]\n\ttbl v19.16b, {v0.16b - v3.16b}, %[i].16b\n\t"
      "st4 {v16.16b - v19.16b}, [%[w]]"
      :
      : [a] "r"(window[0]), [b] "r"(window[1]), [c] "r"(window[2]), [d] "r"(window[3]), [i] "w"(at), [w] "r"(w)
      : "v0", "v1", "v2", "v3", "v16", "v17", "v18", "v19", "memory");
}
ONDAVEL_INLINE void four_gathered(const uint8_t* const (&window)[4], uint8x16_t at, uint8x16_t odd, uint8_t* w,
                                  uint8_t* w2) {
  __asm__ volatile(
      "ld1 {v0.16b - v3.16b}, [%[a]]\n\ttbl v16.16b, {v0.16b - v3.16b}, %[i].16b\n\t"
      "tbl v20.16b, {v0.16b - v3.16b}, %[o].16b\n\t"
      "ld1 {v0.16b - v3.16b}, [%[b]]\n\ttbl v17.16b, {v0.16b - v3.16b}, %[i].16b\n\t"
      "tbl v21.16b, {v0.16b - v3.16b}, %[o].16b\n\t"
      "ld1 {v0.16b - v3.16b}, [%[c]]\n\ttbl v18.16b, {v0.16b - v3.16b}, %[i].16b\n\t"
      "tbl v22.16b, {v0.16b - v3.16b}, %[o].16b\n\t"
      "ld1 {v0.16b - v3.16b}, [%[d]]\n\ttbl v19.16b, {v0.16b - v3.16b}, %[i].16b\n\t"
      "tbl v23.16b, {v0.16b - v3.16b}, %[o].16b\n\t"
      "st4 {v16.16b - v19.16b}, [%[w]]\n\tst4 {v20.16b - v23.16b}, [%[x]]"
      :
      : [a] "r"(window[0]), [b] "r"(window[1]), [c] "r"(window[2]), [d] "r"(window[3]), [i] "w"(at), [o] "w"(odd),
        [w] "r"(w), [x] "r"(w2)
      : "v0", "v1", "v2", "v3", "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "memory");
}

// The same floats by arithmetic, for a channel whose plan holds constants
// {K, s, r, ml}: x = 2^15 + v made by TBL from the byte and 0x47 (x's
// float bits are 0x47, 0, v, 0 from the top), d = x - K = v - mh exact
// (mh, the mean on a grid of 2^-8, K = 2^15 + mh), then a quotient by the
// reciprocal r = 1/s and one step of correction on the residual of the
// whole mean: q = d r, q' = q + ((d - q s) - ml) r. Vector division would
// take 10 cycles a register on Cortex-A55 (as modelled), 40 for 16 floats.
// Exact (ml 0) leaves out the subtraction of ml. Two samples a round; the
// plan has checked that the result is the table's for every byte.
alignas(16) constexpr uint8_t kFloatBytes[64] = {
    0xFF, 0, 0xFF, 16, 0xFF, 1,  0xFF, 16, 0xFF, 2,  0xFF, 16, 0xFF, 3,  0xFF, 16,
    0xFF, 4, 0xFF, 16, 0xFF, 5,  0xFF, 16, 0xFF, 6,  0xFF, 16, 0xFF, 7,  0xFF, 16,
    0xFF, 8, 0xFF, 16, 0xFF, 9,  0xFF, 16, 0xFF, 10, 0xFF, 16, 0xFF, 11, 0xFF, 16,
    0xFF, 12, 0xFF, 16, 0xFF, 13, 0xFF, 16, 0xFF, 14, 0xFF, 16, 0xFF, 15, 0xFF, 16};

#define ONDAVEL_FLOAT_OPS(op, b)                                                                             \
  op " v0.4s, v0.4s, " b "\n\t" op " v1.4s, v1.4s, " b "\n\t" op " v2.4s, v2.4s, " b "\n\t" op " v3.4s, v3.4s, " \
  b "\n\t" op " v4.4s, v4.4s, " b "\n\t" op " v5.4s, v5.4s, " b "\n\t" op " v6.4s, v6.4s, " b "\n\t" op         \
  " v7.4s, v7.4s, " b "\n\t"

// The rounds, each the loop's body with ML between the residual and the
// correction.
#define ONDAVEL_FORMULA_LOOP(ML)                                                                              \
  "ld1 {v20.16b - v23.16b}, [%[bytes]]\n\t"                                                                   \
  "ld1r {v24.4s}, [%[k]], #4\n\tld1r {v25.4s}, [%[k]], #4\n\tld1r {v26.4s}, [%[k]], #4\n\t"                   \
  "ld1r {v27.4s}, [%[k]]\n\t"                                                                                 \
  "movi v29.16b, #0x47\n\tmovi v31.16b, #0x47\n\t"                                                            \
  "1:\n\t"                                                                                                    \
  "ldr q28, [%[v]], #16\n\tldr q30, [%[v]], #16\n\t"                                                          \
  "tbl v0.16b, {v28.16b, v29.16b}, v20.16b\n\ttbl v1.16b, {v28.16b, v29.16b}, v21.16b\n\t"                    \
  "tbl v2.16b, {v28.16b, v29.16b}, v22.16b\n\ttbl v3.16b, {v28.16b, v29.16b}, v23.16b\n\t"                    \
  "tbl v4.16b, {v30.16b, v31.16b}, v20.16b\n\ttbl v5.16b, {v30.16b, v31.16b}, v21.16b\n\t"                    \
  "tbl v6.16b, {v30.16b, v31.16b}, v22.16b\n\ttbl v7.16b, {v30.16b, v31.16b}, v23.16b\n\t"                    \
  ONDAVEL_FLOAT_OPS("fsub", "v24.4s")                                                                         \
  "fmul v8.4s, v0.4s, v26.4s\n\tfmul v9.4s, v1.4s, v26.4s\n\tfmul v10.4s, v2.4s, v26.4s\n\t"                  \
  "fmul v11.4s, v3.4s, v26.4s\n\tfmul v12.4s, v4.4s, v26.4s\n\tfmul v13.4s, v5.4s, v26.4s\n\t"                \
  "fmul v14.4s, v6.4s, v26.4s\n\tfmul v15.4s, v7.4s, v26.4s\n\t"                                              \
  "fmls v0.4s, v8.4s, v25.4s\n\tfmls v1.4s, v9.4s, v25.4s\n\tfmls v2.4s, v10.4s, v25.4s\n\t"                  \
  "fmls v3.4s, v11.4s, v25.4s\n\tfmls v4.4s, v12.4s, v25.4s\n\tfmls v5.4s, v13.4s, v25.4s\n\t"                \
  "fmls v6.4s, v14.4s, v25.4s\n\tfmls v7.4s, v15.4s, v25.4s\n\t"                                              \
  ML                                                                                                          \
  "fmla v8.4s, v0.4s, v26.4s\n\tfmla v9.4s, v1.4s, v26.4s\n\tfmla v10.4s, v2.4s, v26.4s\n\t"                  \
  "fmla v11.4s, v3.4s, v26.4s\n\tfmla v12.4s, v4.4s, v26.4s\n\tfmla v13.4s, v5.4s, v26.4s\n\t"                \
  "fmla v14.4s, v6.4s, v26.4s\n\tfmla v15.4s, v7.4s, v26.4s\n\t"                                              \
  "st1 {v8.4s - v11.4s}, [%[at]], %[step]\n\tst1 {v12.4s - v15.4s}, [%[at]], %[step]\n\t"                     \
  "subs %[n], %[n], #1\n\tb.ne 1b"

template <bool Exact>
ONDAVEL_INLINE void formula_floats(const uint8_t* values, const float* constants, uint8_t* at, ptrdiff_t step,
                                   int64_t rounds) {
#define ONDAVEL_FORMULA_OPERANDS                                                                                \
  : [v] "+r"(values), [k] "+r"(constants), [at] "+r"(at), [n] "+r"(rounds)                                     \
  : [bytes] "r"(kFloatBytes), [step] "r"(step)                                                                 \
  : "cc", "memory", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12", "v13",   \
    "v14", "v15", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31"
  if constexpr (Exact)
    __asm__ volatile(ONDAVEL_FORMULA_LOOP("") ONDAVEL_FORMULA_OPERANDS);
  else
    __asm__ volatile(ONDAVEL_FORMULA_LOOP(ONDAVEL_FLOAT_OPS("fsub", "v27.4s")) ONDAVEL_FORMULA_OPERANDS);
#undef ONDAVEL_FORMULA_OPERANDS
}
#undef ONDAVEL_FORMULA_LOOP
#undef ONDAVEL_FLOAT_OPS

// The formula's rounds as a call (the asm's registers saved once a call).
__attribute__((noinline)) void formula_run(const uint8_t* values, const float* constants, uint8_t* at,
                                           ptrdiff_t step, int64_t rounds) {
  if (constants[3] == 0) formula_floats<true>(values, constants, at, step, rounds);
  else formula_floats<false>(values, constants, at, step, rounds);
}

// The three channels of 16 turned samples from s0 (turned[c][16 s + l]),
// each by its plan: by formula, or looked up. One call for all three.
void channel_floats(const uint8_t* values, const uint32_t* table, uint8_t* at, ptrdiff_t step);
__attribute__((noinline)) void planned_floats(const emit_block& e, const uint8_t (&turned)[3][256], int32_t s0) {
  const ptrdiff_t step = e.sample_step;
  for (int32_t c = 0; c < 3; ++c) {
    uint8_t* const at = e.origin + e.channel_step[c] + s0 * step;
    if (e.plan != nullptr && e.plan->formula[c]) {
      const float* k = e.plan->constants[c];
      if (k[3] == 0) formula_floats<true>(turned[c], k, at, step, 8);
      else formula_floats<false>(turned[c], k, at, step, 8);
    } else {
      channel_floats(turned[c], e.floats + 256 * c, at, step);
    }
  }
}

// A channel's floats by its formula where the plan has one and the
// block's shape takes it: down 16 lines 4 bytes apart (turned through a
// scratch, the last 16 samples overlapping their neighbours), or along
// lines whose elements lie together; else false, for the table.
bool formula_emit(const emit_block& e, int32_t c) {
  if (e.plan == nullptr || !e.plan->formula[c]) return false;
  const float* k = e.plan->constants[c];
  auto run = [&](const uint8_t* values, uint8_t* at, ptrdiff_t step, int64_t rounds) {
    formula_run(values, k, at, step, rounds);
  };
  const uint8_t* plane = e.planes[c];
  uint8_t* const origin = e.origin + e.channel_step[c];
  const int32_t count = e.count;
  if (e.line_step == 4 && e.lines == 16) {
    if (count < 16) return false;
    alignas(16) uint8_t turned[256], scratch[256];
    for (int32_t s0 = 0;; s0 += 16) {
      if (s0 + 16 > count) s0 = count - 16;
      turn_lines(plane + s0, e.plane_stride, turned, scratch);
      run(turned, origin + s0 * e.sample_step, e.sample_step, 8);
      if (s0 + 16 == count) return true;
    }
  }
  if (e.sample_step != 4 || count < 32) return false;
  for (int32_t l = 0; l < e.lines; ++l) {
    const uint8_t* from = plane + l * e.plane_stride;
    uint8_t* at = origin + l * e.line_step;
    run(from, at, 64, count / 32);
    if (count % 32 != 0) run(from + count - 32, at + 4 * (count - 32), 64, 1);
  }
  return true;
}

// Whether the formula with these constants, run as the emit runs it, gives
// the 256 elements of table.
bool formula_gives(const uint32_t* table, const float* constants) {
  alignas(16) uint8_t values[256];
  alignas(16) uint32_t got[256];
  uint8x16_t v = vcombine_u8(vcreate_u8(0x0706050403020100u), vcreate_u8(0x0f0e0d0c0b0a0908u));
  for (int32_t i = 0; i < 256; i += 16, v = vaddq_u8(v, vdupq_n_u8(16))) vst1q_u8(values + i, v);
  // values[16 s + l] = 16 s + l: sample s's 64 bytes are elements 16 s .. 16 s + 15.
  formula_run(values, constants, reinterpret_cast<uint8_t*>(got), 64, 8);
  uint32x4_t differ = vdupq_n_u32(0);
  for (int32_t i = 0; i < 256; i += 4) differ = vorrq_u32(differ, veorq_u32(vld1q_u32(got + i), vld1q_u32(table + i)));
  return vmaxvq_u32(differ) == 0;
}

inline float float_step(float f, int32_t by) {
  return __builtin_bit_cast(float, __builtin_bit_cast(uint32_t, f) + uint32_t(by));
}

// A channel's plan: a mean m and a deviation s read off the table (its
// elements round (v - m) / s, as the builders make them), and the
// formula's constants for them and for their neighbours a float's step
// away, the first whose floats are the table's; or none, and the table.
bool channel_plan(const uint32_t* table, float* constants) {
  auto element = [&](int32_t v) { return double(__builtin_bit_cast(float, table[v])); };
  const double first = element(0), last = element(255);
  const double slope = (last - first) / 255;
  if (!__builtin_isfinite(slope) || slope == 0) return false;
  // The mean from the byte nearest it, whose element is smallest; the
  // deviation from the end farther from it, whose element is largest.
  double s = 1 / slope, m = -first * s;
  const int32_t near = m < 0 ? 0 : m > 255 ? 255 : int32_t(m + 0.5);
  m = near - element(near) * s;
  const int32_t far = m < 127.5 ? 255 : 0;
  s = (far - m) / element(far);
  if (!__builtin_isfinite(m) || !__builtin_isfinite(s) || s == 0) return false;
  constexpr int32_t kSteps[3] = {0, 1, -1};
  for (int32_t dm : kSteps) {
    for (int32_t ds : kSteps) {
      const float mean = float_step(float(m), dm), deviation = float_step(float(s), ds);
      const double high = __builtin_round(double(mean) * 256) / 256;  // on the grid of 2^-8
      constants[0] = float(32768 + high);
      constants[1] = deviation;
      constants[2] = 1 / deviation;
      constants[3] = float(double(mean) - high);
      if (formula_gives(table, constants)) return true;
    }
  }
  return false;
}

void plan_floats(const uint32_t* floats, int32_t channels, float_plan* plan) {
  for (int32_t c = 0; c < 3; ++c) plan->formula[c] = c < channels && channel_plan(floats + 256 * c, plan->constants[c]);
}

// One channel's floats of 16 turned samples (values[16 s + l]), sample
// s's 64 bytes at at + s * step, each the table's bits by a scalar load: a
// lookup by TBL over the table's byte planes takes fewer instructions but,
// modelled, more than twice the cycles on Cortex-A76 and more on A55 too.
__attribute__((noinline)) void channel_floats(const uint8_t* values, const uint32_t* table, uint8_t* at,
                                              ptrdiff_t step) {
  for (int32_t s = 0; s < 16; ++s, values += 16, at += step) {
    uint32_t bits[16];
#pragma GCC unroll 16
    for (int32_t l = 0; l < 16; ++l) bits[l] = table[values[l]];
#pragma GCC unroll 16
    for (int32_t l = 0; l < 16; ++l) put_float(at + 4 * l, bits[l]);
  }
}

// A block's turned Y, U and V from the stage's planes.
struct staged_tiles {
  const emit_block& e;
  ONDAVEL_INLINE void turn(int32_t s0, uint8_t (&turned)[3][256], uint8_t* scratch) const {
    for (int32_t c = 0; c < 3; ++c) turn_lines(e.planes[c] + s0, e.plane_stride, turned[c], scratch);
  }
};

// The elements of a block of 16 lines' turned samples, the tiles from
// Tiles: Bytes 1 (a plane, or one channel of NCHW), 3 or 4 (interleaved,
// red first or blue first, alpha last), or 0 for the floats of planar
// channels; Flip for INT8.
// Form: a data_form or, for a matrix with fixed steps, its folded_form.
template <typename Form, int32_t Bytes, bool Flip, bool RedFirst, typename Tiles>
void colour_tiles(const emit_block& e, const Tiles& tiles, int32_t matrix) {
  const Form k(neon_form::kForms.of[matrix]);
  uint8_t turned[3][256], scratch[512];
  const ptrdiff_t step = e.sample_step;
  for (int32_t s0 = 0;; s0 += 16) {
    if (s0 + 16 > e.count) s0 = e.count - 16;  // the last block overlaps its neighbour
    tiles.turn(s0, turned, scratch);
    uint8_t* at = e.origin + s0 * step;
    for (int32_t s = 0; s < 16; ++s) {
      channel_bytes<2> p = pixel_channels<Form, 2>(vld1q_u8(turned[0] + 16 * s), vld1q_u8(turned[1] + 16 * s),
                                                   vld1q_u8(turned[2] + 16 * s), k);
      if constexpr (Flip) {
        p.red = veorq_u8(p.red, vdupq_n_u8(0x80));
        p.green = veorq_u8(p.green, vdupq_n_u8(0x80));
        p.blue = veorq_u8(p.blue, vdupq_n_u8(0x80));
      }
      if constexpr (Bytes == 0) {
        // The colour bytes over the turned luma, which this sample no longer needs.
        vst1q_u8(turned[0] + 16 * s, p.red), vst1q_u8(turned[1] + 16 * s, p.green), vst1q_u8(turned[2] + 16 * s, p.blue);
      } else if constexpr (Bytes == 1) {
        vst1q_u8(at + e.channel_step[0], p.red), vst1q_u8(at + e.channel_step[1], p.green);
        vst1q_u8(at + e.channel_step[2], p.blue);
        at += step;
      } else {
        store_pixels<Bytes, 16>(at, step, RedFirst ? p.red : p.blue, p.green, RedFirst ? p.blue : p.red);
      }
    }
    if constexpr (Bytes == 0)  // a call of its own: the matrix's loop keeps its constants in registers
      planned_floats(e, turned, s0);
    if (s0 + 16 == e.count) return;
  }
}

template <int32_t Code, int32_t Bytes, bool Flip, bool RedFirst>
void colour_across(const emit_block& e, int32_t matrix) {
  colour_tiles<typename code_forms<Code>::template of<2>, Bytes, Flip, RedFirst>(e, staged_tiles{e}, matrix);
}

// A block's turned Y, U and V straight from sampled rows, sixteen lines of
// one row each over pixels of one tap: each run's offsets made as
// sample_runs makes them, once for the lines, and four lines gathered and
// interleaved at a time. The chroma row's even bytes are the plane even
// (1 for U, 2 for V), its odd ones the other.
struct sampled_tiles {
  const int32_t *luma_starts, *chroma_starts;
  int32_t luma_last, chroma_last;  // the last byte each may read
  int32_t even, odd;
  const uint8_t* luma_rows[16];
  const uint8_t* chroma_rows[16];

  // The window's first byte for the run from s0, and the run's offsets in it.
  template <int32_t Step>
  static ONDAVEL_INLINE int32_t window_of(const int32_t* starts, int32_t last, uint8x16_t* at) {
    const int32_t first = starts[0] * Step;
    const int32_t from = first < last - (kSampleWindow - 1) ? first : last - (kSampleWindow - 1);
    uint8x16_t o = low_bytes(starts);
    if constexpr (Step == 2) o = vaddq_u8(o, o);
    *at = vaddq_u8(o, vdupq_n_u8(uint8_t(-from)));
    return from;
  }

  ONDAVEL_INLINE void turn(int32_t s0, uint8_t (&turned)[3][256], uint8_t* scratch) const {
    uint8x16_t at;
    int32_t from = window_of<1>(luma_starts + s0, luma_last, &at);
    for (int32_t g = 0; g < 16; g += 4) {
      const uint8_t* const w[4] = {luma_rows[g] + from, luma_rows[g + 1] + from, luma_rows[g + 2] + from,
                                   luma_rows[g + 3] + from};
      four_gathered(w, at, scratch + 16 * g);
    }
    words_turned(scratch, turned[0]);
    from = window_of<2>(chroma_starts + s0, chroma_last, &at);
    const uint8x16_t odd_at = vaddq_u8(at, vdupq_n_u8(1));
    for (int32_t g = 0; g < 16; g += 4) {
      const uint8_t* const w[4] = {chroma_rows[g] + from, chroma_rows[g + 1] + from, chroma_rows[g + 2] + from,
                                   chroma_rows[g + 3] + from};
      four_gathered(w, at, odd_at, scratch + 16 * g, scratch + 256 + 16 * g);
    }
    words_turned(scratch, turned[even]);
    words_turned(scratch + 256, turned[odd]);
  }
};

template <int32_t Code, int32_t Bytes, bool Flip, bool RedFirst>
void sampled_across(const emit_block& e, const sampled_tiles& tiles, int32_t matrix) {
  colour_tiles<typename code_forms<Code>::template of<2>, Bytes, Flip, RedFirst>(e, tiles, matrix);
}

typedef void (*sampled_colour)(const emit_block&, const sampled_tiles&, int32_t matrix);

// The step of each step code, by the matrix's slot among them.
template <int32_t Bytes, bool Flip, bool RedFirst, size_t... S>
sampled_colour sampled_for(int32_t matrix, std::index_sequence<S...>) {
  static constexpr sampled_colour each[] = {sampled_across<neon_form::kStepCodes.code[S], Bytes, Flip, RedFirst>...};
  return each[neon_form::kStepCodes.slot_of[matrix]];
}

template <int32_t Bytes, bool RedFirst>
sampled_colour sampled_typed(const emit_block& e, int32_t matrix) {
  constexpr auto all = std::make_index_sequence<neon_form::kStepCodes.count>();
  return e.type == 1 ? sampled_for<Bytes, true, RedFirst>(matrix, all) : sampled_for<Bytes, false, RedFirst>(matrix, all);
}

// Whether each run from s0 (16 samples at step, the pair's odd byte with
// it) lies within one window.
inline bool runs_in_windows(const int32_t* starts, int32_t count, int32_t step, int32_t pair) {
  const int32_t most = (kSampleWindow - 1 - pair) / step;  // the widest run's last start less its first
  int32_t s0 = 0;
  for (; s0 + 16 <= count; s0 += 16)
    if (starts[s0 + 15] - starts[s0] > most) return false;
  return s0 == count || starts[count - 1] - starts[count - 16] <= most;
}

// The 3- and 4-byte pixels of a turned block of 16 sampled lines, U and V
// from an interleaved row; other shapes take the steps apart.
bool sample_emit(const filter_block& y, const filter_block& c, const emit_block& e, int32_t matrix) {
  if (e.lines != 16 || y.lines != 16 || c.lines != 16 || e.count < 16 || e.channels != 3 || e.type == 2 ||
      y.taps != 1 || c.taps != 1 || y.step != 1 || c.step != 2 || c.second == nullptr)
    return false;
  const int32_t red = int32_t(e.channel_step[0]);
  if (e.channel_step[1] != 1 || !((red == 0 && e.channel_step[2] == 2) || (red == 2 && e.channel_step[2] == 0)))
    return false;
  sampled_colour f = nullptr;
  if (e.line_step == 3 && e.alpha < 0) f = red == 0 ? sampled_typed<3, true>(e, matrix) : sampled_typed<3, false>(e, matrix);
  if (e.line_step == 4 && e.alpha == 3) f = red == 0 ? sampled_typed<4, true>(e, matrix) : sampled_typed<4, false>(e, matrix);
  if (f == nullptr) return false;
  sampled_tiles t;
  t.luma_starts = y.starts, t.chroma_starts = c.starts;
  t.luma_last = y.starts[y.count - 1], t.chroma_last = c.starts[c.count - 1] * 2 + 1;
  if (t.luma_last < kSampleWindow - 1 || t.chroma_last < kSampleWindow - 1 || !runs_in_windows(y.starts, y.count, 1, 0) ||
      !runs_in_windows(c.starts, c.count, 2, 1))
    return false;
  for (int32_t l = 0; l < 16; ++l) {
    const line_rows &luma = y.rows[l], &chroma = c.rows[l];
    if ((luma.count | chroma.count) != 1) return false;
    t.luma_rows[l] = y.plane + luma.low * y.row_stride;
    t.chroma_rows[l] = c.plane + chroma.low * c.row_stride;
  }
  t.even = c.out == e.planes[2] ? 2 : 1, t.odd = 3 - t.even;
  f(e, t, matrix);
  return true;
}

typedef void (*across_colour)(const emit_block&, int32_t matrix);

template <int32_t Bytes, bool Flip, bool RedFirst, size_t... S>
across_colour across_for(int32_t matrix, std::index_sequence<S...>) {
  static constexpr across_colour each[] = {colour_across<neon_form::kStepCodes.code[S], Bytes, Flip, RedFirst>...};
  return each[neon_form::kStepCodes.slot_of[matrix]];
}

template <int32_t Bytes, bool RedFirst = true>
across_colour across_typed(const emit_block& e, int32_t matrix) {
  constexpr auto all = std::make_index_sequence<neon_form::kStepCodes.count>();
  return e.type == 1 ? across_for<Bytes, true, RedFirst>(matrix, all) : across_for<Bytes, false, RedFirst>(matrix, all);
}

// The turned block's function, or null where it is not one (eight lines
// are coloured line by line).
across_colour across_of(const emit_block& e, int32_t matrix) {
  if (e.lines != 16 || e.count < 16 || e.channels != 3) return nullptr;
  if (e.type == 2)
    return e.line_step == 4 && e.alpha < 0 ? across_for<0, false, true>(matrix, std::make_index_sequence<neon_form::kStepCodes.count>())
                                           : nullptr;
  if (e.line_step == 1 && e.alpha < 0) return across_typed<1>(e, matrix);
  const int32_t red = int32_t(e.channel_step[0]);
  if (e.channel_step[1] != 1 || !((red == 0 && e.channel_step[2] == 2) || (red == 2 && e.channel_step[2] == 0)))
    return nullptr;
  if (e.line_step == 3 && e.alpha < 0) return red == 0 ? across_typed<3, true>(e, matrix) : across_typed<3, false>(e, matrix);
  if (e.line_step == 4 && e.alpha == 3) return red == 0 ? across_typed<4, true>(e, matrix) : across_typed<4, false>(e, matrix);
  return nullptr;
}
#endif

void colour_emit(const emit_block& e, int32_t matrix) {
  // A grey that is the luma itself is emitted as it is.
  if (e.channels == 1 && gray_is_luma(matrix_of(matrix_id(matrix)))) {
    if (!emit(e)) kScalarPasses.emit(e);
    return;
  }
#if defined(__aarch64__)
  if (const across_colour f = across_of(e, matrix)) return f(e, matrix);
#endif
  colour_then_emit(e, matrix);
}

#endif  // __aarch64__
