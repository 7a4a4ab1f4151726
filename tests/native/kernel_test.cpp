// Every kernel this build carries and the running CPU executes gives exactly
// the bytes of the plain formula, and the CPU selects the kernel it should.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frame_walk.h"
#include "kernel_choice.h"
#include "nv21_layout.h"
#include "runnable_kernels.h"
#include "yuv_to_rgb.h"

namespace {

using ondavel::kernel;

// The plain formula over an NV21 frame, pixel by pixel: B, G, R (, 255).
std::vector<uint8_t> reference(const uint8_t* frame, int width, int height, int type) {
  const int step = ondavel::is_argb(type) ? 4 : 3;
  std::vector<uint8_t> out(size_t(width) * height * step);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const uint8_t* vu = frame + ondavel::chroma_offset(width, height, row, col);
      const ondavel::rgb_triple p = ondavel::yuv_to_rgb(frame[ondavel::luma_offset(width, row, col)], vu[1], vu[0]);
      uint8_t* px = &out[(size_t(row) * width + col) * step];
      px[0] = uint8_t(p.b);
      px[1] = uint8_t(p.g);
      px[2] = uint8_t(p.r);
      if (step == 4) px[3] = 0xFF;
    }
  }
  return out;
}

// 256 frames of 256 x 256, one per U: each 2 x 2 block holds one V and four
// of the 256 lumas, so together they hold every (Y, U, V) once.
TEST(Kernels, EveryKernelGivesThePlainFormulaForEverySample) {
  constexpr int kSide = 256;
  std::vector<uint8_t> frame(ondavel::frame_bytes_needed(kSide, kSide));
  const std::vector<const kernel*> kernels = runnable_kernels();
  std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
  for (int u = 0; u < 256; ++u) {
    for (int block = 0; block < kSide * kSide / 4; ++block) {
      const int chroma_row = block / (kSide / 2), chroma_col = block % (kSide / 2);
      const int v = block >> 6, lumas = (block & 63) * 4;
      frame[ondavel::chroma_offset(kSide, kSide, 2 * chroma_row, 2 * chroma_col)] = uint8_t(v);
      frame[ondavel::chroma_offset(kSide, kSide, 2 * chroma_row, 2 * chroma_col) + 1] = uint8_t(u);
      for (int i = 0; i < 4; ++i)
        frame[ondavel::luma_offset(kSide, 2 * chroma_row + i / 2, 2 * chroma_col + i % 2)] = uint8_t(lumas + i);
    }
    for (int type : {1, 2}) {
      const std::vector<uint8_t> want = reference(frame.data(), kSide, kSide, type);
      for (const kernel* k : kernels) {
        ondavel::convert_frame_with(*k, frame.data(), out.data(), kSide, kSide, type);
        if (std::memcmp(out.data(), want.data(), want.size()) != 0) {
          size_t i = 0;
          while (out[i] == want[i]) ++i;
          const size_t pixel = i / (type == 2 ? 4 : 3);
          const uint8_t* vu = frame.data() + ondavel::chroma_offset(kSide, kSide, int(pixel / kSide), int(pixel % kSide));
          FAIL() << k->name << " type " << type << ": Y " << int(frame[pixel]) << " U " << int(vu[1]) << " V "
                 << int(vu[0]) << " byte " << i % (type == 2 ? 4 : 3) << " is " << int(out[i]) << ", want "
                 << int(want[i]);
        }
      }
    }
  }
}

// Small frames of every width up to past four of the widest blocks (kernels
// may step several blocks at a time and finish with one), at every
// source and destination offset within 16 bytes, with guard bytes around the
// destination: the tails, odd sizes and unaligned arrays.
TEST(Kernels, EveryWidthAndOffsetWritesExactlyItsPixels) {
  constexpr uint8_t kGuard = 0xA5;
  constexpr int kPad = 64;
  const std::vector<const kernel*> kernels = runnable_kernels();
  int widest = 1;
  for (const kernel* k : kernels) widest = k->block > widest ? k->block : widest;
  uint32_t seed = 2024;
  auto next_byte = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return uint8_t(seed >> 24);
  };
  for (int height : {1, 2, 3, 6}) {
    for (int width = 1; width <= 4 * widest + 3; ++width) {
      const size_t frame_size = ondavel::frame_bytes_needed(width, height);
      std::vector<uint8_t> source(frame_size + 16);
      for (uint8_t& b : source) b = next_byte();
      for (int type : {1, 2}) {
        const size_t out_size = ondavel::output_bytes(width, height, type);
        for (int offset = 0; offset < 16; ++offset) {
          const uint8_t* frame = source.data() + offset;
          // ARMv5 stores ARGB words aligned, as every VM's int[] is.
#if defined(__arm__) && __ARM_ARCH < 6
          const int dst_offset = type == 2 ? (offset * 4) % 16 : (offset * 7) % 16;
#else
          const int dst_offset = (offset * 7) % 16;
#endif
          const std::vector<uint8_t> want = reference(frame, width, height, type);
          for (const kernel* k : kernels) {
            std::vector<uint8_t> dst(out_size + 2 * kPad, kGuard);
            ondavel::convert_frame_with(*k, frame, dst.data() + kPad + dst_offset, width, height, type);
            bool ok = std::memcmp(dst.data() + kPad + dst_offset, want.data(), out_size) == 0;
            for (int i = 0; i < kPad + dst_offset; ++i) ok = ok && dst[i] == kGuard;
            for (size_t i = kPad + dst_offset + out_size; i < dst.size(); ++i) ok = ok && dst[i] == kGuard;
            ASSERT_TRUE(ok) << k->name << " " << width << "x" << height << " type " << type << " source offset "
                            << offset << " destination offset " << dst_offset;
          }
        }
      }
    }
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
    if (line.find(" avx2 ") != std::string::npos) return "avx2";
    if (line.find(" ssse3 ") != std::string::npos) return "ssse3";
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
  EXPECT_EQ(&ondavel::chosen_kernel(), &ondavel::chosen_kernel()) << "the choice is made once";
}

}  // namespace
