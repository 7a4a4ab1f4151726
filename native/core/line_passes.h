// The steps of ModelInput's resample as a table of functions, one table per
// kernel: each step is defined by the plain integer arithmetic below, and a
// vector kernel's function gives exactly its bytes. Constants and types only,
// so the vector kernels may include it (see core/kernel.h).
//
// A tensor is made in the source's own orientation, one line of the outer
// axis (which lies along the source's rows) at a time:
//   vertical:   the line's source rows weighted into 16-bit sums, one per
//               source column: Y at luma resolution, U and V at chroma's;
//   horizontal: each inner tensor pixel's run of those sums weighted into a
//               byte (Y, U or V);
//   sample:     instead of both where every pixel of a line is one source
//               pixel (NEAREST, equal sizes, a shrink onto whole pixels):
//               the bytes themselves;
//   colour:     the matrix, Y U V bytes into R G B bytes;
//   emit:       a block of lines into the tensor's elements, turned as the
//               tensor lies over the source.
// A kernel may also bring steps that each do the work of others at once:
// filter_lines, the vertical and horizontal steps (or the sample step) over
// lines that share their pixels' taps; colour_emit, the colour step and the
// emit step over a block of Y, U and V; and sample_emit, a group of sampled
// lines from their rows to their elements.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace ondavel {

// Numbered as ModelInput's constants.
enum element_type : int32_t {
  kUint8 = 0,    // v
  kInt8 = 1,     // v - 128
  kFloat32 = 2,  // (v - mean[c]) / std[c], from a table
};
constexpr int32_t kElementTypeCount = kFloat32 + 1;

// Every axis's weights are whole numbers summing to exactly 1 << 14.
constexpr int32_t kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;
// A vertical sum keeps 7 fraction bits: 255 * 128 = 32640 fits an int16.
constexpr int32_t kLineBits = 7;
// The most source pixels one tensor pixel takes along one axis.
constexpr int32_t kMaxTaps = 16;
// The most source columns a filter_block spans.
constexpr int32_t kMaxSpan = 2048;

// out[c] = (sum over k < taps of weights[k] * rows[k][c * step] + 64) >> 7,
// for c < count. step is 1 or 2 (chroma pairs); weights are at least 0 and
// sum to kWeightOne; taps is 1..kMaxTaps. No byte past rows[k][(count - 1) *
// step] may be read: it can be a plane's last.
typedef void (*vertical_pass)(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int32_t step,
                              int32_t count, int16_t* out);

// out[j] = (sum over k < taps of weights[j * taps + k] * line[starts[j] + k]
//           + (1 << 20)) >> 21, for j < count: a byte, since each pixel's
// weights sum to kWeightOne and every line value is at most 255 << 7.
// starts never decreases; line holds starts[count - 1] + taps values.
typedef void (*horizontal_pass)(const int16_t* line, const int32_t* starts, const int16_t* weights, int32_t taps,
                                int32_t count, uint8_t* out);

// Where each pixel of a line is one source byte: pixel j's is byte at[j] *
// step of its row (step 1 or 2), at never decreasing, and low[j] is that
// byte's index mod 256, so a vector step finds its indices within a window
// of bytes with no multiply or narrowing.
struct sample_positions {
  const int32_t* at;
  const uint8_t* low;  // uint8_t(at[j] * step)
  int32_t step;
  int32_t count;
};

// For each of lines rows: out[l * stride + j] = rows[l][at[j] * step] for
// j < count, and where second is not null (interleaved chroma, step 2)
// also second[l * stride + j] = rows[l][at[j] * 2 + 1]: every line of a
// group at the same positions, so a vector step works out its indices
// once. No byte before rows[l][0] or past the last one named may be read:
// either can be a plane's end.
typedef void (*sample_pass)(const uint8_t* const* rows, int32_t lines, const sample_positions& p, uint8_t* out,
                            uint8_t* second, ptrdiff_t stride);

// The horizontal step over two lines whose pixels take the same taps (a
// chroma line's U and V): line into out and second into second_out, each
// exactly as the horizontal step makes it.
typedef void (*horizontal_pair_pass)(const int16_t* line, const int16_t* second, const int32_t* starts,
                                     const int16_t* weights, int32_t taps, int32_t count, uint8_t* out,
                                     uint8_t* second_out);

