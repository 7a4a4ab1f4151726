// Our colours against an outside reference: ffmpeg's swscale converting the
// same I420 frame. So that ffmpeg's chroma upsampling (which interpolates)
// plays no part, ffmpeg gets the frame as 4:4:4 with each chroma sample
// repeated over its 2x2 block, which is how the library reads 4:2:0.
//
// Usage: colour_check expand FRAME.i420 WIDTH HEIGHT OUT.yuv444p
//        colour_check compare FRAME.i420 WIDTH HEIGHT bt601f|bt709v FFMPEG.rgb LABEL
// compare prints per channel the largest and mean absolute difference and
// the share of bytes within 1; where some byte is more than 1 apart, the
// worst pixel (its samples, both results, the matrix's unrounded value) and,
// for video range, the same figures over the pixels with luma 16 or more.
// It exits 1 if one of those is more than 1 apart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/frame_walk.h"
#include "frame_file.h"
#include "jobs.h"

namespace {

std::vector<uint8_t> read_exactly(const char* path, size_t bytes) {
  std::vector<uint8_t> data(bytes);
  FILE* in = std::fopen(path, "rb");
  const size_t got = in ? std::fread(data.data(), 1, bytes, in) : 0;
  if (in) std::fclose(in);
  if (got != bytes) {
    std::fprintf(stderr, "cannot read %zu bytes from %s\n", bytes, path);
    std::exit(2);
  }
  return data;
}

// The real-valued matrix (BT.601 or BT.709 luma weights), for explaining a
// difference: R, G, B before rounding.
void exact_rgb(bool bt709, bool full, int y, int u, int v, double rgb[3]) {
  const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
  const double l = full ? y : (y - 16) * 255.0 / 219;
  const double cb = (u - 128) * (full ? 1.0 : 255.0 / 224), cr = (v - 128) * (full ? 1.0 : 255.0 / 224);
  rgb[0] = l + 2 * (1 - kr) * cr;
  rgb[2] = l + 2 * (1 - kb) * cb;
  rgb[1] = (l - kr * rgb[0] - kb * rgb[2]) / kg;
}

}  // namespace

int main(int argc, char** argv) {
  const bool expand = argc == 6 && std::strcmp(argv[1], "expand") == 0;
  const bool compare = argc == 8 && std::strcmp(argv[1], "compare") == 0;
  if (!expand && !compare) {
    std::fprintf(stderr,
                 "usage: %s expand FRAME.i420 WIDTH HEIGHT OUT.yuv444p\n"
                 "       %s compare FRAME.i420 WIDTH HEIGHT bt601f|bt709v FFMPEG.rgb LABEL\n",
                 argv[0], argv[0]);
    return 2;
  }
  const int32_t width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  const std::vector<uint8_t> frame = read_frame_or_exit(argv[2], width, height);
  const ondavel::yuv_planes p = bench::planes_of(bench::source::i420, frame.data(), width, height);
  const size_t pixels = size_t(width) * height;
  auto chroma_index = [&](int32_t row, int32_t col) { return (row >> 1) * p.uv_row_stride + (col >> 1); };

  if (expand) {
    std::vector<uint8_t> out(3 * pixels);
    for (int32_t row = 0; row < height; ++row) {
      for (int32_t col = 0; col < width; ++col) {
        const size_t i = size_t(row) * width + col;
        out[i] = p.y[i];
        out[pixels + i] = p.u[chroma_index(row, col)];
        out[2 * pixels + i] = p.v[chroma_index(row, col)];
      }
    }
    FILE* f = std::fopen(argv[5], "wb");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "cannot write %s\n", argv[5]);
      return 2;
    }
    return 0;
  }

  const bool bt709 = std::strcmp(argv[5], "bt709v") == 0;
  if (!bt709 && std::strcmp(argv[5], "bt601f") != 0) {
    std::fprintf(stderr, "matrix %s: bt601f or bt709v\n", argv[5]);
    return 2;
  }
  const std::vector<uint8_t> theirs = read_exactly(argv[6], 3 * pixels);
  std::vector<uint8_t> ours(3 * pixels);
  ondavel::convert(p, {bt709 ? ondavel::kBt709Video : ondavel::kBt601Full, ondavel::kRgb},
                   {ours.data(), ptrdiff_t{width} * 3, 0, false});

  // BT.709 video, like BT.601 video, counts luma below 16 as 16, where
  // ffmpeg extrapolates; those pixels are judged apart.
  const int black = bt709 ? 16 : 0;
  struct stats {
    int max_diff[3] = {0, 0, 0};
    double sum[3] = {0, 0, 0};
    size_t bytes = 0, within_one = 0, worst = 0;
    int worst_diff = 0;
    void add(size_t i, int d) {
      max_diff[i % 3] = std::max(max_diff[i % 3], d);
      sum[i % 3] += d;
      ++bytes;
      within_one += d <= 1;
      if (d > worst_diff) worst_diff = d, worst = i;
    }
  } all, in_range;
  for (size_t i = 0; i < 3 * pixels; ++i) {
    const int d = std::abs(int(ours[i]) - int(theirs[i]));
    all.add(i, d);
    if (p.y[i / 3] >= black) in_range.add(i, d);
  }
  auto print = [&](const stats& st, const std::string& label) {
    std::printf("%-42s", label.c_str());
    for (int c = 0; c < 3; ++c)
      std::printf("   %c max %2d mean %.4f", "RGB"[c], st.max_diff[c], st.sum[c] / double(st.bytes / 3));
    std::printf("   within 1: %8.4f %%\n", 100.0 * double(st.within_one) / double(st.bytes));
  };
  print(all, std::string(argv[7]) + ", every pixel");
  if (all.worst_diff > 1) {
    const size_t px = all.worst / 3;
    const int32_t row = int32_t(px / width), col = int32_t(px % width);
    const int y = p.y[px], u = p.u[chroma_index(row, col)], v = p.v[chroma_index(row, col)];
    double exact[3];
    exact_rgb(bt709, !bt709, y, u, v, exact);
    std::printf("  worst: pixel (%d, %d) Y %d U %d V %d: ours %d %d %d, ffmpeg %d %d %d, unrounded %.2f %.2f %.2f\n",
                row, col, y, u, v, ours[3 * px], ours[3 * px + 1], ours[3 * px + 2], theirs[3 * px],
                theirs[3 * px + 1], theirs[3 * px + 2], exact[0], exact[1], exact[2]);
    std::printf("  %zu bytes more than 1 apart, %zu of them at luma %d or more\n", all.bytes - all.within_one,
                in_range.bytes - in_range.within_one, black);
    if (black > 0)
      print(in_range, "  the pixels with luma " + std::to_string(black) + " or more (" +
                          std::to_string(100.0 * double(in_range.bytes) / double(all.bytes)).substr(0, 6) + " %)");
  }
  return in_range.worst_diff > 1 ? 1 : 0;
}
