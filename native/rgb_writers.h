// Pixel writers: store one converted pixel into the destination bytes.
//
// The frame walk picks one writer per frame and calls it once per pixel with
// the pixel's R, G, B (each 0..255) and a context record that says where the
// pixel goes. A byte order is the whole definition of an output: its
// bytes per pixel and where each channel sits. The writers are inline so a
// walk instantiated on one of them compiles to straight-line stores.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/byte_order.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "32-bit output relies on little-endian ints reading as ARGB");


// One per call, on the walk's stack. Writers only read it. A pixel at
// (row, col) of the source goes to dst + row * row_step + col * col_step:
// every rotation and mirror is such a map.
struct rgb_cb_ctx {
  uint8_t* dst;
  int32_t width;
  int32_t height;
  int32_t turned;  // 0: upright, col_step is the bytes per pixel; 1: turned
  int32_t row;
  int32_t col;
  ptrdiff_t row_step;  // bytes between source rows in dst
  ptrdiff_t col_step;  // bytes between source columns in dst (turned only)
};

typedef void (*rgb_cb)(int r, int g, int b, const rgb_cb_ctx* ctx);

namespace ondavel {
constexpr int32_t kUpright = 0;
constexpr int32_t kTurned = 1;
// A walk's matrix, order, placement or chroma arrangement that it reads
// from the call instead of having it fixed when it is compiled.
constexpr int32_t kAtRunTime = -1;
}  // namespace ondavel

// Stores the pixel's bytes in Order at its place; touches exactly those
// three or four bytes. Upright pixels sit Order.bytes apart, which the
// compiler folds into the store's addressing.
template <const ondavel::byte_order& Order, int32_t Placement = ondavel::kUpright>
inline void common_rgb_cb(int r, int g, int b, const rgb_cb_ctx* ctx) {
  const ptrdiff_t col_step = Placement == ondavel::kUpright ? Order.bytes : ctx->col_step;
  uint8_t* pixel = ctx->dst + ctx->row * ctx->row_step + ctx->col * col_step;
  constexpr bool kWordStore =
#if defined(__arm__) && __ARM_ARCH < 6
      // ARMv5 has no unaligned word store. Only LumivexDrawer's int[] reaches
      // the upright 4-byte writers there, and its elements are int-aligned on
      // every VM; other destinations take the turned writers' byte stores.
      Placement == ondavel::kUpright;
#else
      true;
#endif
  if (Order.alpha >= 0 && kWordStore) {
    // One little-endian word store lays down all four bytes.
    const uint32_t word = uint32_t(0xFF) << (8 * Order.alpha) | uint32_t(r & 0xFF) << (8 * Order.red) |
                          uint32_t(g & 0xFF) << (8 * Order.green) | uint32_t(b & 0xFF) << (8 * Order.blue);
#if defined(__arm__) && __ARM_ARCH < 6
    pixel = static_cast<uint8_t*>(__builtin_assume_aligned(pixel, 4));
#endif
    __builtin_memcpy(pixel, &word, sizeof word);
  } else {
    pixel[Order.red] = static_cast<uint8_t>(r);
    pixel[Order.green] = static_cast<uint8_t>(g);
    pixel[Order.blue] = static_cast<uint8_t>(b);
    if (Order.alpha >= 0) pixel[Order.alpha] = 0xFF;
  }
}

// LumivexDrawer's two orders, and the two that YuvConverter adds.
inline void argb_cb(int r, int g, int b, const rgb_cb_ctx* ctx) { common_rgb_cb<ondavel::kBgraOrder>(r, g, b, ctx); }
inline void rgb24_cb(int r, int g, int b, const rgb_cb_ctx* ctx) { common_rgb_cb<ondavel::kBgrOrder>(r, g, b, ctx); }
inline void rgba_cb(int r, int g, int b, const rgb_cb_ctx* ctx) { common_rgb_cb<ondavel::kRgbaOrder>(r, g, b, ctx); }
inline void rgb_bytes_cb(int r, int g, int b, const rgb_cb_ctx* ctx) {
  common_rgb_cb<ondavel::kRgbOrder>(r, g, b, ctx);
}

namespace ondavel {

// The writers as the walk calls them. A fixed one is a writer above,
// inlined into the walk's stores.
template <rgb_cb Writer>
struct fixed_writer {
  __attribute__((always_inline)) void operator()(int r, int g, int b, const rgb_cb_ctx* ctx) const {
    Writer(r, g, b, ctx);
  }
};

// Any order, placed by the context's steps: the bytes one at a time. The
// order is a copy, so the byte stores cannot alias it.
struct run_time_writer {
  byte_order order;
  __attribute__((always_inline)) void operator()(int r, int g, int b, const rgb_cb_ctx* ctx) const {
    uint8_t* pixel = ctx->dst + ctx->row * ctx->row_step + ctx->col * ctx->col_step;
    pixel[order.red] = static_cast<uint8_t>(r);
    pixel[order.green] = static_cast<uint8_t>(g);
    pixel[order.blue] = static_cast<uint8_t>(b);
    if (order.alpha >= 0) pixel[order.alpha] = 0xFF;
  }
};

}  // namespace ondavel
