// The NEON kernel, for arm64-v8a and (where the CPU has it) armeabi-v7a.
//
// Each V, U pair's four 16-bit chroma parts are formed once and serve the
// 2 x 2 pixels the pair covers: a de-interleaving load splits each luma row
// into even and odd pixels, so that chroma lane i lines up with pixel 2i in
// one vector and pixel 2i + 1 in the other. The even and odd channel bytes
// are merged back into pixel order with one shift-insert per channel, and an
// interleaving store lays down B, G, R (, 255).
//
// The luma part is 149 L + kLumaBias (L = max(Y - 16, 0)), which fits int16;
// red's and green's chroma parts cancel the bias, so their saturating sums
// are sat16(S) itself, S as in sixteen_bit_form.h, and clamp by a saturating
// shift. Blue's S spans more than 16 bits and is summed in that file's
// window around -16384.
#include <arm_neon.h>
#include <stdint.h>

#include "../cpu_features.h"
#include "../byte_order.h"
#include "../yuv_to_rgb.h"
#include "row_kernel.h"
#include "sixteen_bit_form.h"

namespace ondavel {
namespace {

namespace sb = sixteen_bit;

constexpr int32_t kLumaBias = -4096;

// From the unsigned samples (v = V - 128, u = U - 128):
//   red:   204 v + (v >> 2)           = 204 V + (V >> 2) - 26144
//   green: 104 v + 50 u + ceil(v / 8) = 104 V + 50 U + ceil(V / 8) - 19728
//   blue:  (9 u) >> 2                 = 2 U + (U >> 2) - 288
// ceil(V / 8) is taken as floor(floor((V + 255) / 2) / 4) - 31: the halving
// add cannot wrap, and 255 is a constant the kernel holds anyway. Each
// offset also folds in its window's bias.
constexpr int kCeilAdd = 255;
constexpr int32_t kRedOffset = -(sb::kRedV * 128 + (128 >> 2)) - kLumaBias;
constexpr int32_t kGreenOffset =
    -(sb::kGreenV * 128 + sb::kGreenU * 128 + 128 / 8) - (kCeilAdd - 7) / 8 + kLumaBias;
constexpr int32_t kBlueSmallOffset = -((sb::kBlueUSmall * 128) >> 2) + sb::kWindowBias - kLumaBias;
static_assert(sb::kBlueUSmall == 9 && sb::kBlueU == 256, "blue's parts are 2 U + (U >> 2) and (U ^ 0x80) << 8");

namespace checks {
constexpr bool fits16(int32_t x) { return x >= INT16_MIN && x <= INT16_MAX; }
// Every operand of a saturating step is an exact int16 (the parts are formed
// modulo 2^16 from unsigned products, so only their final values matter).
static_assert(fits16(kLumaBias) && fits16(sb::kLumaGain8 * 239 + kLumaBias), "luma part");
static_assert(fits16(sb::kRedV * 255 + (255 >> 2) + kRedOffset) && fits16(kRedOffset), "red part");
static_assert(fits16(sb::kGreenV * 255 + sb::kGreenU * 255 + (255 + kCeilAdd) / 8 + kGreenOffset) &&
                  fits16(kGreenOffset + kCeilAdd / 8),
              "green part");
// Blue's small part moves the luma part into the window of sixteen_bit_form.h.
static_assert(kLumaBias + kBlueSmallOffset + ((sb::kBlueUSmall * 128) >> 2) == sb::kWindowBias, "blue window");
}  // namespace checks

// The four chroma parts of eight V, U pairs.
struct chroma8 {
  int16x8_t red;         // added with saturation
  int16x8_t green;       // subtracted with saturation
  int16x8_t blue_small;  // added without saturation
  int16x8_t blue_large;  // then added with saturation
};

inline int16x8_t as_signed(uint16x8_t x) { return vreinterpretq_s16_u16(x); }

// The multipliers travel as lanes of one 64-bit vector, which spares
// 32-bit ARM's sixteen 128-bit registers.
inline chroma8 chroma_parts(uint8x8_t v, uint8x8_t u) {
  const uint16x4_t gains = vcreate_u16(uint64_t(sb::kRedV) | uint64_t(sb::kGreenV) << 16 |
                                       uint64_t(sb::kGreenU) << 32 | uint64_t(2) << 48);
  const uint16x8_t v16 = vmovl_u8(v), u16 = vmovl_u8(u);
  chroma8 c;
  c.red = as_signed(vmlaq_lane_u16(vaddw_u8(vdupq_n_u16(uint16_t(kRedOffset)), vshr_n_u8(v, 2)), v16, gains, 0));
  const uint8x8_t v_eighth_up = vshr_n_u8(vhadd_u8(v, vdup_n_u8(kCeilAdd)), 2);
  const uint16x8_t green = vmlaq_lane_u16(vaddw_u8(vdupq_n_u16(uint16_t(kGreenOffset)), v_eighth_up), v16, gains, 1);
  c.green = as_signed(vmlaq_lane_u16(green, u16, gains, 2));
  c.blue_small =
      as_signed(vmlaq_lane_u16(vaddw_u8(vdupq_n_u16(uint16_t(kBlueSmallOffset)), vshr_n_u8(u, 2)), u16, gains, 3));
  c.blue_large = as_signed(vshll_n_u8(veor_u8(u, vdup_n_u8(0x80)), 8));
  return c;
}

// 149 L + kLumaBias of eight pixels.
inline int16x8_t luma_part(uint8x8_t above_black) {
  return vaddq_s16(as_signed(vmull_u8(above_black, vdup_n_u8(sb::kLumaGain8))), vdupq_n_s16(kLumaBias));
}

struct bgr16 {
  uint8x16_t blue, green, red;  // in pixel order
};

// Sixteen pixels' channels from the luma parts of the eight even and the
// eight odd ones and their chroma. A saturating shift left by one leaves
// each clamped channel in the high byte of its sum (blue's with its top bit
// flipped); shifting the even sums' high bytes into the odd sums' low bytes
// puts the channel bytes in pixel order.
inline bgr16 pixels16(int16x8_t even, int16x8_t odd, const chroma8& c) {
  const uint16x8_t red_even = vqshluq_n_s16(vqaddq_s16(even, c.red), 1);
  const uint16x8_t red_odd = vqshluq_n_s16(vqaddq_s16(odd, c.red), 1);
  const uint16x8_t green_even = vqshluq_n_s16(vqsubq_s16(even, c.green), 1);
  const uint16x8_t green_odd = vqshluq_n_s16(vqsubq_s16(odd, c.green), 1);
  const int16x8_t blue_even = vqshlq_n_s16(vqaddq_s16(vaddq_s16(even, c.blue_small), c.blue_large), 1);
  const int16x8_t blue_odd = vqshlq_n_s16(vqaddq_s16(vaddq_s16(odd, c.blue_small), c.blue_large), 1);
  const uint16x8_t blue_flipped =
      vsriq_n_u16(vreinterpretq_u16_s16(blue_odd), vreinterpretq_u16_s16(blue_even), 8);
  bgr16 p;
  p.red = vreinterpretq_u8_u16(vsriq_n_u16(red_odd, red_even, 8));
  p.green = vreinterpretq_u8_u16(vsriq_n_u16(green_odd, green_even, 8));
  p.blue = veorq_u8(vreinterpretq_u8_u16(blue_flipped), vdupq_n_u8(0x80));
  return p;
}

// Stores sixteen pixels, interleaved, and moves dst past them. GCC 12
// assembles the register tuples of vst3q/vst4q through the stack, so the
// channels go to fixed consecutive registers and the store is written out.
template <bool kArgb>
inline void store16(uint8_t*& dst, const bgr16& p) {
#if defined(__aarch64__)
  register uint8x16_t b __asm__("v16") = p.blue;
  register uint8x16_t g __asm__("v17") = p.green;
  register uint8x16_t r __asm__("v18") = p.red;
  if (kArgb) {
    register uint8x16_t a __asm__("v19") = vdupq_n_u8(0xFF);
    __asm__ volatile("st4 {v16.16b - v19.16b}, [%0], #64" : "+r"(dst) : "w"(b), "w"(g), "w"(r), "w"(a) : "memory");
  } else {
    __asm__ volatile("st3 {v16.16b - v18.16b}, [%0], #48" : "+r"(dst) : "w"(b), "w"(g), "w"(r) : "memory");
  }
#else
  register uint8x16_t b __asm__("q8") = p.blue;
  register uint8x16_t g __asm__("q9") = p.green;
  register uint8x16_t r __asm__("q10") = p.red;
  if (kArgb) {
    register uint8x16_t a __asm__("q11") = vdupq_n_u8(0xFF);
    __asm__ volatile("vst4.8 {d16, d18, d20, d22}, [%0]!\n\tvst4.8 {d17, d19, d21, d23}, [%0]!"
                     : "+r"(dst)
                     : "w"(b), "w"(g), "w"(r), "w"(a)
                     : "memory");
  } else {
    __asm__ volatile("vst3.8 {d16, d18, d20}, [%0]!\n\tvst3.8 {d17, d19, d21}, [%0]!"
                     : "+r"(dst)
                     : "w"(b), "w"(g), "w"(r)
                     : "memory");
  }
#endif
}

// Sixteen pixels of one row from eight chroma lanes.
template <bool kArgb>
inline void row16(const uint8_t* luma, const chroma8& c, uint8_t*& dst) {
  const uint8x8x2_t y = vld2_u8(luma);  // even pixels, odd pixels
  const uint8x16_t above_black = vqsubq_u8(vcombine_u8(y.val[0], y.val[1]), vdupq_n_u8(16));
  store16<kArgb>(dst, pixels16(luma_part(vget_low_u8(above_black)), luma_part(vget_high_u8(above_black)), c));
}

#if defined(__aarch64__)

// Full 128-bit vectors: sixteen chroma lanes, thirty-two pixels per row.
struct chroma16 {
  chroma8 low, high;
};

inline chroma16 chroma_parts16(uint8x16_t v, uint8x16_t u) {
  const uint8x16_t v_quarter = vshrq_n_u8(v, 2);
  const uint8x16_t v_eighth_up = vshrq_n_u8(vhaddq_u8(v, vdupq_n_u8(kCeilAdd)), 2);
  const uint8x16_t u_quarter = vshrq_n_u8(u, 2);
  const uint8x16_t u_signed = veorq_u8(u, vdupq_n_u8(0x80));
  const uint16x8_t red_offset = vdupq_n_u16(uint16_t(kRedOffset));
  const uint16x8_t green_offset = vdupq_n_u16(uint16_t(kGreenOffset));
  const uint16x8_t blue_offset = vdupq_n_u16(uint16_t(kBlueSmallOffset));
  const uint8x16_t red_v = vdupq_n_u8(sb::kRedV), green_v = vdupq_n_u8(sb::kGreenV);
  const uint8x16_t green_u = vdupq_n_u8(sb::kGreenU), two = vdupq_n_u8(2);
  const uint8x8_t v_low = vget_low_u8(v), u_low = vget_low_u8(u);
  chroma16 c;
  c.low.red = as_signed(vmlal_u8(vaddw_u8(red_offset, vget_low_u8(v_quarter)), v_low, vget_low_u8(red_v)));
  c.high.red = as_signed(vmlal_high_u8(vaddw_high_u8(red_offset, v_quarter), v, red_v));
  const uint16x8_t green_low = vmlal_u8(vaddw_u8(green_offset, vget_low_u8(v_eighth_up)), v_low, vget_low_u8(green_v));
  const uint16x8_t green_high = vmlal_high_u8(vaddw_high_u8(green_offset, v_eighth_up), v, green_v);
  c.low.green = as_signed(vmlal_u8(green_low, u_low, vget_low_u8(green_u)));
  c.high.green = as_signed(vmlal_high_u8(green_high, u, green_u));
  c.low.blue_small = as_signed(vmlal_u8(vaddw_u8(blue_offset, vget_low_u8(u_quarter)), u_low, vget_low_u8(two)));
  c.high.blue_small = as_signed(vmlal_high_u8(vaddw_high_u8(blue_offset, u_quarter), u, two));
  c.low.blue_large = as_signed(vshll_n_u8(vget_low_u8(u_signed), 8));
  c.high.blue_large = as_signed(vshll_high_n_u8(u_signed, 8));
  return c;
}

inline int16x8_t luma_part_high(uint8x16_t above_black) {
  return vaddq_s16(as_signed(vmull_high_u8(above_black, vdupq_n_u8(sb::kLumaGain8))), vdupq_n_s16(kLumaBias));
}

// Thirty-two pixels of one row from sixteen chroma lanes.
template <bool kArgb>
inline void row32(const uint8_t* luma, const chroma16& c, uint8_t*& dst) {
  const uint8x16x2_t y = vld2q_u8(luma);  // even pixels, odd pixels
  const uint8x16_t even = vqsubq_u8(y.val[0], vdupq_n_u8(16));
  const uint8x16_t odd = vqsubq_u8(y.val[1], vdupq_n_u8(16));
  store16<kArgb>(dst, pixels16(luma_part(vget_low_u8(even)), luma_part(vget_low_u8(odd)), c.low));
  store16<kArgb>(dst, pixels16(luma_part_high(even), luma_part_high(odd), c.high));
}

#endif

template <bool kArgb>
void convert_pair(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* /*u*/, const uint8_t* chroma, uint8_t* dst0,
              uint8_t* dst1, int32_t pixels) {
#if defined(__aarch64__)
  for (; pixels >= 32; pixels -= 32) {
    const uint8x16x2_t vu = vld2q_u8(chroma);
    const chroma16 c = chroma_parts16(vu.val[0], vu.val[1]);
    row32<kArgb>(luma0, c, dst0);
    row32<kArgb>(luma1, c, dst1);
    luma0 += 32;
    luma1 += 32;
    chroma += 32;
  }
#endif
  for (; pixels > 0; pixels -= 16) {
    const uint8x8x2_t vu = vld2_u8(chroma);
    const chroma8 c = chroma_parts(vu.val[0], vu.val[1]);
    row16<kArgb>(luma0, c, dst0);
    row16<kArgb>(luma1, c, dst1);
    luma0 += 16;
    luma1 += 16;
    chroma += 16;
  }
}

constexpr kernel make_kernel() {
  kernel k = {"neon", kCpuNeon, 16, {}};
  k.rows[kBt601Video][kBgra][kChromaVu] = convert_pair<true>;
  k.rows[kBt601Video][kBgr][kChromaVu] = convert_pair<false>;
  return k;
}

}  // namespace

constexpr kernel kNeonKernel = make_kernel();

}  // namespace ondavel
