// NEON's row pairs: every shape of form, byte order and chroma arrangement,
// on the forms of forms_tpl.h.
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
//
// Included inside neon.cpp's anonymous namespace, after forms_tpl.h.

// A channel's sums of eight even and eight odd pixels in pixel order: the
// saturating shift leaves each clamped channel (less 128, when kSigned) in
// the high byte of its sum, and shifting the even sums' high bytes into the
// odd sums' low bytes interleaves them.
template <bool kSigned>
ONDAVEL_INLINE uint8x16_t channel_bytes16(int16x8_t even, int16x8_t odd) {
  if constexpr (kSigned) {
    const uint16x8_t merged = vsriq_n_u16(vreinterpretq_u16_s16(vqshlq_n_s16(odd, 1)),
                                          vreinterpretq_u16_s16(vqshlq_n_s16(even, 1)), 8);
    return veorq_u8(vreinterpretq_u8_u16(merged), vdupq_n_u8(0x80));
  } else {
    return vreinterpretq_u8_u16(vsriq_n_u16(vqshluq_n_s16(odd, 1), vqshluq_n_s16(even, 1), 8));
  }
}

struct rgb16 {
  uint8x16_t red, green, blue;  // in pixel order
};

// Sixteen pixels' channels from the luma parts of the eight even and the
// eight odd ones and their chroma.
template <typename Form>
ONDAVEL_INLINE rgb16 pixels16(int16x8_t even, int16x8_t odd, const chroma8& c) {
  rgb16 p;
  p.red = channel_bytes16<Form::kWindow>(vqaddq_s16(even, c.red), vqaddq_s16(odd, c.red));
  if constexpr (Form::kGreenSubtracted)
    p.green = channel_bytes16<Form::kWindow>(vqsubq_s16(even, c.green), vqsubq_s16(odd, c.green));
  else
    p.green = channel_bytes16<Form::kWindow>(vqaddq_s16(even, c.green), vqaddq_s16(odd, c.green));
  if constexpr (Form::kBlueSplit)
    p.blue = channel_bytes16<true>(vqaddq_s16(vaddq_s16(even, c.blue), c.blue_large),
                                   vqaddq_s16(vaddq_s16(odd, c.blue), c.blue_large));
  else
    p.blue = channel_bytes16<Form::kWindow>(vqaddq_s16(even, c.blue), vqaddq_s16(odd, c.blue));
  return p;
}

