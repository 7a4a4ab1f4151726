// The AVX-512 kernel's ModelInput steps.
//
// Included inside avx512.cpp's anonymous namespace, after its vector
// wrappers and avx512_rows_tpl.h (the colour step takes the rows' forms).

// ModelInput's resample steps (core/line_passes.h) but the vertical one:
// the scalar steps' integers exactly, 16 pixels, 32 or 64 samples a step.
// Loads and stores are masked to the samples a step's definition names, so
// nothing past them is read or written.

// The first n of 64 bytes, 32 words or 16 dwords; none for n <= 0. The
// clamps are conditional moves, not branches.
ONDAVEL_INLINE int32_t clamped(int32_t n, int32_t most) { return n < 0 ? 0 : n > most ? most : n; }
ONDAVEL_INLINE __mmask64 first_bytes(int32_t n) {
  const int32_t c = clamped(n, 64);
  return c == 0 ? 0 : ~__mmask64{0} >> (64 - c);
}
ONDAVEL_INLINE __mmask32 first_words(int32_t n) { return __mmask32((uint64_t{1} << clamped(n, 32)) - 1); }
ONDAVEL_INLINE __mmask16 first_dwords(int32_t n) { return __mmask16((uint32_t{1} << clamped(n, 16)) - 1); }

// The horizontal step, 16 pixels a step: each pair of taps is one
// vpmaddwd of the pixels' line values, picked by vpermt2w from a window of
// 64 values at the first pixel (or one window for each 8 pixels), and
// their weights, picked from a window of the weights.
constexpr int32_t kWindow = 64;

struct pixel_pattern {
  alignas(64) int16_t pixel[3][32];  // word 2j + e: j mod 16, 8 or 4
  alignas(64) int16_t tap[32];       // e
};
constexpr pixel_pattern pixel_pattern_of() {
  pixel_pattern p{};
  for (int32_t i = 0; i < 32; ++i) {
    for (int32_t w = 0; w < 3; ++w) p.pixel[w][i] = int16_t((i / 2) % (16 >> w));
    p.tap[i] = int16_t(i % 2);
  }
  return p;
}
constexpr pixel_pattern kPixelPattern = pixel_pattern_of();

// 32 words from p, of which the first n exist: a plain load where all do.
template <bool kWhole>
ONDAVEL_INLINE __m512i words_from(const int16_t* p, int32_t n) {
  return kWhole ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi16(first_words(n), p);
}

// One step's pixels j0 .. j0 + n - 1 (n <= 16) in kWindows windows of 64
// line values, each at the first start of its 16 / kWindows pixels
// (bases[w]). kWhole: 16 pixels, and every load of the step inside the
// line and the weights.
struct horizontal_call {
  const int16_t* line;
  const int32_t* starts;
  const int16_t* weights;
  int32_t taps, values, all_weights;  // values: the line's, all_weights: count * taps
  __m512i weight_base;                // word 2j + e of a weights window: pixel j's tap e
  uint8_t* out;
};

