// The SSSE3 and AVX2 kernels' ModelInput steps (core/line_passes.h), on
// the file's vec of kVecBytes bytes, each giving exactly the scalar step's
// bytes:
//   vertical    two rows as 128 x + mulhrs(128 (x' - x), 2 w'), which rounds
//               exactly as the definition; more rows as pmaddwd pairs in
//               32 bits, the rows and weight pairs held in registers;
//               interleaved chroma as the even (or, at the end, odd)
//               bytes of 16-bit lanes;
//   sample      16 pixels a 128-bit lane, from up to four 16-byte pieces
//               of the row at the lane's first pixel, by pshufb;
//   horizontal  one tap: each pixel's value loaded into a 16-bit lane;
//               two, or more than eight: its taps as 32-bit pairs loaded
//               from the line, pmaddwd by its weight pairs; three to eight:
//               its values and weights one load each, pmaddwd and phaddd
//               (horizontal_pair: two lines' pixels on one weights load);
//   colour      the row pair's shape of form (kernels/x86/rows_tpl.h), the matrix's
//               form as data, with chroma terms per pixel instead of per
//               column pair;
//   emit        runs of 16 elements of one tensor row: a block's lines
//               transposed 16 at a time where the tensor is turned, else
//               16 samples of one line.
// A run that ends before a whole vector repeats the last full vector's
// work from the end back (the same bytes written twice) or, shorter than a
// vector, goes through a small buffer on the stack.
//
// Included inside a kernel file's anonymous namespace after kernels/x86/rows_tpl.h,
// with these wrappers besides the body's:
//   loadv, storev                 a vec from or to memory, unaligned
//   load_widened(p)               kVecBytes / 2 bytes as 16-bit lanes, in order
//   srl16<n>, mulhrs16, madd16, add32, sra32<n>, packs32
//   gather_words(base, indices)   16-bit lanes of base[indices[i]]
//   ordered_bytes16(a, b)         two vecs of 16-bit values 0..255 as bytes, in order
//   gather_pairs(base, indices)   32-bit lanes from base + indices[i] int16 values
//   gather_strided(base, stride)  32-bit lanes from base + i * stride int16 values
//   ordered_bytes(a, b, c, d)     four vecs of 32-bit values 0..255 as bytes, in order
//   lane_of(x, i)                 128-bit lane i
//   lanes_from(p0, p1)            16 bytes from p0 into lane 0 (and from p1 into lane 1)
//   sub8, adds8u, cmpgt16, hadd32 psubb, paddusb, pcmpgtw, phaddd
//   put_floats(to, step, table, x, n)  table[x's first n bytes], each step bytes on
// Nothing here is shared between files as code.

constexpr int32_t kVecBytes = int32_t(sizeof(vec));
constexpr int32_t kLanes = kVecBytes / 16;

// Loops, not memcpy or memset: there is no libc.
template <typename T>
ONDAVEL_INLINE void copy_values(T* to, const T* from, int32_t n) {
  for (int32_t i = 0; i < n; ++i) to[i] = from[i];
}
template <typename T>
ONDAVEL_INLINE void fill_values(T* to, T value, int32_t n) {
  for (int32_t i = 0; i < n; ++i) to[i] = value;
}

// load16 and store16 (16 bytes, unaligned) are byte_blocks.h's, which the
// kernel's placing brings.

// ---- vertical

// 16-bit samples c .. c + kVecBytes / 2 - 1 of a row of Step-spaced bytes.
// With Step 2, kEnd loads end at the last sample itself (its odd bytes);
// otherwise the load runs one byte past the block's last sample.
template <int32_t Step, bool kEnd>
ONDAVEL_INLINE vec row_samples(const uint8_t* row, int32_t c) {
  if (Step == 1) return load_widened(row + c);
  if (kEnd) return srl16<8>(loadv(row + 2 * c - 1));
  return and_(loadv(row + 2 * c), splat16(0xFF));
}

// A line's rows and their weights in pairs (the last odd row's with 0),
// copied out of the caller's arrays: a store of a vector may alias
// anything, so GCC would load every pointer and weight again for each
// block.
struct vertical_rows_of {
  const uint8_t* rows[kMaxTaps];
  vec pairs[kMaxTaps / 2];
};

