// Every kernel's ModelInput steps give exactly the scalar steps' bytes, each
// step alone at odd sizes with its inputs flush against unreadable memory,
// and whole tensors in every setting; and every vector kernel has them.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame_support.h"
#include "kernels/kernel_choice.h"
#include "kernels/scalar/scalar_passes.h"
#include "model/tensor_fill.h"
#include "runnable_kernels.h"

namespace {

using ondavel::kernel;
using ondavel::kMaxTaps;
using ondavel::kWeightOne;
using ondavel::line_passes;

// taps weights, at least 0, summing to kWeightOne; now and then one alone.
std::vector<int16_t> random_weights(frames::byte_source& next, int taps, int padded) {
  std::vector<int16_t> w(size_t(padded), 0);
  int left = kWeightOne;
  for (int k = 0; k + 1 < taps; ++k) {
    const int part = next() % 3 == 0 ? 0 : (left * next()) >> 8;
    w[size_t(k)] = int16_t(part);
    left -= part;
  }
  w[size_t(taps - 1)] = int16_t(left);
  return w;
}

// The AVX-512 kernel brings its steps on x86_64 but the vertical one (and
// hands 2-tap horizontal steps on to AVX2's); 32-bit x86 runs AVX2's.
#if defined(__x86_64__)
constexpr const char* kAvx512Steps = "hscep";
#else
constexpr const char* kAvx512Steps = "";
#endif

// size bytes with an unreadable page on both sides, so a read before the
// first or past the last faults.
class fenced_buffer {
 public:
  explicit fenced_buffer(size_t size) : size_(size) {
    page_ = size_t(sysconf(_SC_PAGESIZE));
    mapped_ = (size + page_ - 1) / page_ * page_ + 2 * page_;
    base_ = static_cast<uint8_t*>(mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + mapped_ - page_, page_, PROT_NONE);
  }
  ~fenced_buffer() { munmap(base_, mapped_); }
  fenced_buffer(const fenced_buffer&) = delete;
  fenced_buffer& operator=(const fenced_buffer&) = delete;
  // Flush against the page after, or with front set against the page before.
  uint8_t* data(bool front = false) { return front ? base_ + page_ : base_ + mapped_ - page_ - size_; }

 private:
  size_t size_, page_, mapped_;
  uint8_t* base_;
};

// R, G and B's element offsets within a pixel (or planes).
std::array<int32_t, 3> offsets_of(const ondavel::byte_order& o) { return {o.red, o.green, o.blue}; }

// count nondecreasing starts from 0, about advance apart (0: 0 or 1).
std::vector<int32_t> random_starts(frames::byte_source& next, int count, int advance) {
  std::vector<int32_t> starts(static_cast<size_t>(count));
  int32_t at = 0;
  for (int j = 0; j < count; ++j) starts[size_t(j)] = at, at += advance == 0 ? next() % 2 : advance + next() % 2 - (advance > 1);
  return starts;
}

// NEON makes a group's lines at once and colours in its emit on arm64
// alone; v7 takes its lines one at a time.
#if defined(__aarch64__)
constexpr const char* kNeonSteps = "vhscefmk";
#else
constexpr const char* kNeonSteps = "vhsce";
#endif

std::vector<const kernel*> vector_kernels() {
  std::vector<const kernel*> out;
  for (const kernel* k : runnable_kernels())
    if (k != &ondavel::kScalarKernel) out.push_back(k);
  return out;
}

// FLOAT32 tables as the builders make them, (v - mean) / std in double,
// where nudged >= 0 puts that one element of G a float's step up: no
// formula of a mean and a deviation gives it.
struct normalize {
  float mean[3], std_dev[3];
};
constexpr normalize kImagenet = {{123.675f, 116.28f, 103.53f}, {58.395f, 57.12f, 57.375f}};
constexpr normalize kHalfRange = {{127.5f, 127.5f, 127.5f}, {127.5f, 127.5f, 127.5f}};
constexpr normalize kPlain = {{0, 0, 0}, {1, 1, 1}};

std::vector<uint32_t> normal_table(const normalize& n, int nudged = -1) {
  std::vector<uint32_t> bits(ondavel::kFloatTableSize);
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) {
      const float e = float((v - double(n.mean[c])) / double(n.std_dev[c]));
      std::memcpy(&bits[size_t(c * 256 + v)], &e, 4);
    }
  if (nudged >= 0) ++bits[size_t(256 + nudged)];
  return bits;
}

std::vector<uint32_t> random_table() {
  std::vector<uint32_t> floats(ondavel::kFloatTableSize);
  for (size_t i = 0; i < floats.size(); ++i) floats[i] = uint32_t(i * 2654435761u);
  return floats;
}

