// The x86 kernels' arithmetic of one step, in the 16-bit window of
// colour/window_form.h: a pair's chroma terms, the luma as signed bytes,
// and the channels from the luma products and the terms.
//
// Included inside a kernel file's anonymous namespace, after
// form_vecs_tpl.h and the one-line wrappers of its instruction set that
// this body calls (scaled is S' >> 7 as suits the file); every operation
// works within 128-bit lanes. Nothing here is shared between files as code.

// The per-pair terms, added to the luma product they give S' of each
// channel (blue in one, or in two steps: the small part without
// saturation, 256 u with it).
struct chroma_terms {
  vec red, green, blue_small, blue_large;
};

// lanes: each 16-bit lane the V, U pair of a column pair, V in the low byte
// when kVLow, else in the high byte.
template <int32_t Shape, bool kVLow>
ONDAVEL_INLINE chroma_terms chroma_of(vec lanes, const form_vecs& k) {
  const vec signed_bytes = xor_(lanes, splat8(-128));  // v and u
  const vec high_byte = splat16(-256);
  const vec v_high = kVLow ? shl16<8>(lanes) : and_(lanes, high_byte);                   // V << 8, unsigned
  const vec u_high = kVLow ? and_(signed_bytes, high_byte) : shl16<8>(signed_bytes);  // u << 8
  const vec red = add16(mulhi16u(v_high, k.red_multiplier), k.red_add);
  const vec rest = maddubs(k.green_rest, signed_bytes);
  const vec green = sub16(sra16<3>(sub16(k.green_bias8, rest)), maddubs(k.green_whole, signed_bytes));
  if (Shape & kBlueWhole) {
    const vec u_unsigned_high = kVLow ? and_(lanes, high_byte) : shl16<8>(lanes);  // U << 8
    const vec blue = add16(mulhi16u(u_unsigned_high, k.blue_multiplier), k.blue_add);
    return {red, green, blue, blue};
  }
  const vec blue_small = add16(mulhi16(u_high, k.blue_multiplier), k.blue_add);
  return {red, green, blue_small, u_high};
}

struct channels {
  vec b, g, r;  // bytes: per 128-bit lane even columns, then odd ones
};

// max(Y - black, 0) - 128 as signed bytes.
template <int32_t Shape>
ONDAVEL_INLINE vec luma_bytes(vec y, const form_vecs& k) {
  return Shape & kBlackSubtracted ? subs8(xor_(y, splat8(-128)), k.black) : xor_(y, splat8(-128));
}

// The channels minus 128, as signed bytes, of two vecs of luma products,
// each with its chroma terms, packed first then second within each lane.
template <int32_t Shape>
ONDAVEL_INLINE channels channels_of(vec first, vec second, const chroma_terms& a, const chroma_terms& b) {
  channels out;
  out.r = packs16(scaled(adds16(first, a.red)), scaled(adds16(second, b.red)));
  out.g = packs16(scaled(adds16(first, a.green)), scaled(adds16(second, b.green)));
  if (Shape & kBlueWhole) {
    out.b = packs16(scaled(adds16(first, a.blue_small)), scaled(adds16(second, b.blue_small)));
  } else {
    out.b = packs16(scaled(adds16(add16(first, a.blue_small), a.blue_large)),
                    scaled(adds16(add16(second, b.blue_small), b.blue_large)));
  }
  return out;
}