template <int32_t Taps>
ONDAVEL_INLINE void rows_into(const uint8_t* const* rows, const int16_t* weights, int32_t taps, vertical_rows_of* r) {
  if (Taps != 0) taps = Taps;
  for (int32_t k = 0; k < taps; ++k) r->rows[k] = rows[k];
  for (int32_t k = 0; k < taps; k += 2) {
    const int32_t second = k + 1 < taps ? weights[k + 1] : 0;
    r->pairs[k / 2] = splat32(int32_t(uint16_t(weights[k])) | second << 16);
  }
}

// Any number of rows: one copy of the loops, not one unrolled per caller.
__attribute__((noinline)) void any_rows_into(const uint8_t* const* rows, const int16_t* weights, int32_t taps,
                                             vertical_rows_of* r) {
#pragma GCC unroll 1
  for (int32_t k = 0; k < taps; ++k) {
    r->rows[k] = rows[k];
    if (k % 2 == 1) continue;
    const int32_t second = k + 1 < taps ? weights[k + 1] : 0;
    r->pairs[k / 2] = splat32(int32_t(uint16_t(weights[k])) | second << 16);
  }
}

template <int32_t Taps>
ONDAVEL_INLINE vertical_rows_of rows_of(const uint8_t* const* rows, const int16_t* weights, int32_t taps) {
  vertical_rows_of r;
  if (Taps == 0)
    any_rows_into(rows, weights, taps, &r);
  else
    rows_into<Taps>(rows, weights, taps, &r);
  return r;
}

// Taps: the number of rows, or 0 for any at run time.
template <int32_t Step, int32_t Taps, bool kEnd>
ONDAVEL_INLINE vec vertical_block(const vertical_rows_of& r, const int16_t* weights, int32_t taps, int32_t c) {
  const uint8_t* const* rows = r.rows;
  if (Taps == 1) return shl16<kLineBits>(row_samples<Step, kEnd>(rows[0], c));
  if (Taps == 2) {
    // 128 x + floor((w' (x' - x) + 64) / 128): x the row whose partner's
    // weight w' is below kWeightOne, so 2 w' fits.
    const bool first_is_base = weights[0] == kWeightOne;
    const vec base = row_samples<Step, kEnd>(rows[first_is_base ? 0 : 1], c);
    const vec other = row_samples<Step, kEnd>(rows[first_is_base ? 1 : 0], c);
    const int16_t factor = int16_t(2 * weights[first_is_base ? 1 : 0]);
    return add16(shl16<kLineBits>(base), mulhrs16(shl16<kLineBits>(sub16(other, base)), splat16(factor)));
  }
  if (Taps != 0) taps = Taps;
  const vec round = splat32(1 << (kWeightBits - kLineBits - 1));
  vec low = round, high = round;
  for (int32_t k = 0; k < taps; k += 2) {
    const vec a = row_samples<Step, kEnd>(rows[k], c);
    const vec b = k + 1 < taps ? row_samples<Step, kEnd>(rows[k + 1], c) : splat16(0);
    low = add32(low, madd16(unpacklo16(a, b), r.pairs[k / 2]));
    high = add32(high, madd16(unpackhi16(a, b), r.pairs[k / 2]));
  }
  return packs32(sra32<kWeightBits - kLineBits>(low), sra32<kWeightBits - kLineBits>(high));
}

template <int32_t Step, int32_t Taps>
void vertical_rows(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int32_t count, int16_t* out) {
  constexpr int32_t H = kVecBytes / 2;
  if (count <= H) {  // each row's samples into a buffer a vector long
    uint8_t samples[kMaxTaps][kVecBytes];
    const uint8_t* from[kMaxTaps];
    for (int32_t k = 0; k < kMaxTaps; ++k) from[k] = samples[k];
    for (int32_t k = 0; k < taps; ++k) {
      fill_values(samples[k], uint8_t(0), kVecBytes);
      copy_values(samples[k], rows[k], (count - 1) * Step + 1);
    }
    int16_t sums[H];
    storev(sums, vertical_block<Step, Taps, false>(rows_of<Taps>(from, weights, taps), weights, taps, 0));
    copy_values(out, sums, count);
    return;
  }
  const vertical_rows_of r = rows_of<Taps>(rows, weights, taps);
  int32_t c = 0;
  for (; c + H < count; c += H) storev(out + c, vertical_block<Step, Taps, false>(r, weights, taps, c));
  storev(out + count - H, vertical_block<Step, Taps, true>(r, weights, taps, count - H));
}

