// A matrix's x86 form (colour/x86_form.h) broadcast into vectors, once per row
// pair: the constants every x86 kernel's rows read.
//
// Included inside a kernel file's anonymous namespace, after its vector
// type `vec` and `splat16` (an int16 in every lane); nothing here is shared
// between files as code.

// kVLow: each chroma pair's 16-bit lane holds V in its low byte (else in
// its high byte), which decides the byte order of pmaddubsw's constants.
struct form_vecs {
  vec luma_even, luma_odd, black;
  vec red_multiplier, red_add;
  vec green_whole, green_rest, green_bias8;
  vec blue_multiplier, blue_add;
};

template <bool kVLow>
ONDAVEL_INLINE form_vecs broadcast(const row_form& f) {
  using namespace x86_form;
  const int16_t* x = f.lanes;
  return {splat16(x[kLumaEven]),       splat16(x[kLumaOdd]),
          splat16(x[kBlackBytes]),     splat16(x[kRedMultiplier]),
          splat16(x[kRedAdd]),         splat16(x[kVLow ? kGreenWholeVLow : kGreenWholeVHigh]),
          splat16(x[kVLow ? kGreenRestVLow : kGreenRestVHigh]), splat16(x[kGreenBias8]),
          splat16(x[kBlueMultiplier]), splat16(x[kBlueAdd])};
}
