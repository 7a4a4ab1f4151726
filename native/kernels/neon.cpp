// The NEON kernel, for arm64-v8a and (where the CPU has it) armeabi-v7a:
// every matrix, byte order and chroma arrangement, each matrix in its exact
// 16-bit form of neon_form.h.
//
// Each V, U pair's chroma parts are formed once and serve the 2 x 2 pixels
// the pair covers: a de-interleaving load splits each luma row into even
// and odd pixels, so that chroma lane i lines up with pixel 2i in one vector
// and pixel 2i + 1 in the other. The even and odd channel bytes are merged
// back into pixel order with one shift-insert per channel, and an
// interleaving store lays them down; the byte orders differ only in which
// registers it takes.
//
// One step serves both loops: 32 pixels of each row from two groups of
// eight chroma lanes (arm64), and 16 from one (arm64's tail, v7's loop).
#include <arm_neon.h>
#include <stdint.h>

#include "../byte_order.h"
#include "../cpu_features.h"
#include "neon_form.h"
#include "neon_place.h"
#include "row_kernel.h"
#include "tile_placing.h"

namespace ondavel {
namespace {

#define ONDAVEL_INLINE __attribute__((always_inline)) inline

using neon_form::matrix_form;
using neon_form::part;

// G groups of eight byte lanes: the 8-bit steps act on all of them, the
// widening ones on group I.
template <int32_t G>
struct lanes;

template <>
struct lanes<1> {
  typedef uint8x8_t bytes;
  typedef uint8x8x2_t pair;
  static ONDAVEL_INLINE bytes dup(uint8_t c) { return vdup_n_u8(c); }
  static ONDAVEL_INLINE bytes load(const uint8_t* p) { return vld1_u8(p); }
  static ONDAVEL_INLINE pair load2(const uint8_t* p) { return vld2_u8(p); }
  template <int N>
  static ONDAVEL_INLINE bytes shr(bytes x) { return vshr_n_u8(x, N); }
  template <int N>
  static ONDAVEL_INLINE bytes rshr(bytes x) { return vrshr_n_u8(x, N); }
  static ONDAVEL_INLINE bytes hadd(bytes a, bytes b) { return vhadd_u8(a, b); }
  static ONDAVEL_INLINE bytes rhadd(bytes a, bytes b) { return vrhadd_u8(a, b); }
  static ONDAVEL_INLINE bytes eor(bytes a, bytes b) { return veor_u8(a, b); }
  // Both halves less c, saturated: v7 takes them as one q register.
  static ONDAVEL_INLINE pair qsub(pair y, uint8_t c) {
#if defined(__aarch64__)
    y.val[0] = vqsub_u8(y.val[0], vdup_n_u8(c));
    y.val[1] = vqsub_u8(y.val[1], vdup_n_u8(c));
#else
    const uint8x16_t both = vqsubq_u8(vcombine_u8(y.val[0], y.val[1]), vdupq_n_u8(c));
    y.val[0] = vget_low_u8(both);
    y.val[1] = vget_high_u8(both);
#endif
    return y;
  }
  template <int I>
  static ONDAVEL_INLINE uint16x8_t addw(uint16x8_t a, bytes x) { return vaddw_u8(a, x); }
  template <int I>
  static ONDAVEL_INLINE uint16x8_t subw(uint16x8_t a, bytes x) { return vsubw_u8(a, x); }
  template <int I>
  static ONDAVEL_INLINE uint16x8_t mlal(uint16x8_t a, bytes x, bytes k) { return vmlal_u8(a, x, k); }
  template <int I>
  static ONDAVEL_INLINE uint16x8_t mull(bytes x, bytes k) { return vmull_u8(x, k); }
  template <int I, int N>
  static ONDAVEL_INLINE uint16x8_t shll(bytes x) { return vshll_n_u8(x, N); }
};

#if defined(__aarch64__)
template <>
struct lanes<2> {
  typedef uint8x16_t bytes;
  typedef uint8x16x2_t pair;
  // Opaque to GCC, which would otherwise keep an 8-byte copy of each
  // constant for the low halves, or rebuild it in the loop.
  static ONDAVEL_INLINE bytes dup(uint8_t c) {
    bytes k = vdupq_n_u8(c);
    __asm__("" : "+w"(k));
    return k;
  }
  static ONDAVEL_INLINE bytes load(const uint8_t* p) { return vld1q_u8(p); }
  static ONDAVEL_INLINE pair load2(const uint8_t* p) { return vld2q_u8(p); }
  template <int N>
  static ONDAVEL_INLINE bytes shr(bytes x) { return vshrq_n_u8(x, N); }
  template <int N>
  static ONDAVEL_INLINE bytes rshr(bytes x) { return vrshrq_n_u8(x, N); }
  static ONDAVEL_INLINE bytes hadd(bytes a, bytes b) { return vhaddq_u8(a, b); }
  static ONDAVEL_INLINE bytes rhadd(bytes a, bytes b) { return vrhaddq_u8(a, b); }
  static ONDAVEL_INLINE bytes eor(bytes a, bytes b) { return veorq_u8(a, b); }
  static ONDAVEL_INLINE pair qsub(pair y, uint8_t c) {
    y.val[0] = vqsubq_u8(y.val[0], vdupq_n_u8(c));
    y.val[1] = vqsubq_u8(y.val[1], vdupq_n_u8(c));
    return y;
  }
  template <int I>
  static ONDAVEL_INLINE uint16x8_t addw(uint16x8_t a, bytes x) {
    if constexpr (I == 0) return vaddw_u8(a, vget_low_u8(x));
    else return vaddw_high_u8(a, x);
  }
  template <int I>
  static ONDAVEL_INLINE uint16x8_t subw(uint16x8_t a, bytes x) {
    if constexpr (I == 0) return vsubw_u8(a, vget_low_u8(x));
    else return vsubw_high_u8(a, x);
  }
  template <int I>
  static ONDAVEL_INLINE uint16x8_t mlal(uint16x8_t a, bytes x, bytes k) {
    if constexpr (I == 0) return vmlal_u8(a, vget_low_u8(x), vget_low_u8(k));
    else return vmlal_high_u8(a, x, k);
  }
  template <int I>
  static ONDAVEL_INLINE uint16x8_t mull(bytes x, bytes k) {
    if constexpr (I == 0) return vmull_u8(vget_low_u8(x), vget_low_u8(k));
    else return vmull_high_u8(x, k);
  }
  template <int I, int N>
  static ONDAVEL_INLINE uint16x8_t shll(bytes x) {
    if constexpr (I == 0) return vshll_n_u8(vget_low_u8(x), N);
    else return vshll_high_n_u8(x, N);
  }
};
#endif

inline int16x8_t as_signed(uint16x8_t x) { return vreinterpretq_s16_u16(x); }

// A step's chroma samples. v7 multiplies widened samples by lanes of one
// 64-bit vector, which spares its sixteen 128-bit registers.
template <int32_t G>
struct samples {
  typename lanes<G>::bytes v, u;
#if !defined(__aarch64__)
  uint16x8_t v16, u16;
#endif
};

// Reads 8 G samples of each, and moves past them.
template <int32_t C, int32_t G>
ONDAVEL_INLINE samples<G> load_chroma(const uint8_t*& u, const uint8_t*& v) {
  using B = lanes<G>;
  samples<G> s;
  if constexpr (C == kChromaPlanar) {
    s.v = B::load(v), s.u = B::load(u);
    u += 8 * G, v += 8 * G;
  } else {
    const typename B::pair pairs = B::load2(C == kChromaVu ? v : u);
    s.v = pairs.val[C == kChromaVu ? 0 : 1], s.u = pairs.val[C == kChromaVu ? 1 : 0];
    u += 16 * G, v += 16 * G;
  }
#if !defined(__aarch64__)
  s.v16 = vmovl_u8(s.v), s.u16 = vmovl_u8(s.u);
#endif
  return s;
}

template <neon_form::fraction_kind K, int32_t G>
ONDAVEL_INLINE typename lanes<G>::bytes fraction(typename lanes<G>::bytes w, typename lanes<G>::bytes other) {
  using B = lanes<G>;
  using namespace neon_form;
  static_assert(K != kUnsupported, "a fraction the kernel takes");
  if constexpr (K == kHalf) return B::template shr<1>(w);
  if constexpr (K == kQuarter) return B::template shr<2>(w);
  if constexpr (K == kEighthUp) return B::template shr<2>(B::hadd(w, B::dup(255)));
  if constexpr (K == kThreeEighths) return B::template shr<1>(B::hadd(w, B::template shr<1>(w)));
  if constexpr (K == kThreeEighthsUp) return B::template rshr<1>(B::rhadd(w, B::template rshr<1>(w)));
  if constexpr (K == kQuarterSumUp) return B::template rshr<1>(B::rhadd(w, other));
  return w;
}

enum channel : int32_t { kRed, kGreen, kBlue };

constexpr part part_of(int32_t m, int32_t c) {
  const matrix_form& f = neon_form::kForms[m];
  return c == kRed ? f.red : c == kGreen ? f.green : f.blue;
}

// The fraction bytes of each part, for all lanes of a step.
template <int32_t G>
struct fractions {
  typename lanes<G>::bytes of[3];
  typename lanes<G>::bytes u_signed;  // u, for blue's second part
};

template <int32_t M, int32_t C, int32_t G>
ONDAVEL_INLINE typename lanes<G>::bytes fraction_of(const samples<G>& s) {
  constexpr part p = part_of(M, C);
  return p.of_u ? fraction<p.kind, G>(s.u, s.v) : fraction<p.kind, G>(s.v, s.u);
}

template <int32_t M, int32_t G>
ONDAVEL_INLINE fractions<G> fractions_of(const samples<G>& s) {
  fractions<G> f;
  f.of[kRed] = fraction_of<M, kRed, G>(s);
  f.of[kGreen] = fraction_of<M, kGreen, G>(s);
  f.of[kBlue] = fraction_of<M, kBlue, G>(s);
  if constexpr (neon_form::kForms[M].blue_split) f.u_signed = lanes<G>::eor(s.u, lanes<G>::dup(0x80));
  return f;
}

// The multipliers as lanes: red's V, green's V and U, blue's U.
constexpr int32_t gain_in_lane(int32_t m, int32_t lane) {
  const matrix_form& f = neon_form::kForms[m];
  return lane == 0 ? f.red.v_gain : lane == 1 ? f.green.v_gain : lane == 2 ? f.green.u_gain : f.blue.u_gain;
}

template <int32_t M, int32_t Lane, int32_t I, int32_t G>
ONDAVEL_INLINE uint16x8_t multiply_add(uint16x8_t acc, const samples<G>& s) {
  constexpr int32_t gain = gain_in_lane(M, Lane);
  if constexpr (gain == 0) {
    return acc;
  } else {
#if defined(__aarch64__)
    return lanes<G>::template mlal<I>(acc, Lane >= 2 ? s.u : s.v, lanes<G>::dup(uint8_t(gain)));
#else
    constexpr uint64_t gains = uint64_t(gain_in_lane(M, 0)) | uint64_t(gain_in_lane(M, 1)) << 16 |
                               uint64_t(gain_in_lane(M, 2)) << 32 | uint64_t(gain_in_lane(M, 3)) << 48;
    return vmlaq_lane_u16(acc, Lane >= 2 ? s.u16 : s.v16, vcreate_u16(gains), Lane);
#endif
  }
}

// One part of group I: offset, fraction, multiples of V and U.
template <int32_t M, int32_t C, int32_t VLane, int32_t ULane, int32_t I, int32_t G>
ONDAVEL_INLINE int16x8_t chroma_part(const samples<G>& s, const fractions<G>& f) {
  constexpr part p = part_of(M, C);
  uint16x8_t acc = vdupq_n_u16(uint16_t(p.offset));
  if constexpr (p.kind != neon_form::kNoFraction)
    acc = p.subtract ? lanes<G>::template subw<I>(acc, f.of[C]) : lanes<G>::template addw<I>(acc, f.of[C]);
  if constexpr (VLane >= 0) acc = multiply_add<M, VLane, I>(acc, s);
  if constexpr (ULane >= 0) acc = multiply_add<M, ULane, I>(acc, s);
  return as_signed(acc);
}

// The chroma parts of eight V, U pairs.
struct chroma8 {
  int16x8_t red;         // added with saturation
  int16x8_t green;       // subtracted with saturation
  int16x8_t blue;        // added: with saturation, or without when split
  int16x8_t blue_large;  // 256 u, then added with saturation when split
};

template <int32_t M, int32_t I, int32_t G>
ONDAVEL_INLINE chroma8 chroma_group(const samples<G>& s, const fractions<G>& f) {
  chroma8 c;
  c.red = chroma_part<M, kRed, 0, -1, I>(s, f);
  c.green = chroma_part<M, kGreen, 1, 2, I>(s, f);
  c.blue = chroma_part<M, kBlue, -1, 3, I>(s, f);
  if constexpr (neon_form::kForms[M].blue_split)
    c.blue_large = as_signed(lanes<G>::template shll<I, 8>(f.u_signed));
  return c;
}

// The luma bytes of a row's 16 G pixels, even and odd, above black.
template <int32_t M, int32_t G>
ONDAVEL_INLINE typename lanes<G>::pair luma_above_black(const uint8_t* luma) {
  constexpr int32_t black = neon_form::kForms[M].black;
  const typename lanes<G>::pair y = lanes<G>::load2(luma);
  if constexpr (black > 0) return lanes<G>::qsub(y, uint8_t(black));
  return y;
}

// P of group I's eight pixels.
template <int32_t M, int32_t I, int32_t G>
ONDAVEL_INLINE int16x8_t luma_part(typename lanes<G>::bytes above_black) {
  constexpr matrix_form f = neon_form::kForms[M];
  int16x8_t p;
  if constexpr (f.luma_shift >= 0)
    p = as_signed(lanes<G>::template shll<I, f.luma_shift>(above_black));
  else
    p = as_signed(lanes<G>::template mull<I>(above_black, lanes<G>::dup(uint8_t(f.luma_gain8))));
  if constexpr (f.bias != 0) p = vaddq_s16(p, vdupq_n_s16(int16_t(f.bias)));
  return p;
}

struct rgb16 {
  uint8x16_t red, green, blue;  // in pixel order
};

// Sixteen pixels' channels from the luma parts of the eight even and the
// eight odd ones and their chroma. A saturating shift left by one leaves
// each clamped channel in the high byte of its sum (a split blue's with its
// top bit flipped); shifting the even sums' high bytes into the odd sums'
// low bytes puts the channel bytes in pixel order.
template <int32_t M>
ONDAVEL_INLINE rgb16 pixels16(int16x8_t even, int16x8_t odd, const chroma8& c) {
  const uint16x8_t red_even = vqshluq_n_s16(vqaddq_s16(even, c.red), 1);
  const uint16x8_t red_odd = vqshluq_n_s16(vqaddq_s16(odd, c.red), 1);
  const uint16x8_t green_even = vqshluq_n_s16(vqsubq_s16(even, c.green), 1);
  const uint16x8_t green_odd = vqshluq_n_s16(vqsubq_s16(odd, c.green), 1);
  rgb16 p;
  p.red = vreinterpretq_u8_u16(vsriq_n_u16(red_odd, red_even, 8));
  p.green = vreinterpretq_u8_u16(vsriq_n_u16(green_odd, green_even, 8));
  if constexpr (neon_form::kForms[M].blue_split) {
    const int16x8_t blue_even = vqshlq_n_s16(vqaddq_s16(vaddq_s16(even, c.blue), c.blue_large), 1);
    const int16x8_t blue_odd = vqshlq_n_s16(vqaddq_s16(vaddq_s16(odd, c.blue), c.blue_large), 1);
    const uint16x8_t blue_flipped = vsriq_n_u16(vreinterpretq_u16_s16(blue_odd), vreinterpretq_u16_s16(blue_even), 8);
    p.blue = veorq_u8(vreinterpretq_u8_u16(blue_flipped), vdupq_n_u8(0x80));
  } else {
    const uint16x8_t blue_even = vqshluq_n_s16(vqaddq_s16(even, c.blue), 1);
    const uint16x8_t blue_odd = vqshluq_n_s16(vqaddq_s16(odd, c.blue), 1);
    p.blue = vreinterpretq_u8_u16(vsriq_n_u16(blue_odd, blue_even, 8));
  }
  return p;
}

// Stores sixteen pixels, interleaved, and moves dst past them. GCC 12
// assembles the register tuples of vst3q/vst4q through the stack, so the
// channels go to fixed consecutive registers and the store is written out;
// R first or B first is which channel goes to the first register.
template <int32_t L>
ONDAVEL_INLINE void store16(uint8_t*& dst, const rgb16& p) {
  constexpr byte_order order = order_of(layout_id(L));
  static_assert(order.green == 1 && (order.red == 0 || order.blue == 0) && (order.alpha == 3 || order.bytes == 3),
                "the layouts are B, G, R or R, G, B, then alpha");
  const uint8x16_t first = order.red == 0 ? p.red : p.blue, third = order.red == 0 ? p.blue : p.red;
#if defined(__aarch64__)
  register uint8x16_t c0 __asm__("v16") = first;
  register uint8x16_t c1 __asm__("v17") = p.green;
  register uint8x16_t c2 __asm__("v18") = third;
  if constexpr (order.bytes == 4) {
    register uint8x16_t a __asm__("v19") = vdupq_n_u8(0xFF);
    __asm__ volatile("st4 {v16.16b - v19.16b}, [%0], #64" : "+r"(dst) : "w"(c0), "w"(c1), "w"(c2), "w"(a) : "memory");
  } else {
    __asm__ volatile("st3 {v16.16b - v18.16b}, [%0], #48" : "+r"(dst) : "w"(c0), "w"(c1), "w"(c2) : "memory");
  }
#else
  register uint8x16_t c0 __asm__("q8") = first;
  register uint8x16_t c1 __asm__("q9") = p.green;
  register uint8x16_t c2 __asm__("q10") = third;
  if constexpr (order.bytes == 4) {
    register uint8x16_t a __asm__("q11") = vdupq_n_u8(0xFF);
    __asm__ volatile("vst4.8 {d16, d18, d20, d22}, [%0]!\n\tvst4.8 {d17, d19, d21, d23}, [%0]!"
                     : "+r"(dst)
                     : "w"(c0), "w"(c1), "w"(c2), "w"(a)
                     : "memory");
  } else {
    __asm__ volatile("vst3.8 {d16, d18, d20}, [%0]!\n\tvst3.8 {d17, d19, d21}, [%0]!"
                     : "+r"(dst)
                     : "w"(c0), "w"(c1), "w"(c2)
                     : "memory");
  }
#endif
}

// 16 G pixels of one row from 8 G chroma lanes, and luma and dst moved
// past them.
template <int32_t M, int32_t L, int32_t G>
ONDAVEL_INLINE void row(const uint8_t*& luma, const chroma8 (&c)[G], uint8_t*& dst) {
  const typename lanes<G>::pair y = luma_above_black<M, G>(luma);
  luma += 16 * G;
  store16<L>(dst, pixels16<M>(luma_part<M, 0, G>(y.val[0]), luma_part<M, 0, G>(y.val[1]), c[0]));
  if constexpr (G == 2)
    store16<L>(dst, pixels16<M>(luma_part<M, 1, G>(y.val[0]), luma_part<M, 1, G>(y.val[1]), c[1]));
}

// 16 G pixels of both rows, and every pointer moved past them.
template <int32_t M, int32_t L, int32_t C, int32_t G>
ONDAVEL_INLINE void step(const uint8_t*& luma0, const uint8_t*& luma1, const uint8_t*& u, const uint8_t*& v,
                         uint8_t*& dst0, uint8_t*& dst1) {
  const samples<G> s = load_chroma<C, G>(u, v);
  const fractions<G> f = fractions_of<M>(s);
  chroma8 c[G];
  c[0] = chroma_group<M, 0>(s, f);
  if constexpr (G == 2) c[1] = chroma_group<M, 1>(s, f);
  row<M, L>(luma0, c, dst0);
  row<M, L>(luma1, c, dst1);
}

// The chroma parts of U = V = 128, for grey rows.
template <int32_t M, int32_t G>
ONDAVEL_INLINE void neutral_chroma(chroma8 (&c)[G]) {
  samples<G> s;
  s.v = s.u = lanes<G>::dup(128);
#if !defined(__aarch64__)
  s.v16 = s.u16 = vdupq_n_u16(128);
#endif
  const fractions<G> f = fractions_of<M>(s);
  c[0] = chroma_group<M, 0>(s, f);
  if constexpr (G == 2) c[1] = chroma_group<M, 1>(s, f);
}

// The grey of 16 G pixels of one row, and luma and dst moved past them: the
// luma itself where the matrix keeps it, else the red channel of the
// neutral chroma parts, whose other channels are the same.
template <int32_t M, int32_t G>
ONDAVEL_INLINE void gray_row(const uint8_t*& luma, const chroma8 (&c)[G], uint8_t*& dst) {
  if constexpr (gray_is_luma(matrix_of(matrix_id(M)))) {
    for (int32_t g = 0; g < G; ++g) vst1q_u8(dst + 16 * g, vld1q_u8(luma + 16 * g));
  } else {
    const typename lanes<G>::pair y = luma_above_black<M, G>(luma);
    vst1q_u8(dst, pixels16<M>(luma_part<M, 0, G>(y.val[0]), luma_part<M, 0, G>(y.val[1]), c[0]).red);
    if constexpr (G == 2)
      vst1q_u8(dst + 16, pixels16<M>(luma_part<M, 1, G>(y.val[0]), luma_part<M, 1, G>(y.val[1]), c[1]).red);
  }
  luma += 16 * G, dst += 16 * G;
}

// Grey rows read no chroma.
template <int32_t M>
ONDAVEL_INLINE void gray_rows(const uint8_t* luma0, const uint8_t* luma1, uint8_t* dst0, uint8_t* dst1,
                              int32_t pixels) {
#if defined(__aarch64__)
  chroma8 wide[2];
  neutral_chroma<M>(wide);
  for (; pixels >= 32; pixels -= 32) gray_row<M>(luma0, wide, dst0), gray_row<M>(luma1, wide, dst1);
#endif
  chroma8 narrow[1];
  neutral_chroma<M>(narrow);
  for (; pixels > 0; pixels -= 16) gray_row<M>(luma0, narrow, dst0), gray_row<M>(luma1, narrow, dst1);
}

template <int32_t M, int32_t L, int32_t C>
void row_pair(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* u, const uint8_t* v, uint8_t* dst0,
              uint8_t* dst1, int32_t pixels) {
  if constexpr (!reads_chroma(order_of(layout_id(L)))) {
    gray_rows<M>(luma0, luma1, dst0, dst1, pixels);
  } else {
#if defined(__aarch64__)
    for (; pixels >= 32; pixels -= 32) step<M, L, C, 2>(luma0, luma1, u, v, dst0, dst1);
#endif
    for (; pixels > 0; pixels -= 16) step<M, L, C, 1>(luma0, luma1, u, v, dst0, dst1);
  }
}

template <int32_t M, int32_t L, int32_t C>
struct rows_of {
  static constexpr row_pair_kernel function = row_pair<M, L, C>;
};

constexpr kernel make_kernel() {
  kernel k = {"neon", kCpuNeon, 16, {}};
  fill_row_table<rows_of>(k.rows);
  k.placers[placer_slot(1)] = place_tile<neon_blocks, 1>;
  k.placers[placer_slot(3)] = place_tile<neon_blocks, 3>;
  k.placers[placer_slot(4)] = place_tile<neon_blocks, 4>;
  return k;
}

}  // namespace

constexpr kernel kNeonKernel = make_kernel();

}  // namespace ondavel