template <int32_t Step>
ONDAVEL_INLINE void vertical_steps(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int32_t count,
                                   int16_t* out) {
  switch (taps) {  // up to 6 rows unrolled: AREA shrinking up to 5 times
    case 1: return vertical_rows<Step, 1>(rows, weights, taps, count, out);
    case 2: return vertical_rows<Step, 2>(rows, weights, taps, count, out);
    case 3: return vertical_rows<Step, 3>(rows, weights, taps, count, out);
    case 4: return vertical_rows<Step, 4>(rows, weights, taps, count, out);
    case 5: return vertical_rows<Step, 5>(rows, weights, taps, count, out);
    case 6: return vertical_rows<Step, 6>(rows, weights, taps, count, out);
    default: return vertical_rows<Step, 0>(rows, weights, taps, count, out);
  }
}

void vertical(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int32_t step, int32_t count,
              int16_t* out) {
  if (step == 1)
    vertical_steps<1>(rows, weights, taps, count, out);
  else
    vertical_steps<2>(rows, weights, taps, count, out);
}

// ---- horizontal

// A group of kVecBytes / 4 pixels' line values, loaded one by one: each
// pixel's pairs (line[s + k], line[s + k + 1]) as 32-bit lanes. (Zen 3's
// vpgatherdd measured slower than these loads.)
struct loaded_pairs {
  const int16_t* line;
  const int32_t* at;
  ONDAVEL_INLINE vec pairs(int32_t k) const { return gather_pairs(line + k, at); }
};

// The sums of a group of pixels with weights from weights[0] on, each
// shifted to its byte; Taps 2 or more, or 0 for any number at run time.
template <int32_t Taps>
ONDAVEL_INLINE vec horizontal_sums(const loaded_pairs& from, const int16_t* weights, int32_t taps) {
  constexpr int32_t kShift = kWeightBits + kLineBits;
  vec acc = splat32(1 << (kShift - 1));
  if (Taps == 2) {
    acc = add32(acc, madd16(from.pairs(0), loadv(weights)));
  } else {
    int32_t k = 0;
    for (; k + 1 < taps; k += 2) acc = add32(acc, madd16(from.pairs(k), gather_strided(weights + k, taps)));
    if (k < taps)  // the last tap alone: the pair before it, its first weight cleared
      acc = add32(acc, madd16(from.pairs(k - 1),
                              and_(gather_strided(weights + k - 1, taps), splat32(int32_t(0xFFFF0000u)))));
  }
  return sra32<kShift>(acc);
}

// kVecBytes pixels.
template <int32_t Taps>
ONDAVEL_INLINE vec horizontal_block(const int16_t* line, const int32_t* starts, const int16_t* weights,
                                    int32_t taps) {
  if constexpr (Taps == 1) {  // weight kWeightOne: the value rounded, in 16-bit lanes (+ 64 still fits)
    const vec half = splat16(1 << (kLineBits - 1));
    return ordered_bytes16(sra16<kLineBits>(add16(gather_words(line, starts), half)),
                           sra16<kLineBits>(add16(gather_words(line, starts + kVecBytes / 2), half)));
  } else {
    constexpr int32_t Q = kVecBytes / 4;
    vec sums[4];
    for (int32_t g = 0; g < 4; ++g)
      sums[g] = horizontal_sums<Taps>({line, starts + g * Q}, weights + g * Q * taps, taps);
    return ordered_bytes(sums[0], sums[1], sums[2], sums[3]);
  }
}

// 3 to 8 taps a pixel apart: its values and its weights one 8-value load
// each (a 128-bit lane), the weights past its taps cleared; four pixels'
// products summed by phaddd within each lane. kVecBytes pixels of each of
// N lines (which share the weights' loads): lane L of group g holds pixels
// 4 (g kLanes + L) on.
template <int32_t N>
ONDAVEL_INLINE void pixels_by_loads(const int16_t* const* lines, const int32_t* starts, const int16_t* weights,
                                    int32_t taps, vec* bytes) {
  constexpr int32_t kShift = kWeightBits + kLineBits;
  const vec keep = cmpgt16(splat16(int16_t(taps)), lanes16(0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0));
  vec sums[N][4];
  for (int32_t g = 0; g < 4; ++g) {
    vec p[N][4];
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t j = 4 * g * kLanes + i, k = j + 4 * (kLanes - 1);  // lane 0's pixel, and the last lane's
      const vec w = and_(lanes_from(weights + j * taps, weights + k * taps), keep);
      for (int32_t q = 0; q < N; ++q) p[q][i] = madd16(lanes_from(lines[q] + starts[j], lines[q] + starts[k]), w);
    }
    for (int32_t q = 0; q < N; ++q)
      sums[q][g] = sra32<kShift>(
          add32(hadd32(hadd32(p[q][0], p[q][1]), hadd32(p[q][2], p[q][3])), splat32(1 << (kShift - 1))));
  }
  for (int32_t q = 0; q < N; ++q) bytes[q] = ordered_bytes(sums[q][0], sums[q][1], sums[q][2], sums[q][3]);
}

