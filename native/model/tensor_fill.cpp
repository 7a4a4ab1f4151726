// ModelInput's one pass, in the source's own orientation: each upright axis
// is one of the source's axes, maybe reversed, so the outer walk takes one
// line of source rows at a time and the inner axis runs along them. A line
// is the vertical step over only the rows it needs, then the horizontal
// step, the matrix and the elements (core/line_passes.h); chroma is filtered at
// its own resolution with the weights of its two luma pixels added. Lines
// are made in groups, so a turned tensor is written a block at a time. The
// pad is filled as runs; every element is written once; nothing goes on the
// heap.
#include "model/tensor_fill.h"

#include <stdint.h>

#include "kernels/kernel_choice.h"
#include "kernels/scalar/scalar_passes.h"
#include "model/axis_weights.h"

namespace ondavel {
namespace {

// Inner tensor pixels per block, their weights, the source columns a
// block's line may span, and lines per group: what the pass keeps on the
// stack (about 33 KB; docs/native.md gives each call's whole depth).
constexpr int32_t kBlockPixels = 256;
constexpr int32_t kBlockWeights = 2048;  // 256 pixels of up to 8 taps, 128 of 16
constexpr int32_t kLineMax = 2048;
constexpr int32_t kGroupLines = 16;
static_assert(kLineMax <= kMaxSpan, "a block's span is one filter_block's");

constexpr int32_t chroma_taps(int32_t luma_taps) { return luma_taps < 2 ? 1 : (luma_taps + 2) / 2; }
static_assert(chroma_taps(kMaxTaps) == kMaxTaps / 2 + 1 && chroma_taps(2) == 2 && chroma_taps(3) == 2, "");
// n pixels of t taps take n t <= kBlockWeights luma weights, so at most
// n (t + 2) / 2 <= kBlockWeights / 2 + kBlockPixels chroma weights.
constexpr int32_t kBlockChromaWeights = kBlockWeights / 2 + kBlockPixels;
static_assert(kBlockWeights / kMaxTaps >= 1 && kBlockPixels * chroma_taps(kBlockWeights / kBlockPixels) <=
                                                   kBlockChromaWeights, "");

// Upright index k along one upright axis is source index base + direction * k
// along the source axis it lies on.
struct axis_map {
  int32_t base, direction;
};

// U and V in one row of pairs, a chroma sample's two bytes together: one
// plane a byte after the other at pixel stride 2 (at stride 1 such planes
// overlap, and are two planes).
bool interleaved(const yuv_planes& s) { return s.uv_pixel_stride == 2 && (s.u == s.v + 1 || s.v == s.u + 1); }

// One tensor pixel's fixed taps in absolute source indices, increasing (a
// line's rows are the same record).
using source_taps = line_rows;

// f's kMaxTaps weights into out, in reverse order where reversed, 0 past
// its count either way (as f's are): whole arrays, which the compiler copies
// and reverses in a few vector steps rather than a loop over the taps.
inline void weights_of(const fixed_taps& f, bool reversed, int16_t* out) {
  static_assert(sizeof f.weights == kMaxTaps * sizeof(int16_t), "");
  if (!reversed) {
    __builtin_memcpy(out, f.weights, sizeof f.weights);
    return;
  }
  int16_t back[2 * kMaxTaps];
  for (int32_t k = 0; k < kMaxTaps; ++k) back[k] = f.weights[kMaxTaps - 1 - k], back[kMaxTaps + k] = 0;
  __builtin_memcpy(out, back + kMaxTaps - f.count, sizeof f.weights);
}

source_taps source_taps_of(const axis_map& map, const taps& t, uint32_t denominator) {
  const fixed_taps f = fixed_weights(t, denominator);
  source_taps s;
  s.low = map.base + map.direction * f.first, s.count = f.count;
  if (map.direction < 0) s.low -= f.count - 1;
  weights_of(f, map.direction < 0, s.weights);
  return s;
}

// The weights over chroma samples (index >> 1) of taps from a column of
// parity odd, the first count of kMaxTaps weights (all read, the rest
// unused): sample i takes taps 2 i - odd and 2 i + 1 - odd, kChromaWeights
// samples, 0 past the taps. Fixed counts, which the compiler makes a few
// vector steps.
constexpr int32_t kChromaWeights = kMaxTaps / 2 + 1;
inline void chroma_weights_of(const int16_t* weights, int32_t count, int32_t odd, int16_t* out) {
  int16_t luma[2 * kChromaWeights + 1];
  luma[0] = 0, luma[kMaxTaps + 1] = 0, luma[kMaxTaps + 2] = 0;
  int16_t all[kMaxTaps];
  __builtin_memcpy(all, weights, sizeof all);
  for (int32_t k = 0; k < kMaxTaps; ++k) luma[1 + k] = k < count ? all[k] : 0;
  const int16_t* const w = luma + 1 - odd;
  for (int32_t i = 0; i < kChromaWeights; ++i) out[i] = int16_t(w[2 * i] + w[2 * i + 1]);
}

// The same taps over chroma samples, the two luma weights of each sample
// added.
source_taps chroma_of(const source_taps& l) {
  source_taps c;
  c.low = l.low >> 1, c.count = ((l.low + l.count - 1) >> 1) - (l.low >> 1) + 1;
  chroma_weights_of(l.weights, l.count, l.low & 1, c.weights);
  for (int32_t k = kChromaWeights; k < kMaxTaps; ++k) c.weights[k] = 0;
  return c;
}

// One pixel's element bytes (1, 3, 4 or 12 of them) repeated over 192
// bytes, a whole number of pixels and of 64-byte vectors, copied over runs
// of the pad: a letterbox's pad is nearly half its tensor.
struct pad_chunk {
  static constexpr int32_t kBytes = 192;
  uint8_t bytes[kBytes];
  int32_t pixel_bytes;
};
static_assert(pad_chunk::kBytes % 3 == 0 && pad_chunk::kBytes % 64 == 0, "");

// N bytes of the rest, where the rest has that bit: the copies stay of
// fixed sizes, which the compiler writes out (there is no memcpy to call).
template <int32_t N>
inline void copy_piece(uint8_t*& to, const uint8_t*& from, int64_t rest) {
  if ((rest & N) == 0) return;
  __builtin_memcpy(to, from, N);
  to += N, from += N;
}

// Inline in fill_pad: a call for each bar cost as much as its copies.
__attribute__((always_inline)) inline void fill_run(uint8_t* at, int64_t pixels, const pad_chunk& c) {
  const int64_t total = pixels * c.pixel_bytes;
  int64_t i = 0;
  for (; i + pad_chunk::kBytes <= total; i += pad_chunk::kBytes) __builtin_memcpy(at + i, c.bytes, pad_chunk::kBytes);
  // The rest, less than a chunk, from the chunk's start again.
  static_assert(pad_chunk::kBytes < 256, "");
  const int64_t rest = total - i;
  uint8_t* to = at + i;
  const uint8_t* from = c.bytes;
  copy_piece<128>(to, from, rest), copy_piece<64>(to, from, rest), copy_piece<32>(to, from, rest);
  copy_piece<16>(to, from, rest), copy_piece<8>(to, from, rest), copy_piece<4>(to, from, rest);
  copy_piece<2>(to, from, rest), copy_piece<1>(to, from, rest);
}

struct tensor_geometry {
  int32_t width, height, channels;
  int32_t offsets[3];  // R, G, B (GRAY: Y) within a pixel, in elements
  int32_t alpha;       // byte offset, or -1
  int32_t element;     // bytes
  bool planar;
  ptrdiff_t pixel_bytes;  // from one pixel to the next in a row
  ptrdiff_t channel_bytes[3];