TEST(Kernels, VerticalStepIsTheScalarOne) {
  frames::byte_source next{11};
  for (const kernel* k : vector_kernels()) {
    if (k->passes.vertical == nullptr) continue;
    SCOPED_TRACE(k->name);
    for (int step = 1; step <= 2; ++step) {
      for (int taps = 1; taps <= kMaxTaps; ++taps) {
        for (int count : {1, 2, 7, 15, 16, 17, 31, 33, 63, 64, 65, 100, 257, 1999}) {
          // Each row ends at its last sample, flush against a fault.
          std::vector<std::unique_ptr<frames::guarded_buffer>> rows;
          std::vector<const uint8_t*> from;
          for (int r = 0; r < taps; ++r) {
            rows.emplace_back(new frames::guarded_buffer(size_t((count - 1) * step + 1)));
            for (size_t i = 0; i < rows.back()->size(); ++i) rows.back()->data()[i] = next();
            from.push_back(rows.back()->data());
          }
          if (count == 100) for (auto& r : rows) std::memset(r->data(), 255, r->size());  // the largest sums
          const std::vector<int16_t> w = random_weights(next, taps, taps);
          std::vector<int16_t> want(static_cast<size_t>(count)), got(size_t(count) + 1, int16_t(0x5A5A));
          ondavel::kScalarPasses.vertical(from.data(), w.data(), taps, step, count, want.data());
          k->passes.vertical(from.data(), w.data(), taps, step, count, got.data());
          ASSERT_EQ(got[size_t(count)], int16_t(0x5A5A)) << "wrote past its count " << count;
          got.pop_back();
          ASSERT_EQ(got, want) << "step " << step << " taps " << taps << " count " << count;
        }
      }
    }
  }
}

TEST(Kernels, HorizontalStepIsTheScalarOne) {
  frames::byte_source next{12};
  for (const kernel* k : vector_kernels()) {
    if (k->passes.horizontal == nullptr) continue;
    SCOPED_TRACE(k->name);
    for (int taps = 1; taps <= kMaxTaps; ++taps) {
      for (int advance : {0, 1, 2, 3, 5, 8, 17}) {  // source columns from one pixel to the next, about
        for (int count : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 65, 255, 256}) {
          std::vector<int32_t> starts(static_cast<size_t>(count));
          int32_t at = int32_t(next() % 3);
          for (int j = 0; j < count; ++j) starts[size_t(j)] = at, at += advance == 0 ? next() % 2 : advance + next() % 2 - (advance > 1);
          std::vector<int16_t> weights;
          for (int j = 0; j < count; ++j) {
            const std::vector<int16_t> w = random_weights(next, 1 + next() % taps, taps);
            weights.insert(weights.end(), w.begin(), w.end());
          }
          // The line ends flush with the last value the last pixel may read.
          const size_t values = size_t(starts.back() + taps);
          frames::guarded_buffer line_bytes(values * 2);
          int16_t* line = reinterpret_cast<int16_t*>(line_bytes.data());
          for (size_t i = 0; i < values; ++i) line[i] = int16_t(next() % 3 == 0 ? 32640 : (next() << 7 | next() >> 1) % 32641);
          std::vector<uint8_t> want(static_cast<size_t>(count)), got(size_t(count) + 1, 0xA5);
          ondavel::kScalarPasses.horizontal(line, starts.data(), weights.data(), taps, count, want.data());
          k->passes.horizontal(line, starts.data(), weights.data(), taps, count, got.data());
          ASSERT_EQ(got[size_t(count)], 0xA5) << "wrote past its count";
          got.pop_back();
          ASSERT_EQ(got, want) << "taps " << taps << " advance " << advance << " count " << count;
          if (k->passes.horizontal_pair == nullptr) continue;
          // The two-line step: a second line of other values, flush the same way.
          frames::guarded_buffer second_bytes(values * 2);
          int16_t* second = reinterpret_cast<int16_t*>(second_bytes.data());
          for (size_t i = 0; i < values; ++i) second[i] = int16_t((next() << 7 | next()) % 32641);
          std::vector<uint8_t> want_second(static_cast<size_t>(count)), got_first(size_t(count) + 1, 0xA5),
              got_second(size_t(count) + 1, 0xA5);
          ondavel::kScalarPasses.horizontal(second, starts.data(), weights.data(), taps, count, want_second.data());
          k->passes.horizontal_pair(line, second, starts.data(), weights.data(), taps, count, got_first.data(),
                                    got_second.data());
          ASSERT_EQ(got_first[size_t(count)], 0xA5) << "wrote past its count";
          ASSERT_EQ(got_second[size_t(count)], 0xA5) << "wrote past its count";
          got_first.pop_back(), got_second.pop_back();
          ASSERT_EQ(got_first, want) << "pair, taps " << taps << " advance " << advance << " count " << count;
          ASSERT_EQ(got_second, want_second) << "pair, taps " << taps << " advance " << advance << " count " << count;
        }
      }
    }
  }
}