// How many pixels from 0 on pixels_by_loads serves, whole vectors of them:
// while the last pixel's loads end within the line and the weights.
ONDAVEL_INLINE int32_t loaded_pixels(const int32_t* starts, int32_t taps, int32_t count) {
  const int32_t values = starts[count - 1] + taps;
  int32_t j = 0;
  for (int32_t last = kVecBytes - 1;
       j + last < count && starts[j + last] + 8 <= values && (j + last) * taps + 8 <= count * taps; j += kVecBytes) {
  }
  return j;
}

template <int32_t Taps>
void horizontal_rows(const int16_t* line, const int32_t* starts, const int16_t* weights, int32_t taps, int32_t count,
                     uint8_t* out) {
  if (Taps != 0) taps = Taps;
  int32_t j = 0;
  if (Taps == 0 && taps <= 8) {
    for (const int32_t end = loaded_pixels(starts, taps, count); j < end; j += kVecBytes) {
      vec bytes;
      pixels_by_loads<1>(&line, starts + j, weights + j * taps, taps, &bytes);
      storev(out + j, bytes);
    }
  }
  for (; j + kVecBytes <= count; j += kVecBytes)
    storev(out + j, horizontal_block<Taps>(line, starts + j, weights + j * taps, taps));
  if (j == count) return;
  // The rest, padded with the last pixel's start and weights of 0.
  const int32_t n = count - j;
  int32_t s[kVecBytes];
  int16_t w[kVecBytes * kMaxTaps];
  uint8_t bytes[kVecBytes];
  for (int32_t i = 0; i < kVecBytes; ++i) s[i] = starts[j + (i < n ? i : n - 1)];
  copy_values(w, weights + j * taps, n * taps);
  fill_values(w + n * taps, int16_t(0), (kVecBytes - n) * taps);
  storev(bytes, horizontal_block<Taps>(line, s, w, taps));
  copy_values(out + j, bytes, n);
}

void horizontal(const int16_t* line, const int32_t* starts, const int16_t* weights, int32_t taps, int32_t count,
                uint8_t* out) {
  if (taps == 1)
    horizontal_rows<1>(line, starts, weights, taps, count, out);
  else if (taps == 2)
    horizontal_rows<2>(line, starts, weights, taps, count, out);
  else
    horizontal_rows<0>(line, starts, weights, taps, count, out);
}

// Two lines' shared weights loaded once where the pixels take 3 to 8 taps;
// the rest by the one-line step.
void horizontal_pair(const int16_t* line, const int16_t* second, const int32_t* starts, const int16_t* weights,
                     int32_t taps, int32_t count, uint8_t* out, uint8_t* second_out) {
  int32_t j = 0;
  if (taps >= 3 && taps <= 8) {
    const int16_t* const lines[2] = {line, second};
    for (const int32_t end = loaded_pixels(starts, taps, count); j < end; j += kVecBytes) {
      vec bytes[2];
      pixels_by_loads<2>(lines, starts + j, weights + j * taps, taps, bytes);
      storev(out + j, bytes[0]);
      storev(second_out + j, bytes[1]);
    }
  }
  if (j == count) return;
  horizontal(line, starts + j, weights + j * taps, taps, count - j, out + j);
  horizontal(second, starts + j, weights + j * taps, taps, count - j, second_out + j);
}

// ---- sample

// The most 16-byte pieces one lane's pixels may span.
constexpr int32_t kMostPieces = 4;

// Where a block's kVecBytes pixels lie: 16 a lane within pieces 16-byte
// pieces from their lane's first, and each piece's pshufb index (the
// pixel's byte less 16 w, lifted past 127 by a saturating add where it
// falls outside piece w), worked out once for every line.
struct sample_block {
  int32_t pieces;
  int32_t bases[kLanes];
  vec index[kMostPieces], next[kMostPieces];  // next: the second bytes' (pairs)
};

