/*
 * Resamples rows of 8-bit samples and writes them as interleaved pixels, in plain integers. The
 * vertical step sums weighted rows into a line of 16-bit values that keep kLineBits fraction bits,
 * the horizontal step weighs spans of that line back down to bytes, and the emit step converts and
 * places the bytes. filter_lines chains the first two steps through a line on its stack, and
 * colour_emit puts a colour conversion in front of the emit. The steps share no state and are
 * reached through a table of function pointers, whose gaps passes_or_scalar fills.
 */
#include "kernels/scalar/scalar_passes.h"

#include "colour/yuv_to_rgb.h"

namespace ondavel {
namespace {

// Where all rows hold 200 and the weights sum to 1 << kWeightBits, every path gives 200 << 7 =
// 25600. The single-row path never reads the weights, so it treats its row as having full weight.
// Its largest value, 255 << 7 = 32640, still fits int16_t.
void vertical(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int32_t step, int32_t count,
              int16_t* out) {
  if (taps == 1) {  // a single row: the byte itself, 7 bits up
    const uint8_t* row = rows[0];
    for (int32_t c = 0; c < count; ++c) out[c] = int16_t(row[c * step] << kLineBits);
    return;
  }
  // kRound is half of the last unit the shift keeps, so sums round to nearest instead of down.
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

// The result is narrowed without a clamp, so the weights must keep each rounded sum within 0 ..
// 255.
void horizontal(const int16_t* line, const int32_t* starts, const int16_t* weights, int32_t taps, int32_t count,
                uint8_t* out) {
  // Removes the fraction bits of the weight and of the line together: 25600 at full weight comes
  // back as 200.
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

// A non-null second means the rows hold interleaved pairs, so p.step has to be 2 then: position 5
// reads bytes 10 and 11.
void sample(const uint8_t* const* rows, int32_t lines, const sample_positions& p, uint8_t* out, uint8_t* second,
            ptrdiff_t stride) {
  for (int32_t l = 0; l < lines; ++l) {
    const uint8_t* row = rows[l];
    uint8_t* first = out + l * stride;
    for (int32_t j = 0; j < p.count; ++j) first[j] = row[p.at[j] * p.step];
    if (second == nullptr) continue;
    uint8_t* next = second + l * stride;
    for (int32_t j = 0; j < p.count; ++j) next[j] = row[p.at[j] * 2 + 1];
  }
}

void colour(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count, int32_t matrix, uint8_t* r,
            uint8_t* g, uint8_t* b) {
  const colour_matrix& m = matrix_of(matrix_id(matrix));
  for (int32_t i = 0; i < count; ++i) {
    const rgb_triple p = yuv_to_rgb(m, y[i], u[i], v[i]);
    r[i] = uint8_t(p.r), g[i] = uint8_t(p.g), b[i] = uint8_t(p.b);
  }
}

// Type 1 flips the top bit, which is value - 128 as a signed byte: 200 becomes 72 and 0 becomes
// -128. Any type besides 0 and 1 takes a float's bits from a table of 256 entries per channel.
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

// With Type a constant, the choice in put_element can be settled at compile time instead of for
// each element.
template <int32_t Type>
void emit_typed(const emit_block& e) {
  for (int32_t l = 0; l < e.lines; ++l) {
    uint8_t* at = e.origin + l * e.line_step;
    const ptrdiff_t from = l * e.plane_stride;
    for (int32_t s = 0; s < e.count; ++s, at += e.sample_step) {
      for (int32_t c = 0; c < e.channels; ++c) put_element(at + e.channel_step[c], Type, e.floats, c, e.planes[c][from + s]);
      // A negative alpha means the pixel has no such byte.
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
  return true;
}

// Line by line: the bytes themselves, or the vertical step's sums of the
// span and the horizontal step over them.
void filter_lines(const filter_block& f) {
  // Room for the span and the zeros after it, so f.span may not exceed kMaxSpan, nor f.taps
  // kMaxTaps.
  int16_t line[kMaxSpan + kMaxTaps];
  for (int32_t l = 0; l < f.lines; ++l) {
    const line_rows& r = f.rows[l];
    uint8_t* const out[2] = {f.out + l * f.out_stride, f.second != nullptr ? f.second + l * f.out_stride : nullptr};
    const uint8_t* const first = f.plane + r.low * f.row_stride;
    if (r.count == 1 && f.taps == 1) {
      for (int32_t j = 0; j < f.count; ++j) out[0][j] = first[f.starts[j] * f.step];
      if (out[1] != nullptr)
        for (int32_t j = 0; j < f.count; ++j) out[1][j] = first[f.starts[j] * 2 + 1];
      continue;
    }
    // The second pass starts one byte further on, at the other sample of each pair.
    for (int32_t q = 0; q < (out[1] != nullptr ? 2 : 1); ++q) {
      const uint8_t* rows[kMaxTaps];
      for (int32_t k = 0; k < r.count; ++k) rows[k] = first + k * f.row_stride + q;
      vertical(rows, r.weights, r.count, f.step, f.span, line);
      // A window that starts near the span's end reads up to taps - 1 entries past it. Zeros there
      // keep values left by an earlier line, or never set, out of the sum.
      for (int32_t k = 0; k < f.taps - 1; ++k) line[f.span + k] = 0;
      horizontal(line, f.starts, f.weights, f.taps, f.count, out[q]);
    }
  }
}

// Each line's colour, a run of samples at a time, then the emit of that run.
void colour_emit(const emit_block& e, int32_t matrix) {
  const colour_matrix& m = matrix_of(matrix_id(matrix));
  // Bounds the stack buffer whatever the width: 600 samples go as runs of 256, 256 and 88.
  constexpr int32_t kRun = 256;
  uint8_t rgb[3][kRun];
  for (int32_t l = 0; l < e.lines; ++l) {
    for (int32_t s0 = 0; s0 < e.count; s0 += kRun) {
      const int32_t n = e.count - s0 < kRun ? e.count - s0 : kRun;
      const uint8_t* const y = e.planes[0] + l * e.plane_stride + s0;
      const uint8_t* const u = e.channels == 1 ? nullptr : e.planes[1] + l * e.plane_stride + s0;
      const uint8_t* const v = e.channels == 1 ? nullptr : e.planes[2] + l * e.plane_stride + s0;
      for (int32_t i = 0; i < n; ++i) {
        // 128 is zero chroma, used where a single-channel block has no chroma planes.
        const rgb_triple p = yuv_to_rgb(m, y[i], u != nullptr ? u[i] : 128, v != nullptr ? v[i] : 128);
        rgb[0][i] = uint8_t(p.r), rgb[1][i] = uint8_t(p.g), rgb[2][i] = uint8_t(p.b);
      }
      // The copy keeps the type, channel offsets, alpha and float table; only the source planes,
      // extent and origin change. With one line per run, the copied plane_stride is multiplied by
      // 0 and has no effect on the short rgb rows.
      emit_block run = e;
      for (int c = 0; c < 3; ++c) run.planes[c] = rgb[c];
      run.lines = 1, run.count = n, run.origin = e.origin + l * e.line_step + s0 * e.sample_step;
      emit(run);
    }
  }
}

// The steps apart serve every shape.
bool sample_emit(const filter_block&, const filter_block&, const emit_block&, int32_t) { return false; }

}  // namespace

const line_passes kScalarPasses = {vertical, horizontal, sample, colour, emit, filter_lines, colour_emit, sample_emit};

// The last two members have no scalar counterpart here and pass through as k holds them, null
// included.
line_passes passes_or_scalar(const line_passes& k) {
  return {k.vertical ? k.vertical : vertical,       k.horizontal ? k.horizontal : horizontal,
          k.sample ? k.sample : sample,             k.colour ? k.colour : colour,
          k.emit ? k.emit : emit,                   k.filter_lines ? k.filter_lines : filter_lines,
          k.colour_emit ? k.colour_emit : colour_emit, k.sample_emit ? k.sample_emit : sample_emit,
          k.plan_floats, k.horizontal_pair};
}

}  // namespace ondavel
