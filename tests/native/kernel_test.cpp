// Every kernel this build carries and the running CPU executes gives exactly
// the bytes of the plain formula, for every matrix, layout and plane
// arrangement; the walk stays inside its buffers and places every rotation
// and mirror as defined; and the CPU selects the kernel it should.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "colour/yuv_to_rgb.h"
#include "convert/frame_walk.h"
#include "frame_support.h"
#include "kernels/kernel_choice.h"
#include "runnable_kernels.h"
#include "turns.h"

namespace {

using frames::kLayouts;
using frames::kMatrixIds;
using ondavel::chroma_mode;
using ondavel::kernel;
using ondavel::order_id;
using ondavel::matrix_id;

const char* mode_name(chroma_mode m) {
  return m == ondavel::kChromaPlanar ? "planar" : m == ondavel::kChromaVu ? "V,U" : m == ondavel::kChromaUv ? "U,V" : "apart";
}

// How the sample frames or the guarded frames are laid out and placed.
struct turn {
  int rotation;
  bool mirror;
};
const turn kUpright[] = {{0, false}};
const turn kEveryTurn[] = {{0, false}, {0, true}, {90, false}, {90, true}, {180, false}, {180, true}, {270, false}, {270, true}};

struct sample_run {
  chroma_mode mode;
  std::vector<order_id> layouts;
  turn how;
};

// 256 frames of 256 x 256, one per U: each 2 x 2 block holds one V and four
// of the 256 lumas, so together they hold every (Y, U, V) once. Each run
// converts them in its arrangement through every kernel, in each of its
// layouts and every matrix, placed as it asks, against the plain formula.
void expect_every_sample(const std::vector<sample_run>& runs) {
  constexpr int kSide = 256, kHalf = kSide / 2;
  const std::vector<const kernel*> kernels = runnable_kernels();
  std::vector<uint8_t> y(kSide * kSide), interleaved(kHalf * kSide), swapped(kHalf * kSide), u_plane(kHalf * kHalf),
      v_plane(kHalf * kHalf);
  std::vector<uint8_t> out(kSide * kSide * 4), want(kSide * kSide * 4);
  std::vector<ondavel::rgb_triple> plain(kSide * kSide);  // upright, per matrix
  for (int u = 0; u < 256; ++u) {
    for (int block = 0; block < kHalf * kHalf; ++block) {
      const int chroma_row = block / kHalf, chroma_col = block % kHalf;
      const int v = block >> 6, lumas = (block & 63) * 4;
      u_plane[block] = uint8_t(u);
      v_plane[block] = uint8_t(v);
      interleaved[chroma_row * kSide + 2 * chroma_col] = uint8_t(v);  // V, U order
      interleaved[chroma_row * kSide + 2 * chroma_col + 1] = uint8_t(u);
      swapped[chroma_row * kSide + 2 * chroma_col] = uint8_t(u);  // U, V order
      swapped[chroma_row * kSide + 2 * chroma_col + 1] = uint8_t(v);
      for (int i = 0; i < 4; ++i) y[(2 * chroma_row + i / 2) * kSide + 2 * chroma_col + i % 2] = uint8_t(lumas + i);
    }
    for (matrix_id m : kMatrixIds) {
      for (int i = 0; i < kSide * kSide; ++i) {
        const int block = (i / kSide / 2) * kHalf + (i % kSide) / 2;
        plain[i] = ondavel::yuv_to_rgb(ondavel::matrix_of(m), y[i], u, block >> 6);
      }
      for (const sample_run& run : runs) {
        ondavel::yuv_planes s = {y.data(), interleaved.data() + 1, interleaved.data(), kSide, kSide, 2, kSide, kSide};
        if (run.mode == ondavel::kChromaPlanar) s = {y.data(), u_plane.data(), v_plane.data(), kSide, kHalf, 1, kSide, kSide};
        if (run.mode == ondavel::kChromaUv) s = {y.data(), swapped.data(), swapped.data() + 1, kSide, kSide, 2, kSide, kSide};
        for (order_id l : kLayouts) {
          // A scalar walk compiled for the layout takes it in any arrangement.
          const bool own_walk = run.how.rotation == 0 && !run.how.mirror &&
                                ondavel::walk_shape_for({m, l, ondavel::kUpright, run.mode}).order != ondavel::kAtRunTime;
          if (std::find(run.layouts.begin(), run.layouts.end(), l) == run.layouts.end() && !own_walk) continue;
          const ondavel::byte_order& order = ondavel::order_of(l);
          for (int row = 0; row < kSide; ++row) {
            for (int col = 0; col < kSide; ++col) {
              const frames::position at = frames::placed_at(run.how.rotation, run.how.mirror, kSide, kSide, row, col);
              const ondavel::rgb_triple colour = ondavel::reads_chroma(order) ? plain[row * kSide + col]
                                                                             : frames::colour_of(s, m, l, row, col);
              frames::put_pixel(order, colour, &want[(size_t(at.row) * kSide + at.col) * order.bytes]);
            }
          }
          const size_t size = size_t(kSide) * kSide * order.bytes;
          for (const kernel* k : kernels) {
            ondavel::convert_with(*k, s, {m, l}, {out.data(), kSide * order.bytes, run.how.rotation, run.how.mirror});
            if (std::memcmp(out.data(), want.data(), size) != 0) {
              size_t i = 0;
              while (out[i] == want[i]) ++i;
              FAIL() << k->name << " " << ondavel::matrix_of(m).name << " layout " << l << " " << mode_name(run.mode)
                     << " rotation "
                     << run.how.rotation << (run.how.mirror ? " mirrored" : "") << ": U " << u << ", output pixel "
                     << i / order.bytes << " byte " << i % order.bytes << " is " << int(out[i]) << ", want "
                     << int(want[i]);
            }
          }
        }
      }
    }
  }
}

const std::vector<order_id> kOneOfEachSize = {ondavel::kBgra, ondavel::kRgb};

// V, U pairs through every layout; the other arrangements, which change only
// how the samples are loaded, through one layout of each size, and U, V
// pairs also into RGBA (NV12's camera frames, which NEON keeps rows of its
// own for).
TEST(Kernels, EveryKernelGivesThePlainFormulaForEverySample) {
  expect_every_sample({{ondavel::kChromaVu, {std::begin(kLayouts), std::end(kLayouts)}, {0, false}},
                       {ondavel::kChromaPlanar, kOneOfEachSize, {0, false}},
                       {ondavel::kChromaUv, {ondavel::kBgra, ondavel::kRgb, ondavel::kRgba}, {0, false}}});
}

// Turned a quarter and mirrored: the turned paths (tiles and placers, or
// reversed rows) keep every byte.
TEST(Kernels, TurnedFramesGiveThePlainFormulaForEverySample) {
  expect_every_sample({{ondavel::kChromaVu, kOneOfEachSize, {90, false}}, {ondavel::kChromaVu, kOneOfEachSize, {0, true}}});
}

// One frame in every arrangement of the planes, each buffer exactly as big as
// the frame needs and flush against an unreadable page, so a read or write
// past any of them faults, through every kernel in every matrix, layout and
// turn asked, against the definitions applied literally; the padding between
// output rows stays untouched. A grey conversion gets its chroma on an
// unreadable page: it must read none.
struct guarded_case {
  int width, height;
  ptrdiff_t y_pad, uv_pad, dst_pad;
};

template <size_t Turns>
void expect_guarded_frames(const std::vector<guarded_case>& cases, const turn (&turns)[Turns], uint8_t guard,
                           uint32_t seed) {
  const std::vector<const kernel*> kernels = runnable_kernels();
  frames::byte_source next{seed};
  for (chroma_mode mode : frames::kModes) {
    for (const guarded_case& c : cases) {
      frames::guarded_frame f(c.width, c.height, mode, c.y_pad, c.uv_pad);
      f.fill(next);
      for (const turn& t : turns) {
        for (matrix_id m : kMatrixIds) {
          for (order_id l : kLayouts) {
            const ondavel::yuv_planes s =
                ondavel::reads_chroma(ondavel::order_of(l)) ? f.planes() : f.planes_with_unreadable_chroma();
            const ptrdiff_t row_stride =
                ptrdiff_t(frames::output_width(s, t.rotation)) * ondavel::order_of(l).bytes + c.dst_pad;
            const size_t bytes = frames::output_bytes(s, l, t.rotation, row_stride);
            std::vector<uint8_t> want(bytes, guard);
            frames::render(s, m, l, t.rotation, t.mirror, want.data(), row_stride);
            frames::guarded_buffer dst(bytes);
            for (const kernel* k : kernels) {
              std::memset(dst.data(), guard, bytes);
              ondavel::convert_with(*k, s, {m, l}, {dst.data(), row_stride, t.rotation, t.mirror});
              ASSERT_EQ(std::memcmp(dst.data(), want.data(), bytes), 0)
                  << k->name << " " << c.width << "x" << c.height << " " << mode_name(mode) << " rotation "
                  << t.rotation << (t.mirror ? " mirrored" : "") << " " << ondavel::matrix_of(m).name << " layout " << l
                  << " row padding " << c.dst_pad;
            }
          }
        }
      }
    }
  }
}

int widest_block() {
  int widest = 1;
  for (const kernel* k : runnable_kernels()) widest = k->block > widest ? k->block : widest;
  return widest;
}

// Upright, every width from 1 to past two of the widest blocks (kernels may
// step several blocks at a time and finish with one) and heights 1, 2, 3
// and 6, padded and unpadded strides.
TEST(Kernels, EverySizeAndArrangementStaysInsideItsBuffers) {
  std::vector<guarded_case> cases;
  for (int height : {1, 2, 3, 6}) {
    for (int width = 1; width <= 2 * widest_block() + 3; ++width) {
      const int pad = width % 3;
      cases.push_back({width, height, pad, 2 * pad, pad});
    }
  }
  expect_guarded_frames(cases, kUpright, 0xA5, 2024);
}

// Every rotation, with and without mirror, on frames from 1 x 1 to past two
// of the widest blocks and past two of the tiles that turned frames are
// converted in.
TEST(Kernels, TurnedAndMirroredFramesFollowTheDefinitions) {
  const int widest = widest_block();
  std::vector<guarded_case> cases;
  for (const auto& size : std::vector<std::pair<int, int>>{{1, 1},
                                                           {2, 1},
                                                           {1, 3},
                                                           {3, 2},
                                                           {5, 4},
                                                           {7, 7},
                                                           {2 * widest + 3, 5},
                                                           {6, 2 * widest + 1},
                                                           {2 * ondavel::kTileCols + 3, 3},
                                                           {ondavel::kTileCols + 1, 2 * ondavel::kTileRows + 3}})
    cases.push_back({size.first, size.second, 1, 3, 2});
  expect_guarded_frames(cases, kEveryTurn, 0x5A, 99);
}

// Every vector kernel has a row function for every matrix, layout and
// arrangement it can load, so no upright frame falls back to the scalar walk.
TEST(Kernels, VectorKernelsServeEveryUprightConversion) {
  for (const kernel* k : runnable_kernels()) {
    if (std::string(k->name) == "scalar") continue;
    for (matrix_id m : kMatrixIds)
      for (order_id l : kLayouts)
        for (int mode = 0; mode < ondavel::kKernelChromaModes; ++mode)
          EXPECT_NE(ondavel::rows_for(*k, m, l, mode, false).function, nullptr)
              << k->name << " " << ondavel::matrix_of(m).name << " layout " << l << " " << mode_name(chroma_mode(mode));
  }
}

// What /proc/cpuinfo says the best kernel should be, read independently of
// the library's own detection.
std::string kernel_from_cpuinfo() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    line += ' ';
    const auto has = [&](const char* flag) { return line.find(std::string(" ") + flag + " ") != std::string::npos; };
    if (has("avx512f") && has("avx512bw") && has("avx512vl") && has("avx512vbmi")) return "avx512";
    if (has("avx2")) return "avx2";
    if (has("ssse3")) return "ssse3";
    return "scalar";
  }
  return "unknown";
}

