// NEON's lanes and a matrix's two forms in registers: data_form reads the
// lanes of colour/neon_form.h at run time; folded_form, for the matrices
// listed there, folds them into the code. Both give a group of pixels' chroma
// parts and luma parts; the rows and the colour steps add them.
//
// Included inside neon.cpp's anonymous namespace, after ONDAVEL_INLINE.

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
  static ONDAVEL_INLINE bytes qsub(bytes y, bytes c) { return vqsub_u8(y, c); }
  // Both halves less c, saturated: v7 takes them as one q register.
  static ONDAVEL_INLINE pair qsub(pair y, bytes c) {
#if defined(__aarch64__)
    y.val[0] = vqsub_u8(y.val[0], c);
    y.val[1] = vqsub_u8(y.val[1], c);
#else
    const uint8x16_t both = vqsubq_u8(vcombine_u8(y.val[0], y.val[1]), vcombine_u8(c, c));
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
  static ONDAVEL_INLINE bytes qsub(bytes y, bytes c) { return vqsubq_u8(y, c); }
  static ONDAVEL_INLINE pair qsub(pair y, bytes c) {
    y.val[0] = vqsubq_u8(y.val[0], c);
    y.val[1] = vqsubq_u8(y.val[1], c);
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

// Multiplies by element of a vector of eight int16 lanes, by the half
// that holds the lane (v7 multiplies by a lane of a 64-bit register).
template <int32_t Lane>
ONDAVEL_INLINE int16x4_t half_with(int16x8_t m) {
  return Lane < 4 ? vget_low_s16(m) : vget_high_s16(m);
}
template <int32_t Lane>
ONDAVEL_INLINE int16x8_t sqdmulh_by(int16x8_t x, int16x8_t m) {
  return vqdmulhq_lane_s16(x, half_with<Lane>(m), Lane & 3);
}
template <int32_t Lane>
ONDAVEL_INLINE int16x8_t mul_by(int16x8_t x, int16x8_t m) {
  return vmulq_lane_s16(x, half_with<Lane>(m), Lane & 3);
}
template <int32_t Lane>
ONDAVEL_INLINE int16x8_t mla_by(int16x8_t acc, int16x8_t x, int16x8_t m) {
  return vmlaq_lane_s16(acc, x, half_with<Lane>(m), Lane & 3);
}

// Group I's eight bytes, taken as signed, widened.
template <int32_t I, int32_t G>
ONDAVEL_INLINE int16x8_t widened_signed(typename lanes<G>::bytes x) {
#if defined(__aarch64__)
  if constexpr (G == 2) {
    if constexpr (I == 0) return vmovl_s8(vget_low_s8(vreinterpretq_s8_u8(x)));
    else return vmovl_high_s8(vreinterpretq_s8_u8(x));
  } else {
    return vmovl_s8(vreinterpret_s8_u8(x));
  }
#else
  return vmovl_s8(vreinterpret_s8_u8(x));
#endif
}

// A step's chroma samples.
template <int32_t G>
struct samples {
  typename lanes<G>::bytes v, u;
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
  return s;
}

// The chroma parts of eight V, U pairs, each added to P with saturation
// (blue_large after blue, which it is added to without, when blue splits).
struct chroma8 {
  int16x8_t red, green, blue, blue_large;
};

// A matrix's form as registers, loaded once per row pair from its lanes
// (colour/neon_form.h): what a step of G groups of eight chroma pairs needs, and
// how its sums become channels (kWindow: each sum is S - 16384, whose
// signed shift is the channel less 128).
template <int32_t Shape, int32_t G>
struct data_form {
  using B = lanes<G>;
  static constexpr bool kWindow = !(Shape & neon_form::kLumaPlain);
  static constexpr bool kGreenSubtracted = false;
  static constexpr bool kBlueSplit = (Shape & neon_form::kBlueSplit) != 0;
  static constexpr bool kGrayCopies = (Shape & neon_form::kGrayCopies) != 0;

  int16x8_t multipliers;  // neon_form's lanes from kRedMultiplier on
  int16x8_t luma_add, part_add;
  typename B::bytes luma_gain, black;

  explicit ONDAVEL_INLINE data_form(const row_form& form) {
    const int16_t* x = form.lanes;
    multipliers = vld1q_s16(x + neon_form::kRedMultiplier);
    luma_add = vdupq_n_s16(x[neon_form::kLumaAdd]);
    part_add = vdupq_n_s16(x[neon_form::kPartAdd]);
    luma_gain = B::dup(uint8_t(x[neon_form::kLumaGain]));
    black = B::dup(uint8_t(x[neon_form::kBlack]));
  }

  ONDAVEL_INLINE typename B::pair above_black(typename B::pair y) const {
    if constexpr (kWindow) return B::qsub(y, black);
    return y;
  }
  ONDAVEL_INLINE typename B::bytes above_black(typename B::bytes y) const {
    if constexpr (kWindow) return B::qsub(y, black);
    return y;
  }
  template <int32_t I>
  ONDAVEL_INLINE int16x8_t luma_part(typename B::bytes above_black) const {
    if constexpr (!kWindow) return as_signed(B::template shll<I, 7>(above_black));
    return vaddq_s16(as_signed(B::template mull<I>(above_black, luma_gain)), luma_add);
  }

  template <int32_t I>
  ONDAVEL_INLINE chroma8 group(typename B::bytes v_signed, typename B::bytes u_signed) const {
    using namespace neon_form;
    const int16x8_t v = widened_signed<I, G>(v_signed), u = widened_signed<I, G>(u_signed);
    const int16x8_t v16 = vshlq_n_s16(v, 8), u16 = vshlq_n_s16(u, 8);
    chroma8 c;
    c.red = sqdmulh_by<kRedMultiplier>(v16, multipliers);
    c.blue = sqdmulh_by<kBlueMultiplier>(u16, multipliers);
    const int16x8_t whole = mla_by<kGreenWholeU>(mul_by<kGreenWholeV>(v, multipliers), u, multipliers);
    const int16x8_t rest = mla_by<kGreenRestU>(mul_by<kGreenRestV>(v, multipliers), u, multipliers);
    c.green = vsraq_n_s16(whole, rest, 3);
    if constexpr (!kWindow) {
      c.red = vaddq_s16(c.red, part_add), c.green = vaddq_s16(c.green, part_add);
      c.blue = vaddq_s16(c.blue, part_add);
    }
    c.blue_large = u16;
    return c;
  }
  ONDAVEL_INLINE void chroma(const samples<G>& s, chroma8 (&c)[G]) const {
    const typename B::bytes flip = B::dup(0x80);
    const typename B::bytes v_signed = B::eor(s.v, flip), u_signed = B::eor(s.u, flip);
    c[0] = group<0>(v_signed, u_signed);
    if constexpr (G == 2) c[1] = group<1>(v_signed, u_signed);
  }
};

// A matrix's fixed form (colour/neon_form.h's kFixedRows): every constant folded
// into the code, the leftover eighths taken by byte steps.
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

template <int32_t M, int32_t G>
struct folded_form {
  using B = lanes<G>;
  static constexpr neon_form::fixed_form kForm = neon_form::kFixedFormOf<M>;
  static constexpr bool kWindow = false;
  static constexpr bool kGreenSubtracted = true;
  static constexpr bool kBlueSplit = kForm.blue_split;
  static constexpr bool kGrayCopies = gray_is_luma(matrix_of(matrix_id(M)));

  explicit ONDAVEL_INLINE folded_form(const row_form&) {}

  ONDAVEL_INLINE typename B::pair above_black(typename B::pair y) const {
    if constexpr (kForm.black > 0) return B::qsub(y, B::dup(uint8_t(kForm.black)));
    return y;
  }
  ONDAVEL_INLINE typename B::bytes above_black(typename B::bytes y) const {
    if constexpr (kForm.black > 0) return B::qsub(y, B::dup(uint8_t(kForm.black)));
    return y;
  }
  template <int32_t I>
  ONDAVEL_INLINE int16x8_t luma_part(typename B::bytes above_black) const {
    int16x8_t p;
    if constexpr (kForm.luma_shift >= 0)
      p = as_signed(B::template shll<I, kForm.luma_shift>(above_black));
    else
      p = as_signed(B::template mull<I>(above_black, B::dup(uint8_t(kForm.luma_gain8))));
    if constexpr (kForm.bias != 0) p = vaddq_s16(p, vdupq_n_s16(int16_t(kForm.bias)));
    return p;
  }

  // The samples as the parts take them: v7 multiplies widened samples by
  // lanes of one 64-bit vector, which spares its sixteen 128-bit registers.
  struct parts_samples {
    typename B::bytes v, u, fraction[3], u_signed;
#if !defined(__aarch64__)
    uint16x8_t v16, u16;
#endif
  };
  static constexpr neon_form::part part_of(int32_t c) { return c == 0 ? kForm.red : c == 1 ? kForm.green : kForm.blue; }
  template <int32_t Channel>
  static ONDAVEL_INLINE typename B::bytes fraction_of(const samples<G>& s) {
    constexpr neon_form::part p = part_of(Channel);
    return p.of_u ? fraction<p.kind, G>(s.u, s.v) : fraction<p.kind, G>(s.v, s.u);
  }
  // The multipliers as lanes: red's V, green's V and U, blue's U.
  static constexpr int32_t gain_in_lane(int32_t lane) {
    return lane == 0 ? kForm.red.v_gain : lane == 1 ? kForm.green.v_gain : lane == 2 ? kForm.green.u_gain : kForm.blue.u_gain;
  }
  template <int32_t Lane, int32_t I>
  static ONDAVEL_INLINE uint16x8_t multiply_add(uint16x8_t acc, const parts_samples& s) {
    constexpr int32_t gain = gain_in_lane(Lane);
    if constexpr (gain == 0) {
      return acc;
    } else {
#if defined(__aarch64__)
      return B::template mlal<I>(acc, Lane >= 2 ? s.u : s.v, B::dup(uint8_t(gain)));
#else
      constexpr uint64_t gains = uint64_t(gain_in_lane(0)) | uint64_t(gain_in_lane(1)) << 16 |
                                 uint64_t(gain_in_lane(2)) << 32 | uint64_t(gain_in_lane(3)) << 48;
      return vmlaq_lane_u16(acc, Lane >= 2 ? s.u16 : s.v16, vcreate_u16(gains), Lane);
#endif
    }
  }
  // One part of group I: offset, fraction, multiples of V and U.
  template <int32_t Channel, int32_t VLane, int32_t ULane, int32_t I>
  static ONDAVEL_INLINE int16x8_t part(const parts_samples& s) {
    constexpr neon_form::part p = part_of(Channel);
    uint16x8_t acc = vdupq_n_u16(uint16_t(p.offset));
    if constexpr (p.kind != neon_form::kNoFraction)
      acc = p.subtract ? B::template subw<I>(acc, s.fraction[Channel]) : B::template addw<I>(acc, s.fraction[Channel]);
    if constexpr (VLane >= 0) acc = multiply_add<VLane, I>(acc, s);
    if constexpr (ULane >= 0) acc = multiply_add<ULane, I>(acc, s);
    return as_signed(acc);
  }
  template <int32_t I>
  static ONDAVEL_INLINE chroma8 group(const parts_samples& s) {
    chroma8 c;
    c.red = part<0, 0, -1, I>(s);
    c.green = part<1, 1, 2, I>(s);
    c.blue = part<2, -1, 3, I>(s);
    if constexpr (kBlueSplit) c.blue_large = as_signed(B::template shll<I, 8>(s.u_signed));
    return c;
  }
  ONDAVEL_INLINE void chroma(const samples<G>& in, chroma8 (&c)[G]) const {
    parts_samples s;
    s.v = in.v, s.u = in.u;
    s.fraction[0] = fraction_of<0>(in), s.fraction[1] = fraction_of<1>(in), s.fraction[2] = fraction_of<2>(in);
    if constexpr (kBlueSplit) s.u_signed = B::eor(in.u, B::dup(0x80));
#if !defined(__aarch64__)
    s.v16 = vmovl_u8(in.v), s.u16 = vmovl_u8(in.u);
#endif
    c[0] = group<0>(s);
    if constexpr (G == 2) c[1] = group<1>(s);
  }
};

// The form of a code (neon_form::row_code, step_code): a shape's data_form,
// or the folded_form of a matrix kept compiled (kFixedCode + the matrix).
template <int32_t Code>
struct code_forms {
  template <int32_t G>
  using of = std::conditional_t<(Code >= neon_form::kFixedCode), folded_form<Code - neon_form::kFixedCode, G>,
                                data_form<Code, G>>;
};