template <int32_t kTaps, int32_t kWindows, bool kWhole>
ONDAVEL_INLINE void horizontal_pixels(const horizontal_call& h, int32_t j0, int32_t n, const int32_t* bases) {
  const int16_t* line = h.line;
  const int32_t* starts = h.starts;
  const int16_t* weights = h.weights;
  const int32_t taps = kTaps > 0 ? kTaps : h.taps, values = h.values, all_weights = h.all_weights;
  const __m512i weight_base = h.weight_base;
  uint8_t* out = h.out;
  constexpr int32_t kPixels = 16 / kWindows;  // a window's pixels
  const int32_t pairs = (taps + 1) / 2;
  const int32_t per = taps <= 4 ? 16 : taps <= 8 ? 8 : 4;  // pixels whose weights one window of 64 holds
  __m512i windows[kWindows][2];
  __m512i base_lanes = _mm512_set1_epi32(bases[0]);
  for (int32_t w = 0; w < kWindows; ++w) {
    windows[w][0] = words_from<kWhole>(line + bases[w], values - bases[w]);
    windows[w][1] = words_from<kWhole>(line + bases[w] + 32, values - bases[w] - 32);
    if (w > 0) base_lanes = _mm512_mask_set1_epi32(base_lanes, lanes(w * kPixels, kPixels), bases[w]);
  }
  // Dword j: pixel j's first value and the next, in its window.
  const __m512i s = kWhole ? _mm512_loadu_si512(starts + j0) : _mm512_maskz_loadu_epi32(first_dwords(n), starts + j0);
  const __m512i first = _mm512_sub_epi32(s, base_lanes);
  const __m512i at = _mm512_add_epi32(_mm512_add_epi32(first, _mm512_slli_epi32(first, 16)), _mm512_set1_epi32(1 << 16));
  // The weights' windows: pixels j0 + w * per on.
  __m512i weight_windows[4][2];
  for (int32_t w = 0; w < 16 / per; ++w) {
    const int32_t from = (j0 + w * per) * taps;
    weight_windows[w][0] = words_from<kWhole>(weights + from, all_weights - from);
    weight_windows[w][1] = taps == 2 ? weight_windows[w][0] : words_from<kWhole>(weights + from + 32, all_weights - from - 32);
  }
  __m512i sum = _mm512_set1_epi32(1 << (kWeightBits + kLineBits - 1));
  for (int32_t p = 0; p < pairs; ++p) {
    const __m512i index = _mm512_add_epi32(at, _mm512_set1_epi32(2 * p * 0x10001));
    __m512i v = _mm512_permutex2var_epi16(windows[0][0], index, windows[0][1]);
    for (int32_t w = 1; w < kWindows; ++w)
      v = _mm512_mask_mov_epi16(v, __mmask32(first_words(2 * kPixels) << (2 * kPixels * w)),
                                _mm512_permutex2var_epi16(windows[w][0], index, windows[w][1]));
    // A last odd tap pairs with the weight 0.
    const __mmask32 present = 2 * p + 1 < taps ? ~__mmask32{0} : __mmask32(0x55555555);
    __m512i w;
    if (taps == 2) {
      w = weight_windows[0][0];  // pixel j's pair is dword j
    } else {
      const __m512i weight_index = _mm512_add_epi16(weight_base, set16(2 * p));
      w = _mm512_maskz_permutex2var_epi16(present, weight_windows[0][0], weight_index, weight_windows[0][1]);
      for (int32_t k = 1; k < 16 / per; ++k) {
        const __mmask32 these = __mmask32(first_words(2 * per) << (2 * per * k));
        w = _mm512_mask_mov_epi16(
            w, these, _mm512_maskz_permutex2var_epi16(present, weight_windows[k][0], weight_index, weight_windows[k][1]));
      }
    }
    sum = _mm512_add_epi32(sum, _mm512_madd_epi16(v, w));
  }
  const __m128i bytes = _mm512_cvtepi32_epi8(_mm512_srai_epi32(sum, kWeightBits + kLineBits));
  if (kWhole) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j0), bytes);
  } else {
    _mm_mask_storeu_epi8(out + j0, first_dwords(n), bytes);
  }
}

template <int32_t kTaps, int32_t kWindows>
ONDAVEL_INLINE void pixels_in(const horizontal_call& h, bool whole, int32_t j0, int32_t n, const int32_t* bases) {
  if (whole) {
    horizontal_pixels<kTaps, kWindows, true>(h, j0, n, bases);
  } else {
    horizontal_pixels<kTaps, kWindows, false>(h, j0, n, bases);
  }
}

// kTaps: the taps, or 0 for any number of them.
template <int32_t kTaps>
void horizontal_of(const int16_t* line, const int32_t* starts, const int16_t* weights, int32_t any_taps, int32_t count,
                   uint8_t* out) {
  const int32_t taps = kTaps > 0 ? kTaps : any_taps;
  const int32_t values = starts[count - 1] + taps, all_weights = count * taps;
  const int32_t kind = taps <= 4 ? 0 : taps <= 8 ? 1 : 2, per = 16 >> kind;
  const horizontal_call h = {
      line, starts, weights, taps, values, all_weights,
      _mm512_add_epi16(_mm512_mullo_epi16(_mm512_load_si512(kPixelPattern.pixel[kind]), set16(taps)),
                       _mm512_load_si512(kPixelPattern.tap)),
      out};
  for (int32_t j0 = 0; j0 < count; j0 += 16) {
    const int32_t n = count - j0 < 16 ? count - j0 : 16;
    // The fewest windows of 64 values that hold their pixels' taps: 1, 2
    // or 4, else the scalar step.
    int32_t windows = 1, bases[4];
    for (; windows <= 4; windows *= 2) {
      const int32_t pixels = 16 / windows;
      bool fits = true;
      for (int32_t w = 0; w < windows; ++w) {
        const int32_t from = j0 + (w * pixels < n ? w * pixels : n - 1), last = j0 + ((w + 1) * pixels < n ? (w + 1) * pixels : n) - 1;
        bases[w] = starts[from];
        fits = fits && starts[last] + taps - bases[w] <= kWindow;
      }
      if (fits) break;
    }
    if (windows > 4) {
      kScalarPasses.horizontal(line, starts + j0, weights + j0 * taps, taps, n, out + j0);
      continue;
    }
    const int32_t weight_reach = taps == 2 ? 32 : kWindow;  // words the last weights window loads
    const bool whole =
        n == 16 && bases[windows - 1] + kWindow <= values && (j0 + 16 - per) * taps + weight_reach <= all_weights;
    if (windows == 1) {
      pixels_in<kTaps, 1>(h, whole, j0, n, bases);
    } else if (windows == 2) {
      pixels_in<kTaps, 2>(h, whole, j0, n, bases);
    } else {
      pixels_in<kTaps, 4>(h, whole, j0, n, bases);
    }
  }
}