ONDAVEL_INLINE sample_block sample_block_at(const sample_positions& p, int32_t j0, int32_t pieces) {
  sample_block s;
  s.pieces = pieces;
  const vec low = loadv(p.low + j0);
  const vec index = sub8(low, shuffle8(low, splat8(0)));  // each lane's bytes less its first
  for (int32_t L = 0; L < kLanes; ++L) s.bases[L] = p.at[j0 + 16 * L] * p.step;
  for (int32_t w = 0; w < pieces; ++w) {
    s.index[w] = adds8u(sub8(index, splat8(int8_t(16 * w))), splat8(0x70));
    s.next[w] = adds8u(sub8(index, splat8(int8_t(16 * w - 1))), splat8(0x70));
  }
  return s;
}

// A lane's pieces copied where they would pass the end of the bytes that
// may be read (out of line: it serves a row's last block alone).
__attribute__((noinline)) const uint8_t* staged_pieces(const uint8_t* from, int32_t bytes, uint8_t* staged,
                                                      int32_t size) {
  fill_values(staged, uint8_t(0), size);
  copy_values(staged, from, bytes);
  return staged;
}

template <bool kPairs>
ONDAVEL_INLINE void sample_row(const uint8_t* row, const sample_block& s, int32_t end, uint8_t* out, uint8_t* second) {
  const uint8_t* pieces[kLanes];
  uint8_t staged[kLanes][16 * kMostPieces];
  for (int32_t L = 0; L < kLanes; ++L) {
    pieces[L] = row + s.bases[L];
    if (s.bases[L] + 16 * s.pieces > end)
      pieces[L] = staged_pieces(row + s.bases[L], end - s.bases[L], staged[L], 16 * s.pieces);
  }
  vec got = splat8(0), got_next = splat8(0);
  for (int32_t w = 0; w < s.pieces; ++w) {
    const vec piece = lanes_from(pieces[0] + 16 * w, pieces[kLanes - 1] + 16 * w);
    got = or_(got, shuffle8(piece, s.index[w]));
    if (kPairs) got_next = or_(got_next, shuffle8(piece, s.next[w]));
  }
  storev(out, got);
  if (kPairs) storev(second, got_next);
}

// kVecBytes pixels from j0 of every line (out and second point at line 0's
// pixel j0); false where a lane's pixels span more than kMostPieces.
template <bool kPairs>
ONDAVEL_INLINE bool sampled_block(const uint8_t* const* rows, int32_t lines, const sample_positions& p, int32_t j0,
                                  uint8_t* out, uint8_t* second, ptrdiff_t stride) {
  int32_t span = 0;
  for (int32_t L = 0; L < kLanes; ++L) {
    const int32_t s = (p.at[j0 + 16 * L + 15] - p.at[j0 + 16 * L]) * p.step + (kPairs ? 1 : 0);
    span = s > span ? s : span;
  }
  if (span >= 16 * kMostPieces) return false;
  const sample_block s = sample_block_at(p, j0, (span >> 4) + 1);
  const int32_t end = p.at[p.count - 1] * p.step + (kPairs ? 2 : 1);  // the bytes of a row that may be read
  for (int32_t l = 0; l < lines; ++l)
    sample_row<kPairs>(rows[l], s, end, out + l * stride, kPairs ? second + l * stride : nullptr);
  return true;
}

template <bool kPairs>
void sample_rows(const uint8_t* const* rows, int32_t lines, const sample_positions& p, uint8_t* out, uint8_t* second,
                 ptrdiff_t stride) {
  int32_t j = 0;
  for (; j + kVecBytes <= p.count; j += kVecBytes) {
    if (sampled_block<kPairs>(rows, lines, p, j, out + j, kPairs ? second + j : nullptr, stride)) continue;
    const sample_positions part = {p.at + j, p.low + j, p.step, kVecBytes};
    kScalarPasses.sample(rows, lines, part, out + j, kPairs ? second + j : nullptr, stride);
  }
  if (j == p.count) return;
  // The rest, one line at a time through a block of the last pixel
  // repeated (which reads no further than the last pixel's byte).
  const int32_t n = p.count - j;
  int32_t at[kVecBytes];
  uint8_t low[kVecBytes], first[kVecBytes], next[kVecBytes];
  for (int32_t i = 0; i < kVecBytes; ++i) at[i] = p.at[j + (i < n ? i : n - 1)], low[i] = p.low[j + (i < n ? i : n - 1)];
  const sample_positions rest = {at, low, p.step, kVecBytes};
  for (int32_t l = 0; l < lines; ++l) {
    if (!sampled_block<kPairs>(rows + l, 1, rest, 0, first, next, 0)) {
      const sample_positions part = {p.at + j, p.low + j, p.step, n};
      kScalarPasses.sample(rows + l, 1, part, out + l * stride + j, kPairs ? second + l * stride + j : nullptr, 0);
      continue;
    }
    copy_values(out + l * stride + j, first, n);
    if (kPairs) copy_values(second + l * stride + j, next, n);
  }
}