// Stores sixteen pixels, interleaved, and moves dst past them. GCC 12
// assembles the register tuples of vst3q/vst4q through the stack, so the
// channels go to fixed consecutive registers and the store is written out;
// R first or B first is which channel goes to the first register.
template <int32_t L>
ONDAVEL_INLINE void store16(uint8_t*& dst, const rgb16& p) {
  constexpr byte_order order = order_of(order_id(L));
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
template <int32_t L, typename Form, int32_t G>
ONDAVEL_INLINE void row(const uint8_t*& luma, const chroma8 (&c)[G], uint8_t*& dst, const Form& f) {
  const typename lanes<G>::pair y = f.above_black(lanes<G>::load2(luma));
  luma += 16 * G;
  store16<L>(dst, pixels16<Form>(f.template luma_part<0>(y.val[0]), f.template luma_part<0>(y.val[1]), c[0]));
  if constexpr (G == 2)
    store16<L>(dst, pixels16<Form>(f.template luma_part<1>(y.val[0]), f.template luma_part<1>(y.val[1]), c[1]));
}

// 16 G pixels of both rows, and every pointer moved past them.
template <int32_t L, int32_t C, int32_t G, typename Form>
ONDAVEL_INLINE void step(const uint8_t*& luma0, const uint8_t*& luma1, const uint8_t*& u, const uint8_t*& v,
                         uint8_t*& dst0, uint8_t*& dst1, const Form& f) {
  chroma8 c[G];
  f.chroma(load_chroma<C, G>(u, v), c);
  row<L>(luma0, c, dst0, f);
  row<L>(luma1, c, dst1, f);
}

// The grey of 16 G pixels of one row, and luma and dst moved past them: the
// luma itself where the matrix keeps it, else the red channel of the
// neutral chroma parts (U = V = 128), whose other channels are the same.
template <typename Form, int32_t G>
ONDAVEL_INLINE void gray_row(const uint8_t*& luma, const chroma8 (&c)[G], uint8_t*& dst, const Form& f) {
  if constexpr (Form::kGrayCopies) {
    for (int32_t g = 0; g < G; ++g) vst1q_u8(dst + 16 * g, vld1q_u8(luma + 16 * g));
  } else {
    const typename lanes<G>::pair y = f.above_black(lanes<G>::load2(luma));
    vst1q_u8(dst, pixels16<Form>(f.template luma_part<0>(y.val[0]), f.template luma_part<0>(y.val[1]), c[0]).red);
    if constexpr (G == 2)
      vst1q_u8(dst + 16,
               pixels16<Form>(f.template luma_part<1>(y.val[0]), f.template luma_part<1>(y.val[1]), c[1]).red);
  }
  luma += 16 * G, dst += 16 * G;
}

template <typename Form, int32_t G>
ONDAVEL_INLINE void gray_loop(const uint8_t*& luma0, const uint8_t*& luma1, uint8_t*& dst0, uint8_t*& dst1,
                              int32_t& pixels, const Form& f) {
  samples<G> neutral;
  neutral.v = neutral.u = lanes<G>::dup(128);
  chroma8 c[G];
  f.chroma(neutral, c);
  for (; pixels >= 16 * G; pixels -= 16 * G) gray_row(luma0, c, dst0, f), gray_row(luma1, c, dst1, f);
}

// The row pair in form type Form<G> (a data_form, or a folded_form): 32
// pixels a step (arm64), then 16.
template <template <int32_t> class Form, int32_t L, int32_t C>
ONDAVEL_INLINE void row_pair_in(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* u, const uint8_t* v,
                                uint8_t* dst0, uint8_t* dst1, int32_t pixels, const row_form& form) {
  if constexpr (!reads_chroma(order_of(order_id(L)))) {
#if defined(__aarch64__)
    if (pixels >= 32) gray_loop<Form<2>, 2>(luma0, luma1, dst0, dst1, pixels, Form<2>(form));
#endif
    if (pixels > 0) gray_loop<Form<1>, 1>(luma0, luma1, dst0, dst1, pixels, Form<1>(form));
  } else {
#if defined(__aarch64__)
    if (pixels >= 32) {
      const Form<2> f(form);
      for (; pixels >= 32; pixels -= 32) step<L, C, 2>(luma0, luma1, u, v, dst0, dst1, f);
    }
#endif
    for (; pixels > 0; pixels -= 16) step<L, C, 1>(luma0, luma1, u, v, dst0, dst1, Form<1>(form));
  }
}

// Code: a shape of form, or neon_form::kFixedCode + a matrix with fixed rows.
template <int32_t Code, int32_t L, int32_t C>
void row_pair(const uint8_t* luma0, const uint8_t* luma1, const uint8_t* u, const uint8_t* v, uint8_t* dst0,
              uint8_t* dst1, int32_t pixels, const row_form& form) {
  row_pair_in<code_forms<Code>::template of, L, C>(luma0, luma1, u, v, dst0, dst1, pixels, form);
}

// A matrix with fixed rows takes its shape's rows for the others.
template <int32_t Code, int32_t L, int32_t C>
struct rows_of {
  static constexpr int32_t kMatrix = Code - neon_form::kFixedCode;
  static constexpr int32_t kCode = Code >= neon_form::kFixedCode && !neon_form::has_fixed_row(kMatrix, L, C)
                                       ? neon_form::shape_code(neon_form::form_of(*kMatrices[kMatrix]))
                                       : Code;
  static constexpr row_pair_kernel function = row_pair<kCode, L, C>;
};