// AREA's usual taps with their loops unrolled. Bilinear's 2 go to AVX2's
// step, whose loads of each pixel's pair measured about 9 % faster on
// Zen 5 than these permutes (bench/model_rates' per-kernel table shows the
// jobs); from 3 taps on these are the faster.
void horizontal_step(const int16_t* line, const int32_t* starts, const int16_t* weights, int32_t taps, int32_t count,
                     uint8_t* out) {
  switch (taps) {
    case 2:
      return kAvx2Kernel.passes.horizontal(line, starts, weights, taps, count, out);
    case 4:
      return horizontal_of<4>(line, starts, weights, taps, count, out);
    case 6:
      return horizontal_of<6>(line, starts, weights, taps, count, out);
    default:
      return horizontal_of<0>(line, starts, weights, taps, count, out);
  }
}

// Each line by this kernel's own step: AVX2's two-line step would run
// AVX2's loads in place of these permutes.
void horizontal_pair_step(const int16_t* line, const int16_t* second, const int32_t* starts, const int16_t* weights,
                          int32_t taps, int32_t count, uint8_t* out, uint8_t* second_out) {
  horizontal_step(line, starts, weights, taps, count, out);
  horizontal_step(second, starts, weights, taps, count, second_out);
}

// The sample step, 32 pixels a step of every line: their bytes picked by
// vpermt2b from a window of 128 source bytes at the first one, and the
// second bytes of interleaved chroma from the same window. An index is the
// low byte of the pixel's position less the window's: the window is
// shorter than 256 bytes, so the difference is exact. Plain loads and
// stores inside the row, masked ones at its ends only (AMD's masked
// accesses cost more); pixels further apart than the window go to the
// scalar step.
__attribute__((noinline)) void sample_apart(const uint8_t* const* rows, int32_t lines, const sample_positions& p,
                                            int32_t j0, int32_t n, uint8_t* out, uint8_t* second, ptrdiff_t stride) {
  const sample_positions part = {p.at + j0, p.low + j0, p.step, n};
  kScalarPasses.sample(rows, lines, part, out + j0, second != nullptr ? second + j0 : nullptr, stride);
}

// 32 pixels from j0 of every line, whose bytes lie within 128 of the
// first's. kWhole: all 32 exist and each window lies inside the bytes that
// may be read. (The positions come as values: through the record, each
// store could change them, and the compiler would load them again.)
template <int32_t kStep, bool kPairs, bool kWhole>
ONDAVEL_INLINE void sample_pixels(const uint8_t* const* rows, int32_t lines, const int32_t* at, const uint8_t* low,
                                  int32_t j0, int32_t n, int32_t end, uint8_t* out, uint8_t* second, ptrdiff_t stride) {
  const int32_t base = at[j0] * kStep;
  const __mmask32 m = __mmask32(first_bytes(n));
  const __mmask64 near_mask = first_bytes(end - base), far_mask = first_bytes(end - base - 64);
  const __m256i bytes =
      kWhole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low + j0)) : _mm256_maskz_loadu_epi8(m, low + j0);
  const __m512i index = _mm512_castsi256_si512(_mm256_sub_epi8(bytes, _mm256_set1_epi8(char(low[j0]))));
  const __m512i index_next = _mm512_add_epi8(index, _mm512_set1_epi8(1));
  for (int32_t l = 0; l < lines; ++l) {
    const uint8_t* row = rows[l] + base;
    const __m512i near = kWhole ? _mm512_loadu_si512(row) : _mm512_maskz_loadu_epi8(near_mask, row);
    const __m512i far = kWhole ? _mm512_loadu_si512(row + 64) : _mm512_maskz_loadu_epi8(far_mask, row + 64);
    const __m256i first = _mm512_castsi512_si256(_mm512_permutex2var_epi8(near, index, far));
    uint8_t* to = out + l * stride + j0;
    if (kWhole) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), first);
    } else {
      _mm256_mask_storeu_epi8(to, m, first);
    }
    if (!kPairs) continue;
    const __m256i next = _mm512_castsi512_si256(_mm512_permutex2var_epi8(near, index_next, far));
    to = second + l * stride + j0;
    if (kWhole) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), next);
    } else {
      _mm256_mask_storeu_epi8(to, m, next);
    }
  }
}