// r[i], g[i], b[i] = yuv_to_rgb(matrix, y[i], u[i], v[i]) for i < count.
// r, g and b may be y, u and v themselves: a pixel's inputs are read
// before its outputs are written, and no output is written twice.
typedef void (*colour_pass)(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count, int32_t matrix,
                            uint8_t* r, uint8_t* g, uint8_t* b);

// What a kernel works out once per fill from the FLOAT32 table, so that
// its emit may compute elements rather than look each one up: for each
// channel, whether its formula was found to give all 256 of the table's
// bits, and the formula's constants.
struct float_plan {
  bool formula[3];
  float constants[3][4];
};

// Where a block of lines goes. Sample s of line l of channel c is
// planes[c][l * plane_stride + s]; its element is at origin + l * line_step
// + s * sample_step + channel_step[c] bytes (steps may be negative), of
// type type (an element_type: the byte v, v ^ 0x80, or the
// float bits floats[c * 256 + v] in the native order, maybe unaligned);
// alpha >= 0 adds
// a 255 byte at that offset from each pixel's element origin. plan, where
// not null, is the kernel's plan_floats of the table: the elements stay
// the table's bits, however the kernel makes them.
struct emit_block {
  const uint8_t* planes[3];
  ptrdiff_t plane_stride;
  int32_t channels;  // 1 (GRAY) or 3
  int32_t lines, count;
  uint8_t* origin;
  ptrdiff_t line_step, sample_step;
  ptrdiff_t channel_step[3];
  int32_t alpha;
  int32_t type;
  const uint32_t* floats;
  const float_plan* plan;
};

// Writes the block; false if this kernel does not serve its shape, and the
// scalar emit does it.
typedef bool (*emit_pass)(const emit_block& block);

// One line's source rows, low .. low + count - 1, and their weights, as
// the vertical step takes them.
struct line_rows {
  int32_t low, count;
  int16_t weights[kMaxTaps];
};

// Lines that share their pixels' taps, made at once. Line l's rows are
// rows[l]; sample c of source row r is plane[r * row_stride + c * step] (c
// from 0, the block's first column); its pixel j is out[l * out_stride +
// j], exactly the vertical step's sums over those rows and then the
// horizontal step's byte (with starts, weights, taps and count as that
// takes them); second (chroma pairs, step 2) takes the odd bytes the same
// way. Only the samples below span, of the rows named, may be read: a tap
// past them weighs 0. With one row and one tap, the bytes themselves.
struct filter_block {
  const uint8_t* plane;
  ptrdiff_t row_stride;
  int32_t step;
  const line_rows* rows;
  int32_t lines, span;  // span at most kMaxSpan
  const int32_t* starts;
  const int16_t* weights;
  int32_t taps, count;
  uint8_t* out;
  uint8_t* second;
  ptrdiff_t out_stride;
};
typedef void (*filter_lines_pass)(const filter_block& block);

// The colour step and the emit step in one: the block's planes hold Y, U
// and V (GRAY, one channel: Y alone), and its elements are those of their
// colour, yuv_to_rgb(matrix, y, u, v) (GRAY: its red, the grey).
typedef void (*colour_emit_pass)(const emit_block& block, int32_t matrix);

// filter_lines over luma and over interleaved chroma (step 2, its bytes
// into out and second), then colour_emit over the block whose planes those
// make, in one, where every line is one row and every pixel one tap: the
// planes need not be written. False where the kernel does not serve the
// shape (the scalar step serves none): nothing is written, and the steps
// are taken apart.
typedef bool (*sample_emit_pass)(const filter_block& luma, const filter_block& chroma, const emit_block& block,
                                 int32_t matrix);

// Fills plan for the table of a fill's FLOAT32 elements (channels' 256
// each), for that kernel's emit alone.
typedef void (*plan_floats_pass)(const uint32_t* floats, int32_t channels, float_plan* plan);

// Null where a kernel has no such function: the scalar one runs instead.
// A kernel without colour_emit has each line through its colour step and
// the group through its emit step, and takes filter_lines from no one: its
// lines are made one at a time by its other steps.
struct line_passes {
  vertical_pass vertical;
  horizontal_pass horizontal;
  sample_pass sample;
  colour_pass colour;
  emit_pass emit;
  filter_lines_pass filter_lines = nullptr;
  colour_emit_pass colour_emit = nullptr;
  sample_emit_pass sample_emit = nullptr;
  plan_floats_pass plan_floats = nullptr;  // none: every float looked up
  // Null: each line through the kernel's horizontal step.
  horizontal_pair_pass horizontal_pair = nullptr;
};

}  // namespace ondavel
