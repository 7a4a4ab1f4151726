// Pixel writers: store one converted pixel into the destination bytes.
//
// The frame walk picks one writer per frame and calls it once per pixel with
// the pixel's R, G, B (each 0..255) and a context record that says where the
// pixel goes. The writers are inline so a walk instantiated on one of them
// compiles to straight-line stores.
#pragma once

#include <stddef.h>
#include <stdint.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "32-bit output relies on little-endian ints reading as ARGB");

// One per call, on the walk's stack. Writers only read it.
struct rgb_cb_ctx {
  uint8_t* dst;    // the pinned int[] seen as bytes
  int32_t width;
  int32_t height;
  int32_t layout;  // always 0: row-major
  int32_t row;
  int32_t col;
};

typedef void (*rgb_cb)(int r, int g, int b, const rgb_cb_ctx* ctx);

// Stores B, G, R (and 255 when alpha is set) for the pixel at ctx->row,
// ctx->col; touches exactly those three or four bytes.
inline void common_rgb_cb(int r, int g, int b, const rgb_cb_ctx* ctx, int alpha) {
  const ptrdiff_t index = static_cast<ptrdiff_t>(ctx->row) * ctx->width + ctx->col;
  if (alpha) {
    // One little-endian word store lays down B, G, R, 255 in that order.
    const uint32_t word = 0xFF000000u | (static_cast<uint32_t>(r & 0xFF) << 16) |
                          (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
#if defined(__arm__) && __ARM_ARCH < 6
    // ARMv5 has no unaligned word store; an int[]'s elements are int-aligned
    // on every VM, so the word store is safe there.
    uint8_t* base = static_cast<uint8_t*>(__builtin_assume_aligned(ctx->dst, 4));
#else
    uint8_t* base = ctx->dst;
#endif
    __builtin_memcpy(base + 4 * index, &word, sizeof word);
  } else {
    uint8_t* pixel = ctx->dst + 3 * index;
    pixel[0] = static_cast<uint8_t>(b);
    pixel[1] = static_cast<uint8_t>(g);
    pixel[2] = static_cast<uint8_t>(r);
  }
}

inline void rgb24_cb(int r, int g, int b, const rgb_cb_ctx* ctx) { common_rgb_cb(r, g, b, ctx, 0); }
inline void argb_cb(int r, int g, int b, const rgb_cb_ctx* ctx) { common_rgb_cb(r, g, b, ctx, 1); }