template <int32_t kStep, bool kPairs>
void sample_of(const uint8_t* const* rows, int32_t lines, const sample_positions& p, uint8_t* out, uint8_t* second,
               ptrdiff_t stride) {
  constexpr int32_t kExtra = kPairs ? 1 : 0;
  const int32_t* const at = p.at;
  const uint8_t* const low = p.low;
  const int32_t count = p.count;
  const int32_t end = at[count - 1] * kStep + kExtra + 1;  // the bytes of a row that may be read
  for (int32_t j0 = 0; j0 < count; j0 += 32) {
    const int32_t n = count - j0 < 32 ? count - j0 : 32;
    if ((at[j0 + n - 1] - at[j0]) * kStep + kExtra >= 128) {
      sample_apart(rows, lines, p, j0, n, out, second, stride);
    } else if (n == 32 && at[j0] * kStep + 128 <= end) {
      sample_pixels<kStep, kPairs, true>(rows, lines, at, low, j0, n, end, out, second, stride);
    } else {
      sample_pixels<kStep, kPairs, false>(rows, lines, at, low, j0, n, end, out, second, stride);
    }
  }
}

void sample_step(const uint8_t* const* rows, int32_t lines, const sample_positions& p, uint8_t* out, uint8_t* second,
                 ptrdiff_t stride) {
  if (second != nullptr) return sample_of<2, true>(rows, lines, p, out, second, stride);
  if (p.step == 2) return sample_of<2, false>(rows, lines, p, out, nullptr, stride);
  sample_of<1, false>(rows, lines, p, out, nullptr, stride);
}

// The colour step: 64 pixels a step through the row kernel's form, each
// pixel with its own chroma.
struct colour_pairing {
  alignas(64) uint8_t even[kBlock], odd[kBlock];  // V, U of the even or odd pixels as 16-bit lanes, V low
  alignas(64) uint8_t unpacked[kBlock];           // packed_byte back to column order
};
constexpr colour_pairing colour_pairing_of() {
  colour_pairing p{};
  for (int32_t k = 0; k < kBlock / 2; ++k) {
    p.even[2 * k] = uint8_t(2 * k), p.even[2 * k + 1] = uint8_t(kBlock + 2 * k);
    p.odd[2 * k] = uint8_t(2 * k + 1), p.odd[2 * k + 1] = uint8_t(kBlock + 2 * k + 1);
  }
  for (int32_t c = 0; c < kBlock; ++c) p.unpacked[c] = uint8_t(packed_byte(c));
  return p;
}
constexpr colour_pairing kColourPairing = colour_pairing_of();

template <int32_t Shape>
void colour_of(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count, const row_form& form, uint8_t* r,
               uint8_t* g, uint8_t* b) {
  const colour_pairing& p = kColourPairing;
  const form_vecs k = broadcast<true>(form);
  for (int32_t i = 0; i < count; i += kBlock) {
    const __mmask64 m = first_bytes(count - i);
    const __m512i ys = _mm512_maskz_loadu_epi8(m, y + i), us = _mm512_maskz_loadu_epi8(m, u + i),
                  vs = _mm512_maskz_loadu_epi8(m, v + i);
    const chroma_terms even = chroma_of<Shape, true>(_mm512_permutex2var_epi8(vs, _mm512_load_si512(p.even), us), k);
    const chroma_terms odd = chroma_of<Shape, true>(_mm512_permutex2var_epi8(vs, _mm512_load_si512(p.odd), us), k);
    const channels ch = convert<Shape>(ys, even, odd, k);
    const __m512i order = _mm512_load_si512(p.unpacked);
    _mm512_mask_storeu_epi8(r + i, m, _mm512_permutexvar_epi8(order, ch.r));
    _mm512_mask_storeu_epi8(g + i, m, _mm512_permutexvar_epi8(order, ch.g));
    _mm512_mask_storeu_epi8(b + i, m, _mm512_permutexvar_epi8(order, ch.b));
  }
}