void sample(const uint8_t* const* rows, int32_t lines, const sample_positions& p, uint8_t* out, uint8_t* second,
            ptrdiff_t stride) {
  if (second != nullptr)
    sample_rows<true>(rows, lines, p, out, second, stride);
  else
    sample_rows<false>(rows, lines, p, out, nullptr, stride);
}

// ---- colour

template <int32_t Shape>
ONDAVEL_INLINE void colour_block(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* r, uint8_t* g,
                                 uint8_t* b, const form_vecs& k) {
  const vec l = luma_bytes<Shape>(loadv(y), k);
  const vec uu = loadv(u), vv = loadv(v);
  const channels p = channels_of<Shape>(maddubs(k.luma_even, unpacklo8(l, l)), maddubs(k.luma_even, unpackhi8(l, l)),
                                        chroma_of<Shape, true>(unpacklo8(vv, uu), k),
                                        chroma_of<Shape, true>(unpackhi8(vv, uu), k));
  storev(r, xor_(p.r, splat8(-128)));
  storev(g, xor_(p.g, splat8(-128)));
  storev(b, xor_(p.b, splat8(-128)));
}

template <int32_t Shape>
void colour_rows(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count, int32_t matrix, uint8_t* r,
                 uint8_t* g, uint8_t* b) {
  const form_vecs k = broadcast<true>(kForms.of[matrix]);
  // The last part block through a copy: r, g and b may be y, u and v, so
  // no pixel may be converted twice.
  uint8_t in[3][kVecBytes], out[3][kVecBytes];
  for (int32_t i = 0; i < count; i += kVecBytes) {
    const int32_t n = count - i < kVecBytes ? count - i : kVecBytes;
    const bool whole = n == kVecBytes;
    if (!whole) {
      fill_values(in[0], uint8_t(0), 3 * kVecBytes);
      copy_values(in[0], y + i, n), copy_values(in[1], u + i, n), copy_values(in[2], v + i, n);
    }
    colour_block<Shape>(whole ? y + i : in[0], whole ? u + i : in[1], whole ? v + i : in[2], whole ? r + i : out[0],
                         whole ? g + i : out[1], whole ? b + i : out[2], k);
    if (!whole) copy_values(r + i, out[0], n), copy_values(g + i, out[1], n), copy_values(b + i, out[2], n);
  }
}

// The step of each shape, by the slot a matrix's form names.
template <typename Slots>
struct colour_table;
template <size_t... S>
struct colour_table<std::index_sequence<S...>> {
  static constexpr colour_pass steps[] = {colour_rows<kShapes.code[S]>...};
};

void colour(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count, int32_t matrix, uint8_t* r,
            uint8_t* g, uint8_t* b) {
  colour_table<std::make_index_sequence<kShapes.count>>::steps[kForms.of[matrix].shape](y, u, v, count, matrix, r, g,
                                                                                         b);
}

// ---- emit

constexpr int32_t kRun = 16;  // elements a run: a 128-bit lane of samples