  ptrdiff_t at(int32_t i, int32_t j) const { return (ptrdiff_t(i) * width + j) * pixel_bytes; }
};

tensor_geometry geometry_of(const tensor_shape& t) {
  const byte_order& o = order_of(t.order);
  tensor_geometry g;  // every member set below
  g.width = t.width, g.height = t.height;
  g.channels = colour_channels(t.order);
  g.offsets[0] = o.red, g.offsets[1] = o.green, g.offsets[2] = o.blue;
  g.alpha = o.alpha;
  g.element = element_bytes(t.type);
  g.planar = t.layout == kNchw;
  g.pixel_bytes = g.planar ? g.element : ptrdiff_t(o.bytes) * g.element;
  const ptrdiff_t plane = ptrdiff_t(t.width) * t.height * g.element;
  for (int c = 0; c < 3; ++c) g.channel_bytes[c] = g.planar ? g.offsets[c] * plane : g.offsets[c] * g.element;
  return g;
}

// Every tensor pixel outside to, as runs: whole bands above and below, bars
// left and right; each channel plane on its own when planar.
void fill_pad(const tensor_shape& t, const tensor_geometry& g, rect to, uint8_t* dst) {
  if (to.x == 0 && to.y == 0 && to.width == t.width && to.height == t.height) return;
  const uint8_t v = uint8_t(t.pad);
  const int32_t planes = g.planar ? g.channels : 1;
  const ptrdiff_t plane_bytes = ptrdiff_t(t.width) * t.height * g.element;
  for (int32_t plane = 0; plane < planes; ++plane) {
    // The chunk: one pixel's elements, or in a plane the one element of
    // the channel that lies there, made by the emit, then repeated.
    pad_chunk chunk;
    chunk.pixel_bytes = int32_t(g.pixel_bytes);
    // Member by member: GCC makes the zeros of an aggregate a memset call
    // on ARM, and there is no libc.
    emit_block one;
    one.plane_stride = 0, one.channels = g.channels, one.lines = 1, one.count = 1, one.origin = chunk.bytes;
    one.line_step = 0, one.sample_step = 0, one.alpha = g.alpha, one.type = int32_t(t.type), one.floats = t.floats;
    one.plan = nullptr;
    for (int c = 0; c < 3; ++c) one.planes[c] = &v, one.channel_step[c] = g.channel_bytes[c];
    if (g.planar) {
      int32_t channel = 0;
      for (int c = 0; c < g.channels; ++c)
        if (g.offsets[c] == plane) channel = c;
      one.channels = 1, one.channel_step[0] = 0, one.alpha = -1;
      if (t.floats != nullptr) one.floats = t.floats + 256 * channel;
    }
    kScalarPasses.emit(one);
    for (int32_t b = chunk.pixel_bytes; b < pad_chunk::kBytes; ++b) chunk.bytes[b] = chunk.bytes[b - chunk.pixel_bytes];
    uint8_t* base = dst + plane * plane_bytes;
    const int64_t w = t.width;
    if (to.width == t.width) {
      fill_run(base, to.y * w, chunk);
      fill_run(base + g.at(to.y + to.height, 0), (t.height - to.y - to.height) * w, chunk);
      continue;
    }
    // Between the rectangle's rows: one row's right bar and the next's left
    // bar lie together, as do each band and the bar beside it.
    int64_t at = 0;  // pixels
    for (int32_t i = to.y; i < to.y + to.height; ++i) {
      const int64_t row = int64_t(i) * w + to.x;
      fill_run(base + at * g.pixel_bytes, row - at, chunk);
      at = row + to.width;
    }
    fill_run(base + at * g.pixel_bytes, w * t.height - at, chunk);
  }
}

struct pass_setup {
  const yuv_planes* s;
  matrix_id matrix;
  const tensor_shape* t;
  tensor_geometry g;
  bool gray, across;
  axis_map row_map, col_map;
  axis_resize rows, cols;  // the outer and the inner axis
  int32_t outer, inner, row_taps, col_taps;
  rect to;
  bool gray_is_luma;  // GRAY of a matrix whose colour of (Y, 128, 128) is Y
  uint8_t* dst;
  // The kernel colours in its emit: lines go into the stage as Y, U and V,
  // a group at a time where it makes lines at once.
  bool yuv_stage, lines_at_once;
  const float_plan* plan;  // the kernel's for FLOAT32, or null
};

// Where sample e (source order) of a block's line a lies: the block holds
// inner pixels first .. first + count - 1 in the tensor's order.
struct block_place {
  uint8_t* origin;  // line 0, sample 0
  ptrdiff_t line_step, sample_step;
};

block_place place_of(const pass_setup& p, int32_t a0, int32_t first, int32_t count) {
  const int32_t b0 = p.col_map.direction > 0 ? first : first + count - 1;
  const int32_t i = p.to.y + (p.across ? b0 : a0), j = p.to.x + (p.across ? a0 : b0);
  const ptrdiff_t along_row = p.g.at(0, 1), along_column = p.g.at(1, 0);
  const ptrdiff_t inner_step = p.across ? along_column : along_row;
  return {p.dst + p.g.at(i, j), p.across ? along_row : along_column,
          p.col_map.direction > 0 ? inner_step : -inner_step};
}

// The colour step's planes for a group, and its emit.
struct group_stage {
  uint8_t planes[3][kGroupLines * kBlockPixels];
};

// The stage's group as the emit takes it.
emit_block group_block(const pass_setup& p, const group_stage& stage, int32_t a0, int32_t lines, int32_t first,
               int32_t count) {
  const block_place at = place_of(p, a0, first, count);
  return {{stage.planes[0], stage.planes[1], stage.planes[2]},
          kBlockPixels,
          p.g.channels,
          lines,
          count,
          at.origin,
          at.line_step,
          at.sample_step,
          {p.g.channel_bytes[0], p.g.channel_bytes[1], p.g.channel_bytes[2]},
          p.g.planar ? -1 : p.g.alpha,
          int32_t(p.t->type),
          p.t->floats,
          p.plan};
}

void emit_group(const pass_setup& p, const line_passes& passes, const group_stage& stage, int32_t a0,
                int32_t lines, int32_t first, int32_t count) {
  const emit_block e = group_block(p, stage, a0, lines, first, count);
  if (p.yuv_stage)
    passes.colour_emit(e, int32_t(p.matrix));
  else if (!passes.emit(e))
    kScalarPasses.emit(e);
}

// 128s: the chroma of a grey pixel.
struct neutral_chroma {
  uint8_t bytes[kBlockPixels];
};
constexpr neutral_chroma neutral() {
  neutral_chroma n = {};
  for (int32_t i = 0; i < kBlockPixels; ++i) n.bytes[i] = 128;
  return n;
}
constexpr neutral_chroma kNeutral = neutral();

// A line's Y, U and V bytes (U and V free for scratch when grey) into the
// stage. GRAY is the colour of (Y, 128, 128), whose channels are equal; a
// full-range matrix's is Y itself, which the line's steps put straight into
// the stage.
void colour_line(const pass_setup& p, const line_passes& passes, const uint8_t* y, uint8_t* u, uint8_t* v,
                 int32_t count, group_stage* stage, int32_t line) {
  uint8_t* r = stage->planes[0] + line * kBlockPixels;
  if (p.gray_is_luma) return;
  if (p.gray) {
    passes.colour(y, kNeutral.bytes, kNeutral.bytes, count, p.matrix, r, u, v);
    return;
  }
  passes.colour(y, u, v, count, p.matrix, r, stage->planes[1] + line * kBlockPixels,
                stage->planes[2] + line * kBlockPixels);
}

// The separable resample of one block of inner pixels over every line.
struct separable_block {
  int32_t count, taps, chroma_taps;
  int32_t low, span;                // luma source columns low .. low + span - 1
  int32_t chroma_low, chroma_span;  // chroma samples
  int32_t starts[kBlockPixels], chroma_starts[kBlockPixels];
  int16_t weights[kBlockWeights + kMaxTaps], chroma_weights[kBlockChromaWeights + kChromaWeights];
  // Where every pixel is one source pixel (taps 1): the sample step's
  // positions of luma and of chroma.
  uint8_t luma_low_bytes[kBlockPixels], chroma_low_bytes[kBlockPixels];
  sample_positions luma_samples, chroma_samples;
};

// The most taps any of n pixels uses (weights stride apart), at least one,
// the weights laid out again that many apart. An axis's count is the most
// any of its pixels takes; a block's may be fewer (a 3:1 BILINEAR shrink
// lands on whole pixels, one tap each), and the horizontal step's work
// grows with it.
int32_t trimmed_taps(int16_t* weights, int32_t n, int32_t stride) {
  int32_t used = 1;
  for (int32_t e = 0; e < n; ++e)
    for (int32_t k = stride - 1; k >= used; --k)
      if (weights[e * stride + k] != 0) {
        used = k + 1;
        break;
      }
  if (used < stride)
    for (int32_t e = 0; e < n; ++e)
      for (int32_t k = 0; k < used; ++k) weights[e * used + k] = weights[e * stride + k];
  return used;
}

// The inner pixels from first on whose taps span at most kLineMax source
// columns, up to kBlockPixels of them and kBlockWeights of their weights;
// p.cols advances past them.
void build_block(pass_setup& p, int32_t first, separable_block* b) {
  int32_t low = 0, high = 0, n = 0;
  const uint32_t denominator = p.cols.denominator();
  // In the tensor's order first, then laid out in source order.
  const bool forward = p.col_map.direction > 0;
  while (first + n < p.inner && n < kBlockPixels && (n + 1) * p.col_taps <= kBlockWeights) {
    // source_taps_of, its weights written in place.
    const fixed_taps f = fixed_weights(p.cols.current(), denominator);
    const int32_t s_low = forward ? p.col_map.base + f.first : p.col_map.base - f.first - (f.count - 1);
    const int32_t lo = n == 0 || s_low < low ? s_low : low;
    const int32_t hi = n == 0 || s_low + f.count - 1 > high ? s_low + f.count - 1 : high;
    if (n > 0 && hi - lo + 1 > kLineMax) break;
    low = lo, high = hi;
    b->starts[n] = s_low;  // reordered below
    // All kMaxTaps: those past col_taps are the next pixel's, written over
    // next (the array has kMaxTaps to spare).
    weights_of(f, !forward, b->weights + n * p.col_taps);
    ++n;
    p.cols.advance();
  }
  if (p.col_map.direction < 0) {  // the tensor's order runs down the source: reverse it
    for (int32_t e = 0, f = n - 1; e < f; ++e, --f) {
      const int32_t s = b->starts[e];
      b->starts[e] = b->starts[f], b->starts[f] = s;
      for (int32_t k = 0; k < p.col_taps; ++k) {
        const int16_t w = b->weights[e * p.col_taps + k];
        b->weights[e * p.col_taps + k] = b->weights[f * p.col_taps + k], b->weights[f * p.col_taps + k] = w;
      }
    }
  }
  b->count = n, b->taps = trimmed_taps(b->weights, n, p.col_taps), b->low = low, b->span = high - low + 1;
  b->chroma_taps = chroma_taps(b->taps);
  b->chroma_low = low >> 1, b->chroma_span = (high >> 1) - (low >> 1) + 1;
  for (int32_t e = 0; e < n; ++e) {
    const int32_t start = b->starts[e];
    b->starts[e] -= low;
    if (p.gray) continue;
    // chroma_of in place: all kChromaWeights, those past chroma_taps (0) the
    // next pixel's, written over next (the array has them to spare).
    const int32_t chroma_low = start >> 1;
    chroma_weights_of(b->weights + e * b->taps, b->taps, start & 1, b->chroma_weights + e * b->chroma_taps);
    b->chroma_starts[e] = chroma_low - b->chroma_low;
  }
  if (!p.gray) b->chroma_taps = trimmed_taps(b->chroma_weights, n, b->chroma_taps);
  if (b->taps != 1) return;
  const int32_t chroma_step = p.s->uv_pixel_stride;
  for (int32_t e = 0; e < n; ++e) b->luma_low_bytes[e] = uint8_t(b->starts[e]);
  for (int32_t e = 0; e < n && !p.gray; ++e) b->chroma_low_bytes[e] = uint8_t(b->chroma_starts[e] * chroma_step);
  b->luma_samples = {b->starts, b->luma_low_bytes, 1, n};
  b->chroma_samples = {b->chroma_starts, b->chroma_low_bytes, chroma_step, n};
}

// The outer axis's taps, each line's made once and kept for every block
// where they fit (they do for a tensor side of up to 512 and BILINEAR, or
// 256 and 6 taps), else made again for each block.
class line_taps {
 public:
  line_taps(const pass_setup& p) : rows_(p.rows), map_(p.row_map), denominator_(p.rows.denominator()) {
    taps_ = p.row_taps;
    kept_ = int64_t(p.outer) * (taps_ + 2) <= kKeptValues ? p.outer : 0;
    axis_resize rows = rows_;
    for (int32_t a = 0; a < kept_; ++a, rows.advance()) {
      const source_taps t = source_taps_of(map_, rows.current(), denominator_);
      int16_t* at = values_ + a * (taps_ + 2);
      at[0] = int16_t(t.low & 0xFFFF), at[1] = int16_t(t.low >> 16);
      // All kMaxTaps, 0 past the count: past taps_ they are the next
      // record's, written over next, or the zeros past the last.
      __builtin_memcpy(at + 2, t.weights, sizeof t.weights);
    }
    for (int32_t k = 0; k < kMaxTaps; ++k) values_[kept_ * (taps_ + 2) + k] = 0;
  }