// The step of each shape, by the slot a matrix's form names.
typedef void (*colour_line)(const uint8_t*, const uint8_t*, const uint8_t*, int32_t, const row_form&, uint8_t*,
                            uint8_t*, uint8_t*);
struct colour_lines {
  colour_line of[kShapes.count];
};
template <size_t... S>
constexpr colour_lines colour_lines_of(std::index_sequence<S...>) {
  return {{colour_of<kShapes.code[S]>...}};
}
constexpr colour_lines kColourLines = colour_lines_of(std::make_index_sequence<kShapes.count>());

void colour_step(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count, int32_t matrix, uint8_t* r,
                 uint8_t* g, uint8_t* b) {
  const row_form& form = kForms.of[matrix];
  kColourLines.of[form.shape](y, u, v, count, form, r, g, b);
}

// The emit step. Elements go out as runs of 16 pixels whose elements are
// adjacent in memory: along a block's lines (a quarter turn: the lines
// are one pixel apart, so 16 x 16 samples are transposed) or along its
// samples (either way). Each register holds four runs, run q in bytes
// 16q .. 16q + 15, one register per channel.
struct four_runs {
  uint8_t* at[4];     // pixel 0 of each run
  int32_t valid[4];   // the run's first pixels that are written, 0 .. 16
};

// FLOAT32's table of one channel as four 256-byte planes: byte k of each
// element's bits in plane k, so 64 lookups are two vpermt2b and a blend a
// plane.
struct float_planes {
  alignas(64) uint8_t plane[4][256];
};

struct float_splitting {
  alignas(64) uint8_t byte[4][kBlock];  // byte k of element e % 32 of two registers
  alignas(64) uint32_t transposed[16];  // dword 4L + m from dword 4m + L
};
constexpr float_splitting float_splitting_of() {
  float_splitting s{};
  for (int32_t k = 0; k < 4; ++k)
    for (int32_t e = 0; e < kBlock; ++e) s.byte[k][e] = uint8_t(4 * (e % 32) + k);
  for (uint32_t i = 0; i < 16; ++i) s.transposed[i] = 4 * (i % 4) + i / 4;
  return s;
}
constexpr float_splitting kFloatSplitting = float_splitting_of();

ONDAVEL_INLINE void split_floats(const uint32_t* floats, float_planes* t) {
  for (int32_t e = 0; e < 256; e += kBlock) {
    __m512i f[4];
    for (int32_t q = 0; q < 4; ++q) f[q] = _mm512_loadu_si512(floats + e + 16 * q);
    for (int32_t k = 0; k < 4; ++k) {
      const __m512i index = _mm512_load_si512(kFloatSplitting.byte[k]);
      const __m512i low = _mm512_permutex2var_epi8(f[0], index, f[1]), high = _mm512_permutex2var_epi8(f[2], index, f[3]);
      _mm512_store_si512(t->plane[k] + e, _mm512_mask_blend_epi8(~__mmask64{0} << 32, low, high));
    }
  }
}

// The elements of 64 values: f[q], run q's 16 floats.
ONDAVEL_INLINE void floats_of(__m512i x, const float_planes& t, __m512i f[4]) {
  // After the unpacks below register m holds, in lane L, bytes 16L + 4m ..
  // 16L + 4m + 3 of its input: so the dwords go in transposed.
  const __m512i xt = _mm512_permutexvar_epi32(_mm512_load_si512(kFloatSplitting.transposed), x);
  const __mmask64 high = _mm512_movepi8_mask(xt);
  __m512i b[4];
  for (int32_t k = 0; k < 4; ++k) {
    const uint8_t* p = t.plane[k];
    b[k] = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(_mm512_load_si512(p), xt, _mm512_load_si512(p + 64)),
                                  _mm512_permutex2var_epi8(_mm512_load_si512(p + 128), xt, _mm512_load_si512(p + 192)));
  }
  const __m512i low01 = _mm512_unpacklo_epi8(b[0], b[1]), high01 = _mm512_unpackhi_epi8(b[0], b[1]);
  const __m512i low23 = _mm512_unpacklo_epi8(b[2], b[3]), high23 = _mm512_unpackhi_epi8(b[2], b[3]);
  f[0] = _mm512_unpacklo_epi16(low01, low23), f[1] = _mm512_unpackhi_epi16(low01, low23);
  f[2] = _mm512_unpacklo_epi16(high01, high23), f[3] = _mm512_unpackhi_epi16(high01, high23);
}