// Each lane's 16 bytes of three channels as 48 bytes of pixels: byte q of
// each pixel from x[q].
ONDAVEL_INLINE void pixels3(const vec x[3], vec out[3]) {
  out[0] = or_(or_(shuffle8(x[0], lanes16(0, Z, Z, 1, Z, Z, 2, Z, Z, 3, Z, Z, 4, Z, Z, 5)),
                   shuffle8(x[1], lanes16(Z, 0, Z, Z, 1, Z, Z, 2, Z, Z, 3, Z, Z, 4, Z, Z))),
               shuffle8(x[2], lanes16(Z, Z, 0, Z, Z, 1, Z, Z, 2, Z, Z, 3, Z, Z, 4, Z)));
  out[1] = or_(or_(shuffle8(x[0], lanes16(Z, Z, 6, Z, Z, 7, Z, Z, 8, Z, Z, 9, Z, Z, 10, Z)),
                   shuffle8(x[1], lanes16(5, Z, Z, 6, Z, Z, 7, Z, Z, 8, Z, Z, 9, Z, Z, 10))),
               shuffle8(x[2], lanes16(Z, 5, Z, Z, 6, Z, Z, 7, Z, Z, 8, Z, Z, 9, Z, Z)));
  out[2] = or_(or_(shuffle8(x[0], lanes16(Z, 11, Z, Z, 12, Z, Z, 13, Z, Z, 14, Z, Z, 15, Z, Z)),
                   shuffle8(x[1], lanes16(Z, Z, 11, Z, Z, 12, Z, Z, 13, Z, Z, 14, Z, Z, 15, Z))),
               shuffle8(x[2], lanes16(10, Z, Z, 11, Z, Z, 12, Z, Z, 13, Z, Z, 14, Z, Z, 15)));
}

ONDAVEL_INLINE vec reversed_lanes(vec x) { return shuffle8(x, lanes16(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)); }

// How a block's runs lie in the tensor: each channel's elements one after
// another (planar, or one channel), or three 1-byte channels a pixel.
enum run_shape : int32_t { kRunsApart, kRunsInterleaved };

// One run a lane: values[c] lane i holds channel c's samples of run i in
// its order, run i's first element at at + i * lane_step and each next
// one `forward` ? above : below it; runs of n < 16 go through a buffer.
template <int32_t Type, int32_t Runs>
ONDAVEL_INLINE void put_runs(const emit_block& e, const int32_t byte_channel[3], const vec values[3], uint8_t* at,
                             ptrdiff_t lane_step, bool forward, int32_t n = kRun) {
  constexpr int32_t kElement = Type == kFloat32 ? 4 : 1;
  constexpr int32_t kPixel = Runs == kRunsInterleaved ? 3 : kElement;
  const ptrdiff_t step = forward ? kPixel : -kPixel;
  const bool reverse = !forward && n == kRun;  // whole runs are stored from their lowest address
  const vec flip = splat8(e.type == kInt8 ? -128 : 0);
  uint8_t staged[3 * kRun];
  if (Runs == kRunsInterleaved) {
    vec x[3], p[3];
    for (int32_t q = 0; q < 3; ++q) {
      const vec v = xor_(values[byte_channel[q]], flip);
      x[q] = reverse ? reversed_lanes(v) : v;
    }
    pixels3(x, p);
    for (int32_t i = 0; i < kLanes; ++i) {
      uint8_t* to = at + i * lane_step;
      uint8_t* out = n < kRun ? staged : forward ? to : to - 3 * (kRun - 1);
      for (int32_t k = 0; k < 3; ++k) store16(out + 16 * k, lane_of(p[k], i));
      if (n < kRun)
        for (int32_t j = 0; j < n; ++j)
          for (int32_t b = 0; b < 3; ++b) to[j * step + b] = staged[3 * j + b];
    }
    return;
  }
  for (int32_t c = 0; c < e.channels; ++c) {
    const vec v = reverse ? reversed_lanes(values[c]) : values[c];
    for (int32_t i = 0; i < kLanes; ++i) {
      uint8_t* to = at + i * lane_step + e.channel_step[c];
      uint8_t* low = forward ? to : to - kElement * (kRun - 1);
      if (Type == kFloat32) {
        if (n < kRun)
          put_floats(to, step, e.floats + 256 * c, lane_of(v, i), n);
        else  // upwards from the lowest address: the offsets fold into the stores
          put_floats(low, 4, e.floats + 256 * c, lane_of(v, i), kRun);
        continue;
      }
      const __m128i bytes = lane_of(xor_(v, flip), i);
      if (n == kRun) {
        store16(low, bytes);
        continue;
      }
      store16(staged, bytes);
      for (int32_t j = 0; j < n; ++j) to[j * step] = staged[j];
    }
  }
}