// Positions at every spacing the fits give (repeats, growing, whole-pixel
// shrinks, uneven ones, shrinks past a vector's window), for one line and
// for a group, each row flush against unreadable memory at either end (the
// first byte sampled is the row's first, the last its last), alone or with
// interleaved chroma.
TEST(Kernels, SampleStepIsTheScalarOne) {
  frames::byte_source next{13};
  for (const kernel* k : vector_kernels()) {
    if (k->passes.sample == nullptr) continue;
    SCOPED_TRACE(k->name);
    for (const double spacing : {0.0, 0.4, 1.0, 1.5, 2.0, 3.0, 4.2, 8.0, 17.0}) {
      for (const int form : {1, 2, 3}) {  // step 1, step 2, step 2 with pairs
        const int32_t step = form == 1 ? 1 : 2;
        const bool pairs = form == 3;
        for (int count : {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 255, 256}) {
          std::vector<int32_t> at(static_cast<size_t>(count));
          std::vector<uint8_t> low(at.size());
          const int32_t first = 0;
          for (int j = 0; j < count; ++j) {
            const int32_t even = first + int32_t(j * spacing);
            at[size_t(j)] = j > 0 && next() % 7 == 0 ? std::max(at[size_t(j) - 1], even - 1) : even;
            low[size_t(j)] = uint8_t(at[size_t(j)] * step);
          }
          const ondavel::sample_positions positions = {at.data(), low.data(), step, count};
          const int lines = count % 3 == 0 ? 16 : count % 3 == 1 ? 1 : 3;
          const size_t row_bytes = size_t(at.back() * step + (pairs ? 2 : 1));
          std::vector<std::unique_ptr<fenced_buffer>> rows;
          std::vector<const uint8_t*> from;
          for (int l = 0; l < lines; ++l) {
            rows.emplace_back(new fenced_buffer(row_bytes));
            uint8_t* const row = rows.back()->data(l % 2 == 1);
            for (size_t i = 0; i < row_bytes; ++i) row[i] = next();
            from.push_back(row);
          }
          const ptrdiff_t stride = count + 3;
          const size_t bytes = size_t(stride) * size_t(lines);
          std::vector<uint8_t> want(bytes, 0xA5), want_second(bytes, 0xA5), got(bytes, 0xA5), got_second(bytes, 0xA5);
          ondavel::kScalarPasses.sample(from.data(), lines, positions, want.data(), pairs ? want_second.data() : nullptr,
                                        stride);
          k->passes.sample(from.data(), lines, positions, got.data(), pairs ? got_second.data() : nullptr, stride);
          ASSERT_EQ(got, want) << "spacing " << spacing << " step " << step << " count " << count << " lines " << lines;
          if (pairs) {
            ASSERT_EQ(got_second, want_second) << "spacing " << spacing << " count " << count;
          }
        }
      }
    }
  }
}

// Lines of up to 16, rows of one to five taps (one now and then, and
// some lines of one row), pixels of any taps: the plane's rows end at the
// span's last sample, the plane starts at the first.
TEST(Kernels, FilterLinesStepIsTheScalarOne) {
  frames::byte_source next{16};
  for (const kernel* k : vector_kernels()) {
    if (k->passes.filter_lines == nullptr) continue;
    SCOPED_TRACE(k->name);
    for (int form = 0; form < 3; ++form) {
      const int step = form == 0 ? 1 : 2;
      const bool pair = form == 2;
      for (int taps : {1, 2, 3, 4, 5, 6, 8, 16}) {
        for (int row_taps : {1, 2, 3, 4, 6}) {
          for (int advance : {0, 1, 3, 5}) {
            for (int count : {1, 9, 16, 17, 40, 255}) {
              const int lines = 1 + next() % 16;
              std::vector<int32_t> starts = random_starts(next, count, advance);
              std::vector<int16_t> weights;
              for (int j = 0; j < count; ++j) {
                const std::vector<int16_t> w = random_weights(next, taps == 1 ? 1 : 1 + next() % taps, taps);
                weights.insert(weights.end(), w.begin(), w.end());
              }
              // The span ends at the last tap that weighs something.
              int span = 1;
              for (int j = 0; j < count; ++j)
                for (int t = 0; t < taps; ++t)
                  if (weights[size_t(j * taps + t)] != 0 && starts[size_t(j)] + t + 1 > span) span = starts[size_t(j)] + t + 1;
              const ptrdiff_t row_bytes = ptrdiff_t(span - 1) * step + pair + 1, row_stride = row_bytes + next() % 3;
              std::vector<ondavel::line_rows> rows(static_cast<size_t>(lines));
              int plane_rows = 1;
              for (ondavel::line_rows& r : rows) {
                const int n = next() % 4 == 0 ? 1 : row_taps;
                r.low = next() % 4, r.count = n;
                const std::vector<int16_t> w = random_weights(next, n, ondavel::kMaxTaps);
                for (int t = 0; t < ondavel::kMaxTaps; ++t) r.weights[t] = w[size_t(t)];
                if (r.low + n > plane_rows) plane_rows = r.low + n;
              }
              const size_t bytes = size_t((plane_rows - 1) * row_stride + row_bytes);
              for (bool front : {false, true}) {
                fenced_buffer plane(bytes);
                uint8_t* const p = plane.data(front);
                for (size_t i = 0; i < bytes; ++i) p[i] = next() % 5 == 0 ? 255 : next();
                constexpr ptrdiff_t kOut = 300;
                std::vector<uint8_t> want(2 * kOut * 16, 0xA5), got(2 * kOut * 16, 0xA5);
                ondavel::filter_block f = {p, row_stride, step, rows.data(), lines, span, starts.data(), weights.data(),
                                           taps, count, want.data(), pair ? &want[kOut * 16] : nullptr, kOut};
                ondavel::kScalarPasses.filter_lines(f);
                f.out = got.data(), f.second = pair ? &got[kOut * 16] : nullptr;
                k->passes.filter_lines(f);
                ASSERT_EQ(got, want) << "step " << step << " pair " << pair << " taps " << taps << " row taps "
                                     << row_taps << " advance " << advance << " count " << count << " lines " << lines;
              }
            }
          }
        }
      }
    }
  }
}