// Interleaved pixels: byte or dword t of a run's output is position t % 3
// of pixel t / 3, taken from the channel at that position (slot).
struct interleaving {
  alignas(64) uint8_t bytes[4][kBlock];      // run q: slot 0, slot 1 at 64 +, slot 2 by the mask
  alignas(64) uint32_t dwords[3][16];        // output register z of a run's 48 dwords
  uint64_t third_bytes;                      // the bytes from slot 2
  uint16_t third_dwords[3];
};
constexpr interleaving interleaving_of() {
  interleaving x{};
  for (int32_t q = 0; q < 4; ++q)
    for (int32_t t = 0; t < 48; ++t) x.bytes[q][t] = uint8_t(16 * q + t / 3 + (t % 3 == 1 ? kBlock : 0));
  for (int32_t t = 0; t < 48; ++t) {
    if (t % 3 == 2) x.third_bytes |= uint64_t{1} << t;
    x.dwords[t / 16][t % 16] = uint32_t(t / 3 + (t % 3 == 1 ? 16 : 0));
    if (t % 3 == 2) x.third_dwords[t / 16] = uint16_t(x.third_dwords[t / 16] | 1u << (t % 16));
  }
  return x;
}
constexpr interleaving kInterleaving = interleaving_of();

enum emit_form : int32_t { kPlanarBytes, kPlanarFloats, kInterleavedBytes, kInterleavedFloats };

// Planar forms: one channel, at channel_step from each pixel, its table
// floats[0]. Interleaved: the channel at each position of a pixel, and
// their tables.
struct emit_setup {
  int32_t slot_channel[3];
  ptrdiff_t channel_step;
  bool flip;  // INT8
  const float_planes* floats;
};

// v[c]: four runs of channel c.
template <int32_t kForm>
ONDAVEL_INLINE void write_runs(const emit_setup& s, const __m512i v[3], const four_runs& r) {
  const __m512i flip = _mm512_set1_epi8(-128);
  if (kForm == kPlanarBytes) {
    const __m512i x = s.flip ? _mm512_xor_si512(v[0], flip) : v[0];
    // Run q is stored from its own register position: 16q bytes before
    // its first pixel, all else masked.
    for (int32_t q = 0; q < 4; ++q)
      if (r.valid[q] > 0)
        _mm512_mask_storeu_epi8(r.at[q] + s.channel_step - 16 * q,
                                __mmask64(uint64_t(first_dwords(r.valid[q])) << (16 * q)), x);
  } else if (kForm == kPlanarFloats) {
    __m512i f[4];
    floats_of(v[0], s.floats[0], f);
    for (int32_t q = 0; q < 4; ++q)
      if (r.valid[q] > 0) _mm512_mask_storeu_epi32(r.at[q] + s.channel_step, first_dwords(r.valid[q]), f[q]);
  } else if (kForm == kInterleavedBytes) {
    __m512i x[3];
    for (int32_t k = 0; k < 3; ++k) x[k] = s.flip ? _mm512_xor_si512(v[s.slot_channel[k]], flip) : v[s.slot_channel[k]];
    const interleaving& il = kInterleaving;
    for (int32_t q = 0; q < 4; ++q) {
      if (r.valid[q] <= 0) continue;
      const __m512i index = _mm512_load_si512(il.bytes[q]);
      const __m512i two = _mm512_permutex2var_epi8(x[0], index, x[1]);
      _mm512_mask_storeu_epi8(r.at[q], first_bytes(3 * r.valid[q]),
                              _mm512_mask_permutexvar_epi8(two, il.third_bytes, index, x[2]));
    }
  } else {
    __m512i f[3][4];
    for (int32_t k = 0; k < 3; ++k) floats_of(v[s.slot_channel[k]], s.floats[s.slot_channel[k]], f[k]);
    const interleaving& il = kInterleaving;
    for (int32_t q = 0; q < 4; ++q) {
      for (int32_t z = 0; z < 3; ++z) {
        const int32_t n = 3 * r.valid[q] - 16 * z;
        if (n <= 0) break;
        const __m512i index = _mm512_load_si512(il.dwords[z]);
        const __m512i two = _mm512_permutex2var_epi32(f[0][q], index, f[1][q]);
        _mm512_mask_storeu_epi32(r.at[q] + 64 * z, first_dwords(n),
                                 _mm512_mask_permutexvar_epi32(two, il.third_dwords[z], index, f[2][q]));
      }
    }
  }
}