// Up to 16 lines of kVecBytes samples from `from` on, turned: columns[k]
// lane i the lines of sample 16 i + k (zeros past the last line). Four
// rounds of byte unpacks of vector j with j + 8 turn each lane's 8-bit
// (line, sample) index by 1 bit each.
ONDAVEL_INLINE void transpose_lines(const uint8_t* from, ptrdiff_t stride, int32_t lines, vec columns[kRun]) {
  vec x[kRun], y[kRun];
  for (int32_t r = 0; r < kRun; ++r) x[r] = r < lines ? loadv(from + r * stride) : splat8(0);
  for (int32_t round = 0; round < 4; ++round) {
    for (int32_t j = 0; j < kRun / 2; ++j) y[2 * j] = unpacklo8(x[j], x[j + 8]), y[2 * j + 1] = unpackhi8(x[j], x[j + 8]);
    for (int32_t j = 0; j < kRun; ++j) x[j] = y[j];
  }
  for (int32_t k = 0; k < kRun; ++k) columns[k] = x[k];
}

template <int32_t Type, int32_t Runs>
bool emit_runs(const emit_block& e, const int32_t byte_channel[3], bool across) {
  vec values[3];
  const ptrdiff_t lane_step = kRun * e.sample_step;
  if (!across) {  // runs along each line, a vector of samples at a time
    if (e.count < kVecBytes) return false;
    const bool forward = e.sample_step > 0;
    for (int32_t l = 0; l < e.lines; ++l) {
      const ptrdiff_t line = l * e.plane_stride;
      for (int32_t s = 0;; s += kVecBytes) {
        if (s + kVecBytes > e.count) s = e.count - kVecBytes;
        for (int32_t c = 0; c < e.channels; ++c) values[c] = loadv(e.planes[c] + line + s);
        put_runs<Type, Runs>(e, byte_channel, values, e.origin + l * e.line_step + s * e.sample_step, lane_step,
                               forward);
        if (s + kVecBytes == e.count) break;
      }
    }
    return true;
  }
  // Runs across the lines (at most 16), a tensor row each.
  if (e.lines > kRun || e.count < kVecBytes) return false;
  const bool forward = e.line_step > 0;
  vec columns[3][kRun];
  for (int32_t s0 = 0;; s0 += kVecBytes) {
    if (s0 + kVecBytes > e.count) s0 = e.count - kVecBytes;
    for (int32_t c = 0; c < e.channels; ++c) transpose_lines(e.planes[c] + s0, e.plane_stride, e.lines, columns[c]);
    for (int32_t k = 0; k < kRun; ++k) {
      for (int32_t c = 0; c < e.channels; ++c) values[c] = columns[c][k];
      uint8_t* at = e.origin + (s0 + k) * e.sample_step;
      if (e.lines == kRun)
        put_runs<Type, Runs>(e, byte_channel, values, at, lane_step, forward);
      else
        put_runs<Type, Runs>(e, byte_channel, values, at, lane_step, forward, e.lines);
    }
    if (s0 + kVecBytes == e.count) break;
  }
  return true;
}

template <int32_t Runs>
bool emit_typed(const emit_block& e, const int32_t byte_channel[3], bool across) {
  if (e.type != kFloat32) return emit_runs<kUint8, Runs>(e, byte_channel, across);  // INT8: the same bytes ^ 0x80
  return Runs == kRunsApart && emit_runs<kFloat32, kRunsApart>(e, byte_channel, across);
}

// Runs whose elements lie next to each other: along a line when its
// samples do, else across lines when those do.
bool emit(const emit_block& e) {
  if (e.alpha >= 0) return false;
  const ptrdiff_t element = e.type == kFloat32 ? 4 : 1;
  const ptrdiff_t along = e.sample_step < 0 ? -e.sample_step : e.sample_step;
  const ptrdiff_t across = e.line_step < 0 ? -e.line_step : e.line_step;
  const bool turned = along != element && along != 3 * element;
  const ptrdiff_t run_step = turned ? across : along;
  int32_t byte_channel[3] = {0, 1, 2};
  if (run_step == element) return emit_typed<kRunsApart>(e, byte_channel, turned);
  if (run_step != 3 * element || e.channels != 3 || element != 1) return false;
  bool seen[3] = {};
  for (int32_t c = 0; c < 3; ++c) {
    const ptrdiff_t q = e.channel_step[c];
    if (q < 0 || q > 2 || seen[q]) return false;
    seen[q] = true, byte_channel[q] = c;
  }
  return emit_typed<kRunsInterleaved>(e, byte_channel, turned);
}

constexpr kernel with_passes(kernel k) {
  k.passes = {vertical, horizontal, sample, colour, emit};
  k.passes.horizontal_pair = horizontal_pair;
  return k;
}