// All 2^24 (Y, U, V) in every matrix.
TEST(Kernels, ColourStepIsTheScalarOneForEverySample) {
  const std::vector<const kernel*> kernels = vector_kernels();
  constexpr int kCount = 1 << 16;
  std::vector<uint8_t> y(kCount), u(kCount), v(kCount), want(3 * kCount), got(3 * kCount);
  for (const kernel* k : kernels) {
    if (k->passes.colour == nullptr) continue;
    SCOPED_TRACE(k->name);
    for (ondavel::matrix_id m : frames::kMatrixIds) {
      for (int high = 0; high < 256; ++high) {  // V
        for (int i = 0; i < kCount; ++i) y[size_t(i)] = uint8_t(i), u[size_t(i)] = uint8_t(i >> 8), v[size_t(i)] = uint8_t(high);
        ondavel::kScalarPasses.colour(y.data(), u.data(), v.data(), kCount, m, &want[0], &want[kCount], &want[2 * kCount]);
        k->passes.colour(y.data(), u.data(), v.data(), kCount, m, &got[0], &got[kCount], &got[2 * kCount]);
        ASSERT_EQ(got, want) << ondavel::matrix_of(m).name << " V " << high;
      }
      // Odd counts, flush against a fault.
      for (int count : {1, 3, 15, 17, 33, 63, 65, 127}) {
        frames::guarded_buffer gy(static_cast<size_t>(count)), gu(static_cast<size_t>(count)), gv(static_cast<size_t>(count));
        frames::byte_source next{uint32_t(count)};
        for (int i = 0; i < count; ++i) gy.data()[i] = next(), gu.data()[i] = next(), gv.data()[i] = next();
        frames::guarded_buffer r(static_cast<size_t>(count)), g(static_cast<size_t>(count)), b(static_cast<size_t>(count));
        std::vector<uint8_t> wr(static_cast<size_t>(count)), wg(static_cast<size_t>(count)), wb(static_cast<size_t>(count));
        ondavel::kScalarPasses.colour(gy.data(), gu.data(), gv.data(), count, m, wr.data(), wg.data(), wb.data());
        k->passes.colour(gy.data(), gu.data(), gv.data(), count, m, r.data(), g.data(), b.data());
        ASSERT_TRUE(std::memcmp(r.data(), wr.data(), size_t(count)) == 0 &&
                    std::memcmp(g.data(), wg.data(), size_t(count)) == 0 &&
                    std::memcmp(b.data(), wb.data(), size_t(count)) == 0)
            << "count " << count;
        // In place, R, G and B over Y, U and V.
        k->passes.colour(gy.data(), gu.data(), gv.data(), count, m, gy.data(), gu.data(), gv.data());
        ASSERT_TRUE(std::memcmp(gy.data(), wr.data(), size_t(count)) == 0 &&
                    std::memcmp(gu.data(), wg.data(), size_t(count)) == 0 &&
                    std::memcmp(gv.data(), wb.data(), size_t(count)) == 0)
            << "in place, count " << count;
      }
    }
  }
}

// The shapes a tensor's blocks take, over planes of 16 lines 256 apart:
// pixels along a row or down a column, either way, in every element type,
// order and layout, each block ending its 37 x 41 tensor's side.
// check(block, tensor bytes, the block's origin within them, a label).
template <typename Check>
void each_block_shape(const std::vector<uint8_t>& planes, const uint32_t* floats, const ondavel::float_plan* plan,
                      std::initializer_list<int> line_counts, std::initializer_list<int> counts, Check check) {
  constexpr int kWidth = 37, kHeight = 41, kStride = 256;
  for (ondavel::order_id order : frames::kLayouts) {
    const ondavel::byte_order& o = ondavel::order_of(order);
    for (int type = 0; type < ondavel::kElementTypeCount; ++type) {
      for (int layout = 0; layout < ondavel::kTensorLayoutCount; ++layout) {
        if (!ondavel::order_takes(order, type, layout)) continue;
        const int channels = o.bytes == 1 ? 1 : 3, element = ondavel::element_bytes(type);
        const ptrdiff_t pixel = layout == ondavel::kNchw ? element : o.bytes * element;
        const ptrdiff_t plane = ptrdiff_t(kWidth) * kHeight * element;
        const size_t bytes = size_t(ondavel::tensor_bytes(kWidth, kHeight, order, type));
        for (bool across : {false, true}) {
          for (bool reversed : {false, true}) {
            for (int lines : line_counts) {
              for (int count : counts) {
                if (count > (across ? kHeight : kWidth) || lines > (across ? kWidth : kHeight)) continue;
                const ptrdiff_t row = kWidth * pixel;
                const ptrdiff_t inner = across ? row : pixel, outer = across ? pixel : row;
                const int first = (across ? kHeight : kWidth) - count;  // the block ends the tensor's side
                const ptrdiff_t origin = reversed ? (first + count - 1) * inner : first * inner;
                ondavel::emit_block e = {{&planes[0], &planes[16 * kStride], &planes[32 * kStride]},
                                         kStride, channels, lines, count, nullptr, outer,
                                         reversed ? -inner : inner, {}, layout == ondavel::kNchw ? -1 : o.alpha,
                                         type, floats, type == ondavel::kFloat32 ? plan : nullptr};
                for (int c = 0; c < 3; ++c)
                  e.channel_step[c] = layout == ondavel::kNchw ? offsets_of(o)[c] * plane : offsets_of(o)[c] * element;
                const std::string label = std::string("order ") + o.name + " type " + std::to_string(type) + " layout " +
                                          std::to_string(layout) + " across " + std::to_string(across) + " reversed " +
                                          std::to_string(reversed) + " lines " + std::to_string(lines) + " count " +
                                          std::to_string(count);
                check(e, bytes, origin, label);
              }
            }
          }
        }
      }
    }
  }
}