// r[l], lane L: samples 16L .. 16L + 15 of line l; afterwards r[s], lane
// L: sample 16L + s of lines 0 .. 15. Four rounds of unpacks, each
// doubling the lines a sample's bytes hold.
ONDAVEL_INLINE void transposed_lanes(__m512i r[16]) {
  __m512i t[16];
  for (int32_t i = 0; i < 8; ++i)
    t[2 * i] = _mm512_unpacklo_epi8(r[2 * i], r[2 * i + 1]), t[2 * i + 1] = _mm512_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
  for (int32_t i = 0; i < 4; ++i) {
    r[4 * i] = _mm512_unpacklo_epi16(t[4 * i], t[4 * i + 2]), r[4 * i + 1] = _mm512_unpackhi_epi16(t[4 * i], t[4 * i + 2]);
    r[4 * i + 2] = _mm512_unpacklo_epi16(t[4 * i + 1], t[4 * i + 3]);
    r[4 * i + 3] = _mm512_unpackhi_epi16(t[4 * i + 1], t[4 * i + 3]);
  }
  // r[4i + q], dword k: lines 4i .. 4i + 3 of sample 4q + k.
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t q = 0; q < 4; ++q) {
      t[8 * i + 2 * q] = _mm512_unpacklo_epi32(r[8 * i + q], r[8 * i + 4 + q]);
      t[8 * i + 2 * q + 1] = _mm512_unpackhi_epi32(r[8 * i + q], r[8 * i + 4 + q]);
    }
  // t[8i + 2q + h], qword k: lines 8i .. 8i + 7 of sample 4q + 2h + k.
  for (int32_t g = 0; g < 8; ++g)
    r[2 * g] = _mm512_unpacklo_epi64(t[g], t[8 + g]), r[2 * g + 1] = _mm512_unpackhi_epi64(t[g], t[8 + g]);
}

struct reversing {
  alignas(64) uint8_t index[kBlock];
};
constexpr reversing reversing_of() {
  reversing r{};
  for (int32_t i = 0; i < kBlock; ++i) r.index[i] = uint8_t(kBlock - 1 - i);
  return r;
}
constexpr reversing kReversing = reversing_of();

