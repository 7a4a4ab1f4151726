// The x86 kernels' row pair, in the 16-bit window of colour/window_form.h with
// the forms of colour/x86_form.h: for every shape of form, byte order and chroma
// arrangement, the matrix's constants read from its form.
//
// Luma is split into even and odd columns by two pmaddubsw, so each 16-bit
// lane lines up with the lane of its column pair's V, U pair without any
// spreading; the even/odd order is undone by the byte shuffles that
// interleave the channels. The chroma terms of a step are formed once for
// both rows. RGBA and RGB are BGRA and BGR with the R and B channels
// swapped before the stores.
//
// Included inside a kernel file's anonymous namespace, after the file's
// vector type `vec`, kColumns (columns per step) and the one-line wrappers
// of its instruction set that this body calls; every operation here works
// within 128-bit lanes, so the only lane-crossing steps are the wrappers'
// loads and stores, which may place the columns in lanes as suits the
// pixel size (load<kBytes>, store_quarters, store_thirds). Nothing here is
// shared between files as code.

using namespace x86_form;

#include "kernels/x86/form_vecs_tpl.h"

#include "kernels/x86/terms_tpl.h"

// The chroma lanes of columns col .. col + kColumns - 1, placed as the luma
// of kBytes pixels.
template <int32_t Mode, int32_t kBytes>
ONDAVEL_INLINE vec chroma_lanes(const uint8_t* u, const uint8_t* v, int32_t col) {
  if (Mode == kChromaPlanar) return load_planar<kBytes>(u + col / 2, v + col / 2);
  return load<kBytes>(Mode == kChromaVu ? v + col : u + col);
}

template <int32_t Shape, int32_t kBytes>
ONDAVEL_INLINE channels convert(const uint8_t* luma, const chroma_terms& c, const form_vecs& k) {
  const vec l = luma_bytes<Shape>(load<kBytes>(luma), k);
  return channels_of<Shape>(maddubs(k.luma_even, l), maddubs(k.luma_odd, l), c, c);
}

constexpr char Z = -128;  // pshufb: zero