  // Restarts at line 0 for the next block.
  void restart() { next_ = rows_, line_ = 0; }

  // The next line's taps (lines in order from 0) into t. A kept line's
  // weights are copied as a whole array from its record on (past the
  // line's count they are the next records' values, never read).
  void next_into(source_taps* t) {
    if (line_ < kept_) {
      const int16_t* at = values_ + line_ * (taps_ + 2);
      t->low = int32_t(uint16_t(at[0])) | int32_t(at[1]) << 16;
      __builtin_memcpy(t->weights, at + 2, sizeof t->weights);
      t->count = taps_;
      while (t->count > 1 && t->weights[t->count - 1] == 0) --t->count;
    } else {  // kept_ is 0: every line is made here
      *t = source_taps_of(map_, next_.current(), denominator_);
      next_.advance();
    }
    ++line_;
  }

  source_taps next() {
    source_taps t;
    next_into(&t);
    return t;
  }

 private:
  static constexpr int32_t kKeptValues = 2048;  // 4 KB
  axis_resize rows_, next_ = rows_;
  axis_map map_;
  uint32_t denominator_;
  int32_t taps_, kept_, line_ = 0;
  // kMaxTaps more past the last record, zeros, for its whole copy.
  int16_t values_[kKeptValues + kMaxTaps];
};

// What a group's maker did: nothing (its lines are made one at a time),
// its lines in the stage, or its elements too.
enum group_made { kNotMade, kMade, kEmitted };

// The lines of one block of inner pixels (first .. first + count - 1 in
// the tensor's order), a group at a time, into the stage and out by the
// emit. group(a0, lines, stage) makes a whole group's lines where it can
// (their Y, U and V in the stage, or the elements too); else line(l, y, u,
// v) makes each line's Y, U and V bytes, straight into the stage where the
// kernel colours in its emit, else through the colour step. (Each of the
// pass's frames stays within 16 KB: the block's layout and the group's taps
// in the caller's, the stage in this one's, a filtered line's sums in
// filtered_line's.)
template <typename Group, typename Line>
__attribute__((noinline)) void block_groups(const pass_setup& p, const line_passes& passes, int32_t first,
                                            int32_t count, Group group, Line line) {
  group_stage stage;
  uint8_t y[kBlockPixels], u[kBlockPixels], v[kBlockPixels];
  for (int32_t a0 = 0; a0 < p.outer; a0 += kGroupLines) {
    const int32_t lines = p.outer - a0 < kGroupLines ? p.outer - a0 : kGroupLines;
    const group_made made = group(a0, lines, &stage);
    if (made == kEmitted) continue;
    if (made == kNotMade) {
      for (int32_t l = 0; l < lines; ++l) {
        const ptrdiff_t at = ptrdiff_t(l) * kBlockPixels;
        if (p.yuv_stage) {
          line(l, stage.planes[0] + at, stage.planes[1] + at, stage.planes[2] + at);
          continue;
        }
        uint8_t* luma = p.gray_is_luma ? stage.planes[0] + at : y;
        line(l, luma, u, v);
        colour_line(p, passes, luma, u, v, count, &stage, l);
      }
    }
    emit_group(p, passes, stage, a0, lines, first, count);
  }
}

// A group whose lines are each one source row and whose pixels are each
// one source pixel (a weight of kWeightOne alone gives the byte itself),
// for a kernel that makes no lines at once: every line's Y, U and V bytes
// sampled into the stage's planes by one call each, U and V of an
// interleaved row together; then, unless the kernel colours in its emit,
// the colour step in place.
void sampled_group(const pass_setup& p, const line_passes& passes, const separable_block& b,
                   const source_taps* rows, int32_t lines, group_stage* stage) {
  const yuv_planes& s = *p.s;
  uint8_t* const y = stage->planes[0];
  uint8_t* const u = stage->planes[1];
  uint8_t* const v = stage->planes[2];
  const uint8_t* from[kGroupLines];
  for (int32_t l = 0; l < lines; ++l) from[l] = s.y + ptrdiff_t(rows[l].low) * s.y_row_stride + b.low;
  passes.sample(from, lines, b.luma_samples, y, nullptr, kBlockPixels);
  if (!p.gray) {
    const ptrdiff_t column = ptrdiff_t(b.chroma_low) * s.uv_pixel_stride;
    auto chroma_rows = [&](const uint8_t* plane) {
      for (int32_t l = 0; l < lines; ++l) from[l] = plane + ptrdiff_t(rows[l].low >> 1) * s.uv_row_stride + column;
    };
    if (interleaved(s)) {
      const bool vu = s.u == s.v + 1;
      chroma_rows(vu ? s.v : s.u);
      passes.sample(from, lines, b.chroma_samples, vu ? v : u, vu ? u : v, kBlockPixels);
    } else {
      chroma_rows(s.u);
      passes.sample(from, lines, b.chroma_samples, u, nullptr, kBlockPixels);
      chroma_rows(s.v);
      passes.sample(from, lines, b.chroma_samples, v, nullptr, kBlockPixels);
    }
  }
  if (p.yuv_stage || p.gray_is_luma) return;
  for (int32_t l = 0; l < lines; ++l) {
    const ptrdiff_t at = ptrdiff_t(l) * kBlockPixels;
    if (p.gray)  // the grey in place of Y; G and B go where U and V would
      passes.colour(y + at, kNeutral.bytes, kNeutral.bytes, b.count, p.matrix, y + at, u + at, v + at);
    else
      passes.colour(y + at, u + at, v + at, b.count, p.matrix, y + at, u + at, v + at);
  }
}

// A group's lines at once by the filter_lines step: luma, then chroma (an
// interleaved row's U and V in one step); or, where every line is one row
// and every pixel one tap, its elements too by the sample_emit step where
// the kernel serves them.
group_made filtered_group(const pass_setup& p, const line_passes& passes, const separable_block& b, int32_t first,
                          const source_taps* rows, int32_t a0, int32_t lines, group_stage* stage) {
  const yuv_planes& s = *p.s;
  const filter_block f_y = {s.y + b.low, s.y_row_stride, 1, rows, lines, b.span, b.starts, b.weights, b.taps,
                            b.count, stage->planes[0], nullptr, kBlockPixels};
  filter_block f = f_y;
  bool sampled = !p.gray && b.taps == 1;
  for (int32_t l = 0; l < lines && sampled; ++l) sampled = rows[l].count == 1;
  if (!sampled) passes.filter_lines(f);
  if (p.gray) return kMade;
  source_taps chroma[kGroupLines];
  for (int32_t l = 0; l < lines; ++l) {
    if (rows[l].count > 1) {
      chroma[l] = chroma_of(rows[l]);
    } else {  // a row alone: its chroma row alone (the weights past the count are not read)
      chroma[l].low = rows[l].low >> 1, chroma[l].count = 1, chroma[l].weights[0] = kWeightOne;
    }
  }
  const ptrdiff_t column = ptrdiff_t(b.chroma_low) * s.uv_pixel_stride;
  f.row_stride = s.uv_row_stride, f.rows = chroma, f.span = b.chroma_span, f.starts = b.chroma_starts;
  f.weights = b.chroma_weights, f.taps = b.chroma_taps;
  uint8_t* const u = stage->planes[1];
  uint8_t* const v = stage->planes[2];
  if (interleaved(s)) {
    const bool vu = s.u == s.v + 1;
    f.plane = (vu ? s.v : s.u) + column, f.step = 2, f.out = vu ? v : u, f.second = vu ? u : v;
    if (sampled && passes.sample_emit(f_y, f, group_block(p, *stage, a0, lines, first, b.count), int32_t(p.matrix)))
      return kEmitted;
    if (sampled) passes.filter_lines(f_y);
    passes.filter_lines(f);
    return kMade;
  }
  if (sampled) passes.filter_lines(f_y);
  f.step = s.uv_pixel_stride;
  f.plane = s.u + column, f.out = u;
  passes.filter_lines(f);
  f.plane = s.v + column, f.out = v;
  passes.filter_lines(f);
  return kMade;
}

// One line's Y, U and V bytes where its pixels take whole source pixels
// (a line of a group whose other lines do not): the bytes themselves, U and
// V of an interleaved row in one step.
void sampled_line(const pass_setup& p, const line_passes& passes, const separable_block& b, int32_t row,
                  uint8_t* y, uint8_t* u, uint8_t* v) {
  const yuv_planes& s = *p.s;
  const uint8_t* from = s.y + ptrdiff_t(row) * s.y_row_stride + b.low;
  passes.sample(&from, 1, b.luma_samples, y, nullptr, 0);
  if (p.gray) return;
  const ptrdiff_t at = ptrdiff_t(row >> 1) * s.uv_row_stride + ptrdiff_t(b.chroma_low) * s.uv_pixel_stride;
  if (interleaved(s)) {
    const bool vu = s.u == s.v + 1;
    from = (vu ? s.v : s.u) + at;
    passes.sample(&from, 1, b.chroma_samples, vu ? v : u, vu ? u : v, 0);
    return;
  }
  from = s.u + at;
  passes.sample(&from, 1, b.chroma_samples, u, nullptr, 0);
  from = s.v + at;
  passes.sample(&from, 1, b.chroma_samples, v, nullptr, 0);
}

// One line's Y, U and V bytes by the vertical and horizontal steps, through
// 16-bit sums of the source columns the block spans. The horizontal step
// reads up to taps - 1 sums past a span, always with weight 0.
__attribute__((noinline)) void filtered_line(const pass_setup& p, const line_passes& passes,
                                             const separable_block& b, const source_taps& r, uint8_t* y, uint8_t* u,
                                             uint8_t* v) {
  int16_t line[kLineMax + kMaxTaps], chroma_lines[2][kLineMax / 2 + 1 + kMaxTaps];
  const yuv_planes& s = *p.s;
  const uint8_t* from[kMaxTaps];
  for (int32_t k = 0; k < r.count; ++k) from[k] = s.y + ptrdiff_t(r.low + k) * s.y_row_stride + b.low;
  passes.vertical(from, r.weights, r.count, 1, b.span, line);
  for (int32_t k = 0; k < b.taps - 1; ++k) line[b.span + k] = 0;
  passes.horizontal(line, b.starts, b.weights, b.taps, b.count, y);
  if (p.gray) return;
  const source_taps c = chroma_of(r);
  const ptrdiff_t column = ptrdiff_t(b.chroma_low) * s.uv_pixel_stride;
  const uint8_t* const planes[2] = {s.u, s.v};
  uint8_t* const out[2] = {u, v};
  for (int32_t q = 0; q < 2; ++q) {
    for (int32_t k = 0; k < c.count; ++k) from[k] = planes[q] + ptrdiff_t(c.low + k) * s.uv_row_stride + column;
    passes.vertical(from, c.weights, c.count, s.uv_pixel_stride, b.chroma_span, chroma_lines[q]);
    for (int32_t k = 0; k < b.chroma_taps - 1; ++k) chroma_lines[q][b.chroma_span + k] = 0;
    if (passes.horizontal_pair == nullptr)
      passes.horizontal(chroma_lines[q], b.chroma_starts, b.chroma_weights, b.chroma_taps, b.count, out[q]);
  }
  if (passes.horizontal_pair != nullptr)  // U and V share their pixels' taps
    passes.horizontal_pair(chroma_lines[0], chroma_lines[1], b.chroma_starts, b.chroma_weights, b.chroma_taps,
                           b.count, u, v);
}

void separable_lines(pass_setup& p, const line_passes& passes) {
  separable_block b;
  line_taps outer(p);
  source_taps group_rows[kGroupLines];
  for (int32_t first = 0; first < p.inner; first += b.count) {
    build_block(p, first, &b);
    outer.restart();
    auto group = [&](int32_t a0, int32_t lines, group_stage* stage) {
      bool sampled = b.taps == 1;
      for (int32_t l = 0; l < lines; ++l) {
        outer.next_into(&group_rows[l]);
        sampled = sampled && group_rows[l].count == 1;
      }
      if (p.lines_at_once) return filtered_group(p, passes, b, first, group_rows, a0, lines, stage);
      if (!sampled) return kNotMade;
      sampled_group(p, passes, b, group_rows, lines, stage);
      return kMade;
    };
    auto line = [&](int32_t l, uint8_t* y, uint8_t* u, uint8_t* v) {
      const source_taps& r = group_rows[l];
      if (r.count == 1 && b.taps == 1)
        sampled_line(p, passes, b, r.low, y, u, v);
      else
        filtered_line(p, passes, b, r, y, u, v);
    };
    block_groups(p, passes, first, b.count, group, line);
  }
}

// Where a pixel takes more than kMaxTaps source pixels along an axis: the
// real weights' exact sum over both axes, rounded half up once. Slow, and
// only for shrinking by more than about 15 times.
// A frame of its own: its taps (5 KB) are not on the separable steps' stack.
__attribute__((noinline)) void exact_lines(pass_setup& p, const line_passes& passes) {
  taps inner_taps[kBlockPixels];
  const yuv_planes& s = *p.s;
  const uint64_t denominator = uint64_t(p.rows.denominator()) * p.cols.denominator();
  const int32_t planes = p.gray ? 1 : 3;
  for (int32_t first = 0; first < p.inner;) {
    const int32_t count = p.inner - first < kBlockPixels ? p.inner - first : kBlockPixels;
    // In source order, as the separable blocks are.
    for (int32_t n = 0; n < count; ++n, p.cols.advance())
      inner_taps[p.col_map.direction > 0 ? n : count - 1 - n] = p.cols.current();
    axis_resize rows = p.rows;
    block_groups(p, passes, first, count, [](int32_t, int32_t, group_stage*) { return kNotMade; },
                 [&](int32_t, uint8_t* y, uint8_t* u, uint8_t* v) {
      uint8_t* const out[3] = {y, u, v};
      const taps rt = rows.current();
      rows.advance();
      for (int32_t e = 0; e < count; ++e) {
        const taps& ct = inner_taps[e];
        uint64_t sums[3] = {0, 0, 0};
        int32_t row = p.row_map.base + p.row_map.direction * rt.first;
        for (int32_t k = 0; k < rt.count; ++k, row += p.row_map.direction) {
          const uint64_t rw = k == 0 ? rt.first_weight : k == rt.count - 1 ? rt.last_weight : rt.middle_weight;
          const uint8_t* luma = s.y + ptrdiff_t(row) * s.y_row_stride;
          const ptrdiff_t chroma_row = ptrdiff_t(row >> 1) * s.uv_row_stride;
          uint64_t line[3] = {0, 0, 0};
          int32_t col = p.col_map.base + p.col_map.direction * ct.first;
          for (int32_t q = 0; q < ct.count; ++q, col += p.col_map.direction) {
            const uint64_t w = q == 0 ? ct.first_weight : q == ct.count - 1 ? ct.last_weight : ct.middle_weight;
            line[0] += w * luma[col];
            if (planes == 1) continue;
            const ptrdiff_t chroma = chroma_row + ptrdiff_t(col >> 1) * s.uv_pixel_stride;
            line[1] += w * s.u[chroma];
            line[2] += w * s.v[chroma];
          }
          for (int32_t c = 0; c < planes; ++c) sums[c] += rw * line[c];
        }
        for (int32_t c = 0; c < planes; ++c) out[c][e] = uint8_t(byte_half_up(sums[c], denominator));
      }
    });
    first += count;
  }
}

// The pass, by the exact sum for every pixel when exact_sum is set, else
// only where the taps do not fit the separable steps.
void fill_routed(const line_passes& given, const yuv_planes& s, matrix_id matrix, int32_t rotation, bool mirror,
                 rect crop, const tensor_shape& t, uint8_t* dst, bool exact_sum) {
  const line_passes passes = passes_or_scalar(given);
  const bool yuv_stage = given.colour_emit != nullptr;
  const fitted f = fit_crop(t.fit, crop, t.width, t.height);
  const rect& src = f.source;
  const tensor_geometry g = geometry_of(t);
  fill_pad(t, g, f.destination, dst);
  // Once per fill: the table may be the caller's own, any bits at all.
  float_plan plan;
  const bool planned = t.floats != nullptr && passes.plan_floats != nullptr;
  if (planned) passes.plan_floats(t.floats, g.channels, &plan);

  // Upright (r, c) is source (r, c) at 0 degrees, (h - 1 - c, r) at 90,
  // (h - 1 - r, w - 1 - c) at 180 and (c, w - 1 - r) at 270, where a mirror
  // first makes c into W' - 1 - c.
  const bool across = rotation == 90 || rotation == 270;
  const bool x_reversed = (rotation == 90 || rotation == 180) != mirror;
  const bool y_reversed = rotation == 180 || rotation == 270;
  const int32_t x_extent = across ? s.height : s.width;
  const int32_t y_extent = across ? s.width : s.height;
  const axis_map x_map = x_reversed ? axis_map{x_extent - 1 - src.x, -1} : axis_map{src.x, 1};
  const axis_map y_map = y_reversed ? axis_map{y_extent - 1 - src.y, -1} : axis_map{src.y, 1};
  const rect& to = f.destination;
  const axis_resize x_resize(t.filter, src.width, to.width), y_resize(t.filter, src.height, to.height);
  const int32_t x_taps = most_taps(t.filter, src.width, to.width);
  const int32_t y_taps = most_taps(t.filter, src.height, to.height);

  // The outer walk goes along the upright axis that lies on the source's rows.
  pass_setup p = {&s,
                  matrix,
                  &t,
                  g,
                  g.channels == 1,
                  across,
                  across ? x_map : y_map,
                  across ? y_map : x_map,
                  across ? x_resize : y_resize,
                  across ? y_resize : x_resize,
                  across ? to.width : to.height,
                  across ? to.height : to.width,
                  across ? x_taps : y_taps,
                  across ? y_taps : x_taps,
                  to,
                  false,
                  dst,
                  yuv_stage,
                  yuv_stage && given.filter_lines != nullptr,
                  planned ? &plan : nullptr};
  p.gray_is_luma = p.gray && gray_is_luma(matrix_of(matrix));
  if (exact_sum || x_taps > kMaxTaps || y_taps > kMaxTaps)
    exact_lines(p, passes);
  else
    separable_lines(p, passes);
}

}  // namespace

void fill_tensor_with(const line_passes& passes, const yuv_planes& s, matrix_id matrix, int32_t rotation,
                      bool mirror, rect crop, const tensor_shape& t, uint8_t* dst) {
  fill_routed(passes, s, matrix, rotation, mirror, crop, t, dst, false);
}

void fill_tensor_exact(const yuv_planes& s, matrix_id matrix, int32_t rotation, bool mirror, rect crop,
                       const tensor_shape& t, uint8_t* dst) {
  fill_routed(chosen_passes(), s, matrix, rotation, mirror, crop, t, dst, true);
}

void fill_tensor(const yuv_planes& s, matrix_id matrix, int32_t rotation, bool mirror, rect crop,
                 const tensor_shape& t, uint8_t* dst) {
  fill_tensor_with(chosen_passes(), s, matrix, rotation, mirror, crop, t, dst);
}

}  // namespace ondavel