// A block's runs in one form: along its samples or across its lines. The
// planar forms get one channel at a time (kChannels 1), the interleaved
// ones all three.
template <int32_t kForm>
void emit_lines(const emit_block& e, const emit_setup& s, bool along) {
  constexpr int32_t kChannels = kForm == kInterleavedBytes || kForm == kInterleavedFloats ? 3 : 1;
  const __m512i zero = _mm512_setzero_si512();
  if (along) {
    const bool reversed = e.sample_step < 0;
    for (int32_t l = 0; l < e.lines; ++l) {
      const ptrdiff_t from = l * e.plane_stride;
      uint8_t* line = e.origin + l * e.line_step;
      for (int32_t c0 = 0; c0 < e.count; c0 += kBlock) {
        const int32_t n = e.count - c0 < kBlock ? e.count - c0 : kBlock;
        __m512i v[3] = {zero, zero, zero};
        four_runs r;
        if (!reversed) {
          for (int32_t c = 0; c < kChannels; ++c) v[c] = _mm512_maskz_loadu_epi8(first_bytes(n), e.planes[c] + from + c0);
          for (int32_t q = 0; q < 4; ++q) r.at[q] = line + ptrdiff_t(c0 + 16 * q) * e.sample_step;
        } else {
          // The chunk's samples from the last back: the lowest address first.
          const int32_t end = e.count - c0;
          const __m512i backwards = _mm512_load_si512(kReversing.index);
          for (int32_t c = 0; c < kChannels; ++c)
            v[c] = _mm512_permutexvar_epi8(
                backwards, _mm512_maskz_loadu_epi8(~first_bytes(kBlock - n), e.planes[c] + from + end - kBlock));
          for (int32_t q = 0; q < 4; ++q) r.at[q] = line + ptrdiff_t(end - 1 - 16 * q) * e.sample_step;
        }
        for (int32_t q = 0; q < 4; ++q) r.valid[q] = clamped(n - 16 * q, 16);
        write_runs<kForm>(s, v, r);
      }
    }
    return;
  }
  // Across: 16 lines at a time, each sample's 16 elements one run.
  for (int32_t l0 = 0; l0 < e.lines; l0 += 16) {
    const int32_t lines = e.lines - l0 < 16 ? e.lines - l0 : 16;
    for (int32_t c0 = 0; c0 < e.count; c0 += kBlock) {
      const int32_t n = e.count - c0 < kBlock ? e.count - c0 : kBlock;
      __m512i t[kChannels][16];
      for (int32_t c = 0; c < kChannels; ++c) {
        for (int32_t l = 0; l < 16; ++l)
          t[c][l] = l < lines ? _mm512_maskz_loadu_epi8(first_bytes(n), e.planes[c] + (l0 + l) * e.plane_stride + c0)
                              : zero;
        transposed_lanes(t[c]);
      }
      uint8_t* base = e.origin + l0 * e.line_step;
      if (kForm == kInterleavedBytes && lines == 16 && n == kBlock) {
        // Whole runs of 16 pixels, 48 bytes each: the constant masks and
        // indices held, no run checked.
        const interleaving& il = kInterleaving;
        const __m512i flip = _mm512_set1_epi8(s.flip ? -128 : 0);
        const __mmask64 whole = first_bytes(48);
        const ptrdiff_t run_step = 16 * e.sample_step;
        for (int32_t k = 0; k < 16; ++k) {
          const __m512i x0 = _mm512_xor_si512(t[s.slot_channel[0] % kChannels][k], flip);
          const __m512i x1 = _mm512_xor_si512(t[s.slot_channel[1] % kChannels][k], flip);
          const __m512i x2 = _mm512_xor_si512(t[s.slot_channel[2] % kChannels][k], flip);
          uint8_t* at = base + ptrdiff_t(c0 + k) * e.sample_step;
          for (int32_t q = 0; q < 4; ++q, at += run_step) {
            const __m512i index = _mm512_load_si512(il.bytes[q]);
            _mm512_mask_storeu_epi8(at, whole, _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(x0, index, x1),
                                                                            il.third_bytes, index, x2));
          }
        }
        continue;
      }
      for (int32_t k = 0; k < 16 && k < n; ++k) {
        four_runs r;
        for (int32_t q = 0; q < 4; ++q) {
          r.at[q] = base + ptrdiff_t(c0 + 16 * q + k) * e.sample_step;
          r.valid[q] = 16 * q + k < n ? lines : 0;
        }
        __m512i v[3] = {zero, zero, zero};
        for (int32_t c = 0; c < kChannels; ++c) v[c] = t[c][k];
        write_runs<kForm>(s, v, r);
      }
    }
  }
}

bool emit_step(const emit_block& e) {
  if (e.alpha >= 0 || (e.channels != 1 && e.channels != 3) || e.lines <= 0 || e.count <= 0) return false;
  const bool floats = e.type == 2;
  const ptrdiff_t element = floats ? 4 : 1;
  emit_setup s = {{0, 1, 2}, 0, e.type == 1, nullptr};
  // Interleaved: the three channels one element apart, in some order.
  bool interleaved = e.channels == 3;
  for (int32_t k = 0; k < 3 && interleaved; ++k) {
    int32_t found = 0;
    for (int32_t c = 0; c < 3; ++c)
      if (e.channel_step[c] == k * element) s.slot_channel[k] = c, ++found;
    interleaved = found == 1;
  }
  const ptrdiff_t pixel = interleaved ? 3 * element : element;
  const bool along = e.sample_step == pixel || e.sample_step == -pixel;
  if (!along && e.line_step != pixel) return false;
  float_planes tables[3];
  if (floats) {
    for (int32_t c = 0; c < e.channels; ++c) split_floats(e.floats + 256 * c, &tables[c]);
    s.floats = tables;
  }
  if (interleaved) {
    if (floats) {
      emit_lines<kInterleavedFloats>(e, s, along);
    } else {
      emit_lines<kInterleavedBytes>(e, s, along);
    }
    return true;
  }
  for (int32_t c = 0; c < e.channels; ++c) {
    emit_block one = e;
    one.planes[0] = e.planes[c];
    s.channel_step = e.channel_step[c];
    s.floats = tables + c;
    if (floats) {
      emit_lines<kPlanarFloats>(one, s, along);
    } else {
      emit_lines<kPlanarBytes>(one, s, along);
    }
  }
  return true;
}