// ctest runs the suite on each CPU model and says which kernel that model
// must select, so that a silent fall-back to a slower path cannot pass.
TEST(Kernels, CpuSelectsTheExpectedKernel) {
  const char* expected = std::getenv("ONDAVEL_EXPECT_KERNEL");
  if (expected == nullptr) GTEST_SKIP() << "ONDAVEL_EXPECT_KERNEL not set";
  const std::string want = std::string(expected) == "cpuinfo" ? kernel_from_cpuinfo() : expected;
  EXPECT_EQ(std::string(ondavel::chosen_kernel().name), want);
}

// The vector kernels place their own tiles in every pixel size, and each
// turn and mirror that is not a plain vertical flip reaches that placer,
// not the walk's pixel at a time.
struct placer_spy {
  static inline ondavel::tile_placer real[ondavel::kPlacerSlots];
  static inline int calls[ondavel::kPlacerSlots];
  template <int Slot>
  static void place(const uint8_t* tile, ptrdiff_t tile_stride, int32_t rows, int32_t cols, uint8_t* origin,
                    ptrdiff_t row_step, ptrdiff_t col_step) {
    ++calls[Slot];
    real[Slot](tile, tile_stride, rows, cols, origin, row_step, col_step);
  }
};

TEST(Kernels, VectorKernelsPlaceEveryTurnedFrameThemselves) {
  frames::byte_source next{7};
  frames::guarded_frame f(34, 20, ondavel::kChromaVu, 0, 0);
  f.fill(next);
  const ondavel::yuv_planes s = f.planes();
  for (const kernel* k : runnable_kernels()) {
    if (std::string(k->name) == "scalar") continue;
    kernel spied = *k;
    for (int slot = 0; slot < ondavel::kPlacerSlots; ++slot) {
      ASSERT_NE(k->placers[slot], nullptr) << k->name << " slot " << slot;
      placer_spy::real[slot] = k->placers[slot];
    }
    spied.placers[0] = &placer_spy::place<0>, spied.placers[1] = &placer_spy::place<1>;
    spied.placers[2] = &placer_spy::place<2>;
    for (order_id l : {ondavel::kBgra, ondavel::kRgb, ondavel::kGray}) {
      const int slot = ondavel::placer_slot(ondavel::order_of(l).bytes);
      for (int rotation : {0, 90, 180, 270}) {
        for (bool mirror : {false, true}) {
          if ((rotation == 0 && !mirror) || (rotation == 180 && mirror)) continue;
          const ptrdiff_t row_stride = ptrdiff_t(frames::output_width(s, rotation)) * ondavel::order_of(l).bytes;
          std::vector<uint8_t> dst(frames::output_bytes(s, l, rotation, row_stride));
          std::fill(std::begin(placer_spy::calls), std::end(placer_spy::calls), 0);
          ondavel::convert_with(spied, s, {ondavel::kBt601Video, l}, {dst.data(), row_stride, rotation, mirror});
          const int all_calls = placer_spy::calls[0] + placer_spy::calls[1] + placer_spy::calls[2];
          // Kernels that store reversed rows themselves take 180 degrees and
          // the mirror alone without a tile.
          const bool reversed = (rotation == 180 && !mirror) || (rotation == 0 && mirror);
          if (reversed && ondavel::rows_for(*k, ondavel::kBt601Video, l, ondavel::kChromaVu, true).function != nullptr) {
            EXPECT_EQ(all_calls, 0) << k->name << " layout " << l;
            continue;
          }
          EXPECT_TRUE(placer_spy::calls[slot] > 0 && placer_spy::calls[slot] == all_calls)
              << k->name << " layout " << l << " rotation " << rotation << (mirror ? " mirrored" : "");
        }
      }
    }
  }
}

}  // namespace