// Runs step on e over a tensor flush against unreadable memory and want on
// e over a plain one: the same bytes.
template <typename Step, typename Want>
::testing::AssertionResult same_tensor(ondavel::emit_block e, size_t bytes, ptrdiff_t origin, Step step, Want want) {
  frames::guarded_buffer got(bytes);
  std::vector<uint8_t> wanted(bytes, 0xA5);
  std::memset(got.data(), 0xA5, bytes);
  e.origin = wanted.data() + origin;
  want(e);
  e.origin = got.data() + origin;
  step(e);
  if (std::memcmp(got.data(), wanted.data(), bytes) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure();
}

// FLOAT32 also with the tables of ColourEmitStepIsTheScalarOne below.
TEST(Kernels, EmitStepIsTheScalarOne) {
  const std::vector<uint32_t> tables[] = {random_table(), normal_table(kImagenet), normal_table(kHalfRange, 3)};
  frames::byte_source next{13};
  std::vector<uint8_t> planes(3 * 16 * 256);
  for (uint8_t& b : planes) b = next();
  for (const kernel* k : vector_kernels()) {
    if (k->passes.emit == nullptr) continue;
    SCOPED_TRACE(k->name);
    for (const std::vector<uint32_t>& floats : tables) {
      ondavel::float_plan plan;
      if (k->passes.plan_floats != nullptr) k->passes.plan_floats(floats.data(), 3, &plan);
      const ondavel::float_plan* planned = k->passes.plan_floats != nullptr ? &plan : nullptr;
      // 8 and 16 lines: the turned blocks; 35 samples: a 32-byte vector and more.
      each_block_shape(planes, floats.data(), planned, {1, 3, 8, 16}, {1, 5, 16, 17, 29, 35},
                       [&](const ondavel::emit_block& e, size_t bytes, ptrdiff_t origin, const std::string& label) {
                         if (&floats != tables && e.type != ondavel::kFloat32) return;
                         ASSERT_TRUE(same_tensor(
                             e, bytes, origin,
                             [&](const ondavel::emit_block& b) {
                               if (!k->passes.emit(b)) ondavel::kScalarPasses.emit(b);
                             },
                             [](const ondavel::emit_block& b) { ondavel::kScalarPasses.emit(b); }))
                             << "table " << &floats - tables << " " << label;
                       });
    }
  }
}

// A kernel's plan for floats takes its formula for a channel only where
// that gives all 256 of the table's elements: ImageNet's means and
// deviations, a mean on the formula's grid (127.5), mean 0 and std 1;
// neither a table with one element off nor one of any bits; GRAY's one
// channel alone.
TEST(Kernels, FloatPlanTakesItsFormulaOnlyWhereItGivesTheTable) {
  struct plan_case {
    std::vector<uint32_t> table;
    int channels;
    bool formula[3];
  };
  const plan_case cases[] = {
      {normal_table(kImagenet), 3, {true, true, true}},
      {normal_table(kHalfRange), 3, {true, true, true}},
      {normal_table(kPlain), 3, {true, true, true}},
      {normal_table(kImagenet, 200), 3, {true, false, true}},
      {normal_table(kImagenet, 116), 3, {true, false, true}},  // G's element nearest 0
      {random_table(), 3, {false, false, false}},
      {normal_table(kHalfRange), 1, {true, false, false}},
  };
  for (const kernel* k : vector_kernels()) {
    if (k->passes.plan_floats == nullptr) continue;
    SCOPED_TRACE(k->name);
    for (const plan_case& pc : cases) {
      ondavel::float_plan plan;
      k->passes.plan_floats(pc.table.data(), pc.channels, &plan);
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(plan.formula[c], pc.formula[c]) << "channel " << c << " of " << &pc - cases;
    }
  }
}

// The same shapes from Y, U and V planes in every matrix: the colour and
// emit steps in one; FLOAT32 also with tables the kernel's plan computes,
// all or (one element off in G) all but G.
TEST(Kernels, ColourEmitStepIsTheScalarOne) {
  const std::vector<uint32_t> tables[] = {random_table(), normal_table(kImagenet), normal_table(kHalfRange, 3)};
  frames::byte_source next{14};
  std::vector<uint8_t> planes(3 * 16 * 256);
  for (uint8_t& b : planes) b = next();
  for (const kernel* k : vector_kernels()) {
    if (k->passes.colour_emit == nullptr) continue;
    SCOPED_TRACE(k->name);
    for (const std::vector<uint32_t>& floats : tables) {
      ondavel::float_plan plan;
      if (k->passes.plan_floats != nullptr) k->passes.plan_floats(floats.data(), 3, &plan);
      const ondavel::float_plan* planned = k->passes.plan_floats != nullptr ? &plan : nullptr;
      for (ondavel::matrix_id m : frames::kMatrixIds) {
        each_block_shape(planes, floats.data(), planned, {1, 8, 16}, {5, 16, 29, 35},
                         [&](const ondavel::emit_block& e, size_t bytes, ptrdiff_t origin, const std::string& label) {
                           if (&floats != tables && e.type != ondavel::kFloat32) return;
                           ASSERT_TRUE(same_tensor(
                               e, bytes, origin, [&](const ondavel::emit_block& b) { k->passes.colour_emit(b, m); },
                               [&](const ondavel::emit_block& b) { ondavel::kScalarPasses.colour_emit(b, m); }))
                               << "matrix " << m << " table " << &floats - tables << " " << label;
                         });
      }
    }
  }
}

// Sampled groups straight into turned tensors, each plane's rows flush
// against unreadable memory at either end: the same elements as the steps
// apart (filter_lines of luma and of the interleaved chroma, then
// colour_emit), or, where the kernel does not serve the shape, nothing
// written.
TEST(Kernels, SampleEmitStepIsTheStepsApart) {
  constexpr int kLines = 16, kStride = 256;
  const std::vector<uint32_t> floats = random_table();
  frames::byte_source next{17};
  for (const kernel* k : vector_kernels()) {
    if (k->passes.sample_emit == nullptr) continue;
    SCOPED_TRACE(k->name);
    for (int advance : {0, 1, 2, 3, 5}) {
      for (int count : {16, 17, 40, 255}) {
        const std::vector<int32_t> y_starts = random_starts(next, count, advance);
        std::vector<int32_t> c_starts(y_starts.size());
        for (size_t j = 0; j < y_starts.size(); ++j) c_starts[j] = y_starts[j] / 2;
        const int y_span = y_starts.back() + 1, c_span = c_starts.back() + 1;
        const ptrdiff_t y_stride = y_span + 3, c_stride = 2 * c_span + 5;
        std::vector<ondavel::line_rows> y_rows(kLines), c_rows(kLines);
        for (int l = 0; l < kLines; ++l) {
          y_rows[size_t(l)] = {int32_t(3 * l + next() % 2), 1, {ondavel::kWeightOne}};
          c_rows[size_t(l)] = {int32_t((3 * l + next() % 2) / 2), 1, {ondavel::kWeightOne}};
        }
        const int y_height = y_rows.back().low + 1, c_height = c_rows.back().low + 1;
        const std::vector<int16_t> one(static_cast<size_t>(count), ondavel::kWeightOne);
        for (bool front : {false, true}) {
          fenced_buffer y_plane(size_t((y_height - 1) * y_stride + y_span));
          fenced_buffer c_plane(size_t((c_height - 1) * c_stride + 2 * c_span));
          uint8_t* const yp = y_plane.data(front);
          uint8_t* const cp = c_plane.data(front);
          for (ptrdiff_t i = 0; i < (y_height - 1) * y_stride + y_span; ++i) yp[i] = next();
          for (ptrdiff_t i = 0; i < (c_height - 1) * c_stride + 2 * c_span; ++i) cp[i] = next();
          for (ondavel::matrix_id m : frames::kMatrixIds) {
            for (ondavel::order_id order : frames::kLayouts) {
              const ondavel::byte_order& o = ondavel::order_of(order);
              for (int type = 0; type < ondavel::kElementTypeCount; ++type) {
                for (int layout = 0; layout < ondavel::kTensorLayoutCount; ++layout) {
                  if (!ondavel::order_takes(order, type, layout) || o.bytes == 1) continue;
                  for (bool vu : {true, false}) {
                    for (bool reversed : {false, true}) {
                      // The group lies down a tensor's columns, as a quarter turn puts it.
                      const int width = kLines, height = count, element = ondavel::element_bytes(type);
                      const ptrdiff_t pixel = layout == ondavel::kNchw ? element : o.bytes * element;
                      const ptrdiff_t row = width * pixel, plane = ptrdiff_t(width) * height * element;
                      const size_t bytes = size_t(ondavel::tensor_bytes(width, height, order, type));
                      std::vector<uint8_t> stage(3 * kLines * kStride, 0);
                      uint8_t* const planes[3] = {&stage[0], &stage[kLines * kStride], &stage[2 * kLines * kStride]};
                      const ondavel::filter_block luma = {yp, y_stride, 1, y_rows.data(), kLines, y_span, y_starts.data(),
                                                          one.data(), 1, count, planes[0], nullptr, kStride};
                      const ondavel::filter_block chroma = {cp, c_stride, 2, c_rows.data(), kLines, c_span,
                                                            c_starts.data(), one.data(), 1, count,
                                                            vu ? planes[2] : planes[1], vu ? planes[1] : planes[2], kStride};
                      ondavel::emit_block e = {{planes[0], planes[1], planes[2]}, kStride, 3, kLines, count, nullptr, pixel,
                                               reversed ? -row : row, {}, layout == ondavel::kNchw ? -1 : o.alpha, type,
                                               floats.data(), nullptr};
                      for (int c = 0; c < 3; ++c)
                        e.channel_step[c] = layout == ondavel::kNchw ? offsets_of(o)[c] * plane : offsets_of(o)[c] * element;
                      const ptrdiff_t origin = reversed ? (count - 1) * row : 0;
                      frames::guarded_buffer got(bytes);
                      std::vector<uint8_t> want(bytes, 0xA5);
                      std::memset(got.data(), 0xA5, bytes);
                      e.origin = got.data() + origin;
                      const bool served = k->passes.sample_emit(luma, chroma, e, m);
                      if (served) {
                        ondavel::kScalarPasses.filter_lines(luma);
                        ondavel::kScalarPasses.filter_lines(chroma);
                        e.origin = want.data() + origin;
                        ondavel::kScalarPasses.colour_emit(e, m);
                      }
                      ASSERT_TRUE(std::memcmp(got.data(), want.data(), bytes) == 0)
                          << "served " << served << " matrix " << m << " order " << o.name << " type " << type
                          << " layout " << layout << " vu " << vu << " reversed " << reversed << " advance " << advance
                          << " count " << count << " front " << front;
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
}

struct tensor_setting {
  int width, height;
  ondavel::rect crop;  // width 0: the whole upright frame
};

// Whole tensors through each kernel's steps against the scalar steps: small
// odd frames, the bench's shapes, every rotation, mirror, filter, fit,
// order, type and layout, each plane arrangement and matrix in turn.
TEST(Kernels, TensorsAreTheScalarStepsBytes) {
  struct frame_shape {
    int width, height;
    std::vector<tensor_setting> tensors;
  };
  const frame_shape shapes[] = {
      {1, 1, {{1, 1, {}}, {3, 2, {}}}},
      {13, 9, {{7, 5, {}}, {3, 4, {1, 2, 5, 6}}, {20, 3, {}}, {1, 17, {}}}},
      {67, 35, {{33, 17, {}}, {64, 64, {}}, {5, 4, {3, 1, 50, 30}}}},
      {320, 240, {{224, 224, {}}, {96, 160, {}}, {17, 21, {}}}},
  };
  // FLOAT32 also with a table the kernels' plans compute but for G.
  const std::vector<uint32_t> tables[] = {random_table(), normal_table(kImagenet, 77)};
  struct element_setting {
    ondavel::order_id order;
    int type, layout;
  };
  std::vector<element_setting> settings;
  for (ondavel::order_id order : frames::kLayouts)
    for (int type = 0; type < ondavel::kElementTypeCount; ++type)
      for (int layout = 0; layout < ondavel::kTensorLayoutCount; ++layout)
        if (ondavel::order_takes(order, type, layout)) settings.push_back({order, type, layout});
  int counter = 0;
  size_t pick = 0;
  for (const kernel* k : vector_kernels()) {
    SCOPED_TRACE(k->name);
    for (const frame_shape& fs : shapes) {
      for (int rotation : {0, 90, 180, 270}) {
        for (bool mirror : {false, true}) {
          const ondavel::chroma_mode mode = frames::kModes[counter % std::size(frames::kModes)];
          const ondavel::matrix_id matrix = frames::kMatrixIds[counter % ondavel::kMatrixCount];
          ++counter;
          frames::guarded_frame g(fs.width, fs.height, mode, counter % 3, counter % 2);
          g.fill(frames::byte_source{uint32_t(counter * 7919)});
          const ondavel::yuv_planes s = g.planes();
          const bool turned = rotation == 90 || rotation == 270;
          const int upright_w = turned ? fs.height : fs.width, upright_h = turned ? fs.width : fs.height;
          for (const tensor_setting& ts : fs.tensors) {
            const ondavel::rect crop = ts.crop.width == 0 ? ondavel::rect{0, 0, upright_w, upright_h} : ts.crop;
            if (crop.x + crop.width > upright_w || crop.y + crop.height > upright_h) continue;
            for (int filter = 0; filter < ondavel::kFilterCount; ++filter) {
              for (int fit = 0; fit < ondavel::kFitCount; ++fit) {
                // Every element setting on the small frames, one in turn on the large.
                const bool small = fs.width * fs.height < 4096;
                for (size_t c = small ? 0 : (pick++) % settings.size(); c < settings.size(); c += small ? 1 : settings.size()) {
                  for (const std::vector<uint32_t>& floats : tables) {
                    {
                      const ondavel::order_id order = settings[c].order;
                      const int type = settings[c].type, layout = settings[c].layout;
                      if (&floats != tables && type != ondavel::kFloat32) continue;
                      const ondavel::tensor_shape t = {ts.width, ts.height, order, ondavel::element_type(type),
                                                       ondavel::tensor_layout(layout), ondavel::filter_id(filter),
                                                       ondavel::fit_id(fit), 114, floats.data()};
                      const size_t bytes = size_t(ondavel::tensor_bytes(t));
                      std::vector<uint8_t> want(bytes, 0xA5);
                      frames::guarded_buffer got(bytes);
                      std::memset(got.data(), 0xA5, bytes);
                      ondavel::fill_tensor_with(ondavel::kScalarPasses, s, matrix, rotation, mirror, crop, t,
                                                want.data());
                      ondavel::fill_tensor_with(k->passes, s, matrix, rotation, mirror, crop, t, got.data());
                      ASSERT_TRUE(std::memcmp(got.data(), want.data(), bytes) == 0)
                          << fs.width << "x" << fs.height << " to " << ts.width << "x" << ts.height << " rotation "
                          << rotation << " mirror " << mirror << " filter " << filter << " fit " << fit
                          << " order " << order << " type " << type << " layout " << layout << " table "
                          << &floats - tables;
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
}

// A V plane and a U plane a byte after it at pixel stride 1 overlap, and
// are two planes, not a row of V, U pairs: the tensor is that of the same
// planes apart, and no byte past the shared buffer is read.
TEST(Kernels, OverlappingChromaPlanesAreTwoPlanes) {
  constexpr int kWidth = 39, kHeight = 9, kCw = (kWidth + 1) / 2, kCh = (kHeight + 1) / 2;
  constexpr ptrdiff_t kUvStride = kCw + 1;
  frames::byte_source next{18};
  std::vector<uint8_t> y(size_t(kWidth) * kHeight);
  for (uint8_t& b : y) b = next();
  const size_t shared_bytes = size_t((kCh - 1) * kUvStride + kCw + 1);
  frames::guarded_buffer shared(shared_bytes);
  for (size_t i = 0; i < shared_bytes; ++i) shared.data()[i] = next();
  const std::vector<uint8_t> v(shared.data(), shared.data() + shared_bytes - 1), u(shared.data() + 1, shared.data() + shared_bytes);
  const ondavel::yuv_planes overlapping = {y.data(), shared.data() + 1, shared.data(), kWidth, kUvStride, 1, kWidth, kHeight};
  const ondavel::yuv_planes apart = {y.data(), u.data(), v.data(), kWidth, kUvStride, 1, kWidth, kHeight};
  std::vector<const kernel*> kernels = vector_kernels();
  kernels.push_back(&ondavel::kScalarKernel);
  for (const kernel* k : kernels) {
    SCOPED_TRACE(k->name);
    for (int rotation : {0, 90}) {
      for (int filter : {ondavel::kNearest, ondavel::kBilinear}) {
        const bool turned = rotation == 90;
        const ondavel::rect crop = {0, 0, turned ? kHeight : kWidth, turned ? kWidth : kHeight};
        // NEAREST onto a third: every line one row, every pixel one sample.
        const ondavel::tensor_shape t = {crop.width / (filter == ondavel::kNearest ? 3 : 2), crop.height / 3,
                                         ondavel::kRgb, ondavel::kUint8, ondavel::kNhwc, ondavel::filter_id(filter),
                                         ondavel::kStretch, 0, nullptr};
        std::vector<uint8_t> got(size_t(ondavel::tensor_bytes(t))), want(got.size());
        ondavel::fill_tensor_with(k->passes, overlapping, ondavel::kBt601Full, rotation, false, crop, t, got.data());
        ondavel::fill_tensor_with(ondavel::kScalarPasses, apart, ondavel::kBt601Full, rotation, false, crop, t, want.data());
        EXPECT_EQ(got, want) << "rotation " << rotation << " filter " << filter;
      }
    }
  }
}

// Which steps each vector kernel brings (v, h, s, c, e, and f for
// filter_lines, m for colour_emit, k for sample_emit, p for
// horizontal_pair); the others are the scalar steps.
TEST(Kernels, EachKernelBringsItsResampleSteps) {
  const std::map<std::string, std::string> expected = {
      {"ssse3", "vhscep"}, {"avx2", "vhscep"}, {"avx512", kAvx512Steps}, {"neon", kNeonSteps}};
  for (const kernel* k : vector_kernels()) {
    const line_passes& p = k->passes;
    std::string has;
    if (p.vertical) has += 'v';
    if (p.horizontal) has += 'h';
    if (p.sample) has += 's';
    if (p.colour) has += 'c';
    if (p.emit) has += 'e';
    if (p.filter_lines) has += 'f';
    if (p.colour_emit) has += 'm';
    if (p.sample_emit) has += 'k';
    if (p.horizontal_pair) has += 'p';
    EXPECT_EQ(has, expected.at(k->name)) << k->name;
  }
}

// The steps the CPU model's kernel runs: its own, or for those it lacks the
// next path's (as ctest names the kernel each model must select).
TEST(Kernels, CpuRunsTheExpectedSteps) {
  const char* expected = std::getenv("ONDAVEL_EXPECT_KERNEL");
  if (expected == nullptr || std::string(expected) == "cpuinfo") GTEST_SKIP() << "no kernel named for this CPU";
  // Where each kernel's steps come from, step by step (v, h, s, c, e, then
  // filter_lines, colour_emit, sample_emit: NEON's on arm64 alone; then
  // horizontal_pair, "scalar" where there is none).
  const std::string avx512 = kAvx512Steps[0] ? "avx512" : "avx2";
  const std::string neon_groups = kNeonSteps[5] ? "neon" : "scalar";
  const std::string s = "scalar";
  const std::map<std::string, std::vector<std::string>> from = {
      {"scalar", {s, s, s, s, s, s, s, s, s}},
      {"ssse3", {"ssse3", "ssse3", "ssse3", "ssse3", "ssse3", s, s, s, "ssse3"}},
      {"avx2", {"avx2", "avx2", "avx2", "avx2", "avx2", s, s, s, "avx2"}},
      {"avx512", {"avx2", avx512, avx512, avx512, avx512, s, s, s, avx512}},
      {"neon", {"neon", "neon", "neon", "neon", "neon", neon_groups, neon_groups, neon_groups, s}},
  };
  const ondavel::line_passes chosen = ondavel::passes_or_scalar(ondavel::chosen_passes());
  const std::vector<std::string>& want = from.at(expected);
  auto named = [&](const kernel* k) { return std::string(k == nullptr ? "scalar" : k->name); };
  const ondavel::kernel_list built = ondavel::kernels_built();
  auto owner = [&](auto pick) -> const kernel* {
    for (size_t i = 0; i < built.count; ++i)
      if (pick(built.items[i]->passes) != nullptr && pick(built.items[i]->passes) == pick(chosen)) return built.items[i];
    return nullptr;
  };
  EXPECT_EQ(named(owner([](const line_passes& p) { return (void*)p.vertical; })), want[0]);
  EXPECT_EQ(named(owner([](const line_passes& p) { return (void*)p.horizontal; })), want[1]);
  EXPECT_EQ(named(owner([](const line_passes& p) { return (void*)p.sample; })), want[2]);
  EXPECT_EQ(named(owner([](const line_passes& p) { return (void*)p.colour; })), want[3]);
  EXPECT_EQ(named(owner([](const line_passes& p) { return (void*)p.emit; })), want[4]);
  EXPECT_EQ(named(owner([](const line_passes& p) { return (void*)p.filter_lines; })), want[5]);
  EXPECT_EQ(named(owner([](const line_passes& p) { return (void*)p.colour_emit; })), want[6]);
  EXPECT_EQ(named(owner([](const line_passes& p) { return (void*)p.sample_emit; })), want[7]);
  EXPECT_EQ(named(owner([](const line_passes& p) { return (void*)p.horizontal_pair; })), want[8]);
}

}  // namespace
