// The output orders as data: bytes per pixel and where each channel sits.
// Constants only, so the vector kernels may include it (see
// core/kernel.h).
#pragma once

#include <stdint.h>

namespace ondavel {

// The output byte orders, named by their bytes in memory and numbered as
// YuvConverter's constants.
enum order_id : int32_t {
  kBgra = 0,  // little-endian ARGB colour ints
  kRgba = 1,  // Android's ARGB_8888 Bitmap memory
  kRgb = 2,   // 3 bytes a pixel, R first
  kBgr = 3,   // 3 bytes a pixel, B first: LumivexDrawer's 24-bit output
  kGray = 4,  // 1 byte a pixel: the colour of (Y, 128, 128), whose channels are equal
};

struct byte_order {
  int32_t bytes;  // per pixel: 1, 3 or 4
  int32_t red, green, blue;  // offsets within the pixel (all 0 in a grey pixel)
  int32_t alpha;  // offset of the 255 byte, or -1
  const char* name;  // YuvConverter's constant
};

inline constexpr byte_order kBgraOrder = {4, 2, 1, 0, 3, "BGRA"};
inline constexpr byte_order kRgbaOrder = {4, 0, 1, 2, 3, "RGBA"};
inline constexpr byte_order kRgbOrder = {3, 0, 1, 2, -1, "RGB"};
inline constexpr byte_order kBgrOrder = {3, 2, 1, 0, -1, "BGR"};
inline constexpr byte_order kGrayOrder = {1, 0, 0, 0, -1, "GRAY"};

// Every order, in order_id order.
inline constexpr const byte_order* kOrders[] = {&kBgraOrder, &kRgbaOrder, &kRgbOrder, &kBgrOrder, &kGrayOrder};
constexpr int32_t kOrderCount = int32_t(sizeof kOrders / sizeof kOrders[0]);
static_assert(kOrderCount == kGray + 1, "one record per layout_id");

constexpr const byte_order& order_of(order_id l) { return *kOrders[l]; }

// A one-byte pixel holds the colour of (Y, 128, 128): it depends on luma
// alone, so a conversion into it reads no chroma.
constexpr bool reads_chroma(const byte_order& o) { return o.bytes != 1; }
static_assert(!reads_chroma(kGrayOrder) && reads_chroma(kBgrOrder), "");

}  // namespace ondavel
