#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "rgb_writers.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;

// Destination storage as the VM hands it out: ints, filled with a marker.
struct Destination {
  explicit Destination(size_t ints) : words(ints) { std::memset(words.data(), kUntouched, ints * 4); }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
  size_t size() const { return words.size() * 4; }
  std::vector<uint32_t> words;
};

// Every byte outside [first, first + expected.size()) keeps its marker.
void expect_only(Destination& d, size_t first, const std::vector<uint8_t>& expected) {
  for (size_t i = 0; i < d.size(); ++i) {
    if (i >= first && i < first + expected.size()) {
      EXPECT_EQ(d.bytes()[i], expected[i - first]) << "byte " << i;
    } else {
      EXPECT_EQ(d.bytes()[i], kUntouched) << "byte " << i << " was touched";
    }
  }
}

TEST(Writers, ArgbStoresBgrThenOpaqueAlpha) {
  Destination d(4);
  rgb_cb_ctx ctx = {d.bytes(), 2, 2, 0, 0, 0, 8, 4};
  argb_cb(0x12, 0x34, 0x56, &ctx);
  expect_only(d, 0, {0x56, 0x34, 0x12, 0xFF});
  EXPECT_EQ(d.words[0], 0xFF123456u) << "reads as an ARGB colour int";
}

TEST(Writers, Rgb24PacksBgrAtThreeBytesPerPixel) {
  Destination d(4);
  rgb_cb_ctx ctx = {d.bytes(), 2, 2, 0, 1, 0, 6, 3};
  rgb24_cb(0x12, 0x34, 0x56, &ctx);
  expect_only(d, 6, {0x56, 0x34, 0x12});
}

// Each layout's bytes in memory, at its place in an upright row and where a
// turned frame puts it.
TEST(Writers, EachLayoutStoresItsByteOrder) {
  struct Case {
    rgb_cb writer, turned;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {argb_cb, common_rgb_cb<ondavel::kBgraOrder, ondavel::kTurned>, {3, 2, 1, 0xFF}},
      {rgba_cb, common_rgb_cb<ondavel::kRgbaOrder, ondavel::kTurned>, {1, 2, 3, 0xFF}},
      {rgb_bytes_cb, common_rgb_cb<ondavel::kRgbOrder, ondavel::kTurned>, {1, 2, 3}},
      {rgb24_cb, common_rgb_cb<ondavel::kBgrOrder, ondavel::kTurned>, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    const int bytes = int(c.bytes.size());
    Destination d(8);
    rgb_cb_ctx ctx = {d.bytes(), 3, 2, ondavel::kUpright, 1, 1, 13, 99};  // a padded row of 13 bytes
    c.writer(1, 2, 3, &ctx);
    expect_only(d, 13 + bytes, c.bytes);
    Destination e(12);
    // As a 90-degree turn lays pixels: source rows one pixel apart leftwards,
    // source columns one output row apart.
    rgb_cb_ctx turned = {e.bytes() + 20, 3, 2, ondavel::kTurned, 1, 2, -bytes, 7};
    c.turned(1, 2, 3, &turned);
    expect_only(e, 20 - bytes + 14, c.bytes);
  }
}

// The last pixel of a 5 x 3 frame ends exactly at the frame's last byte;
// the storage beyond it stays as it was.
TEST(Writers, LastPixelEndsAtLastByte) {
  const int width = 5, height = 3;
  Destination argb(width * height + 2);
  rgb_cb_ctx ctx = {argb.bytes(), width, height, 0, height - 1, width - 1, 4 * width, 4};
  argb_cb(0x81, 0x82, 0x83, &ctx);
  expect_only(argb, 4 * width * height - 4, {0x83, 0x82, 0x81, 0xFF});

  Destination rgb24(width * height + 2);
  ctx.dst = rgb24.bytes();
  ctx.row_step = 3 * width;
  rgb24_cb(0x81, 0x82, 0x83, &ctx);
  expect_only(rgb24, 3 * width * height - 3, {0x83, 0x82, 0x81});
}

}  // namespace