// Within each lane: the channels in column order, B with G and R with a
// zero alpha as 16-bit pairs, then the pairs interleaved into pixels.
// kReversed: the pixels from the last column back, dst the lowest address.
template <bool kReversed>
ONDAVEL_INLINE void store_four(const channels& p, uint8_t* dst) {
  const vec columns = lanes16(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  const vec b = shuffle8(p.b, columns), g = shuffle8(p.g, columns);
  const vec bg_low = unpacklo8(b, g), bg_high = unpackhi8(b, g);
  const vec r_low = shuffle8(p.r, lanes16(0, Z, 8, Z, 1, Z, 9, Z, 2, Z, 10, Z, 3, Z, 11, Z));
  const vec r_high = shuffle8(p.r, lanes16(4, Z, 12, Z, 5, Z, 13, Z, 6, Z, 14, Z, 7, Z, 15, Z));
  // + 128 on B, G, R; alpha 0 becomes 255.
  const vec flip = splat32(int32_t(0xFF808080u));
  const vec q0 = xor_(unpacklo16(bg_low, r_low), flip), q1 = xor_(unpackhi16(bg_low, r_low), flip);
  const vec q2 = xor_(unpacklo16(bg_high, r_high), flip), q3 = xor_(unpackhi16(bg_high, r_high), flip);
  if (kReversed) {
    store_quarters(dst, reversed_pixels(q3), reversed_pixels(q2), reversed_pixels(q1), reversed_pixels(q0));
  } else {
    store_quarters(dst, q0, q1, q2, q3);
  }
}

// Each 16 bytes of a lane's output: one pshufb of each channel, or-ed.
ONDAVEL_INLINE vec rgb24_run(const channels& p, vec from_b, vec from_g, vec from_r) {
  const vec bgr = or_(or_(shuffle8(p.b, from_b), shuffle8(p.g, from_g)), shuffle8(p.r, from_r));
  return xor_(bgr, splat8(-128));
}

// Byte i of a lane's run (0, 1, 2) from channel (0, 1, 2), pixels from the
// lane's last column back.
constexpr char reversed_rgb24_index(int32_t run, int32_t channel, int32_t i) {
  const int32_t t = 16 * run + i, c = 15 - t / 3;
  return t % 3 == channel ? char(c / 2 + 8 * (c & 1)) : Z;
}
template <int32_t kRun, int32_t kChannel>
ONDAVEL_INLINE vec reversed_rgb24_indices() {
#define ONDAVEL_AT(i) reversed_rgb24_index(kRun, kChannel, i)
  return lanes16(ONDAVEL_AT(0), ONDAVEL_AT(1), ONDAVEL_AT(2), ONDAVEL_AT(3), ONDAVEL_AT(4), ONDAVEL_AT(5), ONDAVEL_AT(6),
                 ONDAVEL_AT(7), ONDAVEL_AT(8), ONDAVEL_AT(9), ONDAVEL_AT(10), ONDAVEL_AT(11), ONDAVEL_AT(12),
                 ONDAVEL_AT(13), ONDAVEL_AT(14), ONDAVEL_AT(15));
#undef ONDAVEL_AT
}
template <int32_t kRun>
ONDAVEL_INLINE vec reversed_rgb24_run(const channels& p) {
  return rgb24_run(p, reversed_rgb24_indices<kRun, 0>(), reversed_rgb24_indices<kRun, 1>(),
                   reversed_rgb24_indices<kRun, 2>());
}

// Column c sits at byte c / 2 + 8 (c & 1) of each channel's lane.
template <bool kReversed>
ONDAVEL_INLINE void store_three(const channels& p, uint8_t* dst) {
  if (kReversed) {
    store_thirds_reversed(dst, reversed_rgb24_run<0>(p), reversed_rgb24_run<1>(p), reversed_rgb24_run<2>(p));
    return;
  }
  const vec a = rgb24_run(p, lanes16(0, Z, Z, 8, Z, Z, 1, Z, Z, 9, Z, Z, 2, Z, Z, 10),
                          lanes16(Z, 0, Z, Z, 8, Z, Z, 1, Z, Z, 9, Z, Z, 2, Z, Z),
                          lanes16(Z, Z, 0, Z, Z, 8, Z, Z, 1, Z, Z, 9, Z, Z, 2, Z));
  const vec b = rgb24_run(p, lanes16(Z, Z, 3, Z, Z, 11, Z, Z, 4, Z, Z, 12, Z, Z, 5, Z),
                          lanes16(10, Z, Z, 3, Z, Z, 11, Z, Z, 4, Z, Z, 12, Z, Z, 5),
                          lanes16(Z, 10, Z, Z, 3, Z, Z, 11, Z, Z, 4, Z, Z, 12, Z, Z));
  const vec c = rgb24_run(p, lanes16(Z, 13, Z, Z, 6, Z, Z, 14, Z, Z, 7, Z, Z, 15, Z, Z),
                          lanes16(Z, Z, 13, Z, Z, 6, Z, Z, 14, Z, Z, 7, Z, Z, 15, Z),
                          lanes16(5, Z, Z, 13, Z, Z, 6, Z, Z, 14, Z, Z, 7, Z, Z, 15));
  store_thirds(dst, a, b, c);
}

template <const byte_order& Order, bool kReversed>
ONDAVEL_INLINE void store(channels p, uint8_t* dst) {
  constexpr bool kSwap = Order.red == 0;  // R first
  static_assert(Order.green == 1 && Order.red + Order.blue == 2 && Order.alpha == (Order.bytes == 4 ? 3 : -1),
                "B, G, R (or R, G, B), then alpha when the pixel has 4 bytes");
  if (kSwap) {
    const vec r = p.r;
    p.r = p.b, p.b = r;
  }
  if (Order.bytes == 4) {
    store_four<kReversed>(p, dst);
  } else {
    store_three<kReversed>(p, dst);
  }
}

// The colour orders' rows.
template <int32_t Shape, int32_t OrderId, int32_t Mode, bool kReversed>
ONDAVEL_INLINE void row_pair_in_colour(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* u, const uint8_t* v,
                                       uint8_t* dst0, uint8_t* dst1, int32_t pixels, const form_vecs& k) {
  constexpr const byte_order& Order = order_of(order_id(OrderId));
  for (int32_t col = 0; col < pixels; col += kColumns) {
    const chroma_terms c = chroma_of<Shape, Mode != kChromaUv>(chroma_lanes<Mode, Order.bytes>(u, v, col), k);
    const ptrdiff_t at = kReversed ? -Order.bytes * ptrdiff_t{col + kColumns - 1} : Order.bytes * ptrdiff_t{col};
    store<Order, kReversed>(convert<Shape, Order.bytes>(luma0 + col, c, k), dst0 + at);
    store<Order, kReversed>(convert<Shape, Order.bytes>(luma1 + col, c, k), dst1 + at);
  }
}

// The grey of kColumns lumas, in column order (the last first when
// kReversed): the luma itself where the matrix keeps it, else the red
// channel of the neutral chroma terms, whose other channels are the same.
template <int32_t Shape, bool kReversed>
ONDAVEL_INLINE vec gray_run(const uint8_t* luma, const chroma_terms& neutral, const form_vecs& k) {
  vec gray;
  if constexpr (Shape & kGrayCopies) {
    gray = load_block(luma);
  } else {
    const vec columns = lanes16(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    gray = xor_(shuffle8(convert<Shape, 1>(luma, neutral, k).r, columns), splat8(-128));
  }
  return kReversed ? reversed_bytes(gray) : gray;
}

// kReversed: column col goes Order.bytes * col below dst0 and dst1, not
// above. A grey row reads no chroma.
template <int32_t Shape, int32_t OrderId, int32_t Mode, bool kReversed = false>
void row_pair(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* u, const uint8_t* v, uint8_t* dst0,
              uint8_t* dst1, int32_t pixels, const row_form& form) {
  constexpr const byte_order& Order = order_of(order_id(OrderId));
  if constexpr (!reads_chroma(Order)) {
    const form_vecs k = broadcast<true>(form);
    const chroma_terms neutral = chroma_of<Shape, true>(splat8(-128), k);  // U = V = 128
    for (int32_t col = 0; col < pixels; col += kColumns) {
      const ptrdiff_t at = kReversed ? -ptrdiff_t{col + kColumns - 1} : ptrdiff_t{col};
      store_block(dst0 + at, gray_run<Shape, kReversed>(luma0 + col, neutral, k));
      store_block(dst1 + at, gray_run<Shape, kReversed>(luma1 + col, neutral, k));
    }
  } else {
    row_pair_in_colour<Shape, OrderId, Mode, kReversed>(luma0, luma1, u, v, dst0, dst1, pixels,
                                                       broadcast<Mode != kChromaUv>(form));
  }
}

#include "kernels/x86/row_tables_tpl.h"

// A kernel that reads every shape's rows with the x86 forms.
constexpr kernel make_kernel(const char* name, uint32_t needs) {
  kernel k = {name, needs, kColumns};
  k.forms = kForms.of;
  k.rows = kForwardRows.of;
  k.reversed = kReversedRows.of;
  return k;
}
