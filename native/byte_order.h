// The output layouts as data: bytes per pixel and where each channel sits.
// Constants only, so the vector kernels may include it (see
// kernels/row_kernel.h).
#pragma once

#include <stdint.h>

namespace ondavel {

// Output layouts, named by their byte order in memory and numbered as
// YuvConverter's constants.
enum layout_id : int32_t {
  kBgra = 0,  // little-endian ARGB colour ints
  kRgba = 1,  // Android's ARGB_8888 Bitmap memory
  kRgb = 2,   // 3 bytes a pixel, R first
  kBgr = 3,   // 3 bytes a pixel, B first: LumivexDrawer's 24-bit output
};
constexpr int32_t kLayoutCount = 4;

struct byte_order {
  int32_t bytes;  // per pixel, 3 or 4
  int32_t red, green, blue;  // offsets within the pixel
  int32_t alpha;  // offset of the 255 byte, or -1
};

inline constexpr byte_order kBgraOrder = {4, 2, 1, 0, 3};
inline constexpr byte_order kRgbaOrder = {4, 0, 1, 2, 3};
inline constexpr byte_order kRgbOrder = {3, 0, 1, 2, -1};
inline constexpr byte_order kBgrOrder = {3, 2, 1, 0, -1};

constexpr const byte_order& order_of(layout_id l) {
  return l == kRgba ? kRgbaOrder : l == kRgb ? kRgbOrder : l == kBgr ? kBgrOrder : kBgraOrder;
}

}  // namespace ondavel
