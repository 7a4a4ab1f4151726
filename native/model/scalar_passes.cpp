/*
 * Plain C++ versions of the steps that turn source rows into tensor elements. vertical sums rows
 * into 16-bit values that keep kLineBits fraction bits, and horizontal sums those across and
 * rounds back to bytes. sample replaces both where a pixel is one source byte; colour then makes
 * R, G and B, and emit stores them as elements. The steps share no state, so another kernel's
 * table can borrow them one by one through passes_or_scalar.
 */
#include "scalar_passes.h"

#include "../yuv_to_rgb.h"

namespace ondavel {
namespace {

void vertical(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int32_t step, int32_t count,
              int16_t* out) {
  // The weight is not read here. The largest result, 255 << 7 = 32640, still fits int16_t.
  if (taps == 1) {  // a single row: the byte itself, 7 bits up
    const uint8_t* row = rows[0];
    for (int32_t c = 0; c < count; ++c) out[c] = int16_t(row[c * step] << kLineBits);
    return;
  }
  // kRound is half of 1 << kShift, so the shift rounds to nearest.
  constexpr int32_t kRound = 1 << (kWeightBits - kLineBits - 1), kShift = kWeightBits - kLineBits;
  if (taps == 2) {  // BILINEAR's lines: the two rows and weights held
    const uint8_t *a = rows[0], *b = rows[1];
    const int32_t wa = weights[0], wb = weights[1];
    for (int32_t c = 0; c < count; ++c, a += step, b += step) out[c] = int16_t((wa * *a + wb * *b + kRound) >> kShift);
    return;
  }
  for (int32_t c = 0; c < count; ++c) {
    int32_t sum = 0;
    for (int32_t k = 0; k < taps; ++k) sum += weights[k] * rows[k][c * step];
    out[c] = int16_t((sum + kRound) >> kShift);
  }
}

// Pixel j reads taps sums from line[starts[j]] on, even where a weight is 0, so the line must be
// readable that far past its last start.
void horizontal(const int16_t* line, const int32_t* starts, const int16_t* weights, int32_t taps, int32_t count,
                uint8_t* out) {
  constexpr int32_t kShift = kWeightBits + kLineBits;
  if (taps == 1) {  // NEAREST, equal sizes, and shrinking onto whole pixels
    for (int32_t j = 0; j < count; ++j) out[j] = uint8_t((weights[j] * line[starts[j]] + (1 << (kShift - 1))) >> kShift);
    return;
  }
  if (taps == 2) {  // BILINEAR: one pair of weights a pixel
    for (int32_t j = 0; j < count; ++j) {
      const int16_t* from = line + starts[j];
      out[j] = uint8_t((weights[2 * j] * from[0] + weights[2 * j + 1] * from[1] + (1 << (kShift - 1))) >> kShift);
    }
    return;
  }
  for (int32_t j = 0; j < count; ++j) {
    const int16_t* from = line + starts[j];
    const int16_t* w = weights + j * taps;
    int32_t sum = 1 << (kShift - 1);
    for (int32_t k = 0; k < taps; ++k) sum += w[k] * from[k];
    out[j] = uint8_t(sum >> kShift);
  }
}

// With second set, the row holds byte pairs whatever step says: start 3 at step 2 puts byte 6 in
// out and byte 7 in second.
void sample(const uint8_t* row, const int32_t* starts, int32_t step, int32_t count, uint8_t* out, uint8_t* second) {
  for (int32_t j = 0; j < count; ++j) out[j] = row[starts[j] * step];
  if (second != nullptr)
    for (int32_t j = 0; j < count; ++j) second[j] = row[starts[j] * 2 + 1];
}

void colour(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count, int32_t matrix, uint8_t* r,
            uint8_t* g, uint8_t* b) {
  const colour_matrix& m = matrix_of(matrix_id(matrix));
  for (int32_t i = 0; i < count; ++i) {
    // All three inputs are read before any output is written, so r, g and b may be the same arrays
    // as y, u and v.
    const rgb_triple p = yuv_to_rgb(m, y[i], u[i], v[i]);
    r[i] = uint8_t(p.r), g[i] = uint8_t(p.g), b[i] = uint8_t(p.b);
  }
}

// Type 1 flips the top bit, which is value - 128 as a signed byte: 0 gives -128, 128 gives 0.
inline void put_element(uint8_t* p, int32_t type, const uint32_t* floats, int32_t channel, uint8_t value) {
  if (type == 0) {
    *p = value;
  } else if (type == 1) {
    *p = uint8_t(value ^ 0x80);
  } else {
    const uint32_t bits = floats[channel * 256 + value];
    // Byte by byte: a sliced buffer may leave the float unaligned.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    p[0] = uint8_t(bits), p[1] = uint8_t(bits >> 8), p[2] = uint8_t(bits >> 16), p[3] = uint8_t(bits >> 24);
#else
    p[0] = uint8_t(bits >> 24), p[1] = uint8_t(bits >> 16), p[2] = uint8_t(bits >> 8), p[3] = uint8_t(bits);
#endif
  }
}

// Type is a template argument so that put_element's branches are settled once, not per element.
template <int32_t Type>
void emit_typed(const emit_block& e) {
  for (int32_t l = 0; l < e.lines; ++l) {
    uint8_t* at = e.origin + l * e.line_step;
    const ptrdiff_t from = l * e.plane_stride;
    for (int32_t s = 0; s < e.count; ++s, at += e.sample_step) {
      for (int32_t c = 0; c < e.channels; ++c) put_element(at + e.channel_step[c], Type, e.floats, c, e.planes[c][from + s]);
      if (e.alpha >= 0) at[e.alpha] = 0xFF;
    }
  }
}

bool emit(const emit_block& e) {
  if (e.type == 0)
    emit_typed<0>(e);
  else if (e.type == 1)
    emit_typed<1>(e);
  else
    emit_typed<2>(e);
  // emit_group falls back on this emit when a kernel's own returns false, so it has to take every
  // block.
  return true;
}

}  // namespace

const line_passes kScalarPasses = {vertical, horizontal, sample, colour, emit};

line_passes passes_or_scalar(const line_passes& k) {
  return {k.vertical ? k.vertical : vertical, k.horizontal ? k.horizontal : horizontal,
          k.sample ? k.sample : sample, k.colour ? k.colour : colour, k.emit ? k.emit : emit};
}

}  // namespace ondavel
