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

struct byte_order {
  int32_t bytes;  // per pixel, 3 or 4
  int32_t red, green, blue;  // offsets within the pixel
  int32_t alpha;  // offset of the 255 byte, or -1
  const char* name;  // YuvConverter's constant
};

inline constexpr byte_order kBgraOrder = {4, 2, 1, 0, 3, "BGRA"};
inline constexpr byte_order kRgbaOrder = {4, 0, 1, 2, 3, "RGBA"};
inline constexpr byte_order kRgbOrder = {3, 0, 1, 2, -1, "RGB"};
inline constexpr byte_order kBgrOrder = {3, 2, 1, 0, -1, "BGR"};

// Every layout, in layout_id order.
inline constexpr const byte_order* kOrders[] = {&kBgraOrder, &kRgbaOrder, &kRgbOrder, &kBgrOrder};
constexpr int32_t kLayoutCount = int32_t(sizeof kOrders / sizeof kOrders[0]);
static_assert(kLayoutCount == kBgr + 1, "one record per layout_id");

constexpr const byte_order& order_of(layout_id l) { return *kOrders[l]; }

}  // namespace ondavel
