/*
 * Stores one pixel per call, blue first, at the row and col the caller left in ctx.
 */
#include "yardstick_writers.h"

#include <stddef.h>

namespace {

void yardstick_common_rgb_cb(int r, int g, int b, const rgb_cb_ctx* ctx, int alpha) {
  // Rows are packed without padding: at width 6, row 2, col 3 is index 15, byte 60 or 45.
  const ptrdiff_t index = static_cast<ptrdiff_t>(ctx->row) * ctx->width + ctx->col;
  if (alpha) {
    uint8_t* pixel = ctx->dst + 4 * index;
    // The casts keep the low 8 bits, so channels must arrive within 0..255.
    pixel[0] = static_cast<uint8_t>(b);
    pixel[1] = static_cast<uint8_t>(g);
    pixel[2] = static_cast<uint8_t>(r);
    pixel[3] = 0xFF;
  } else {
    uint8_t* pixel = ctx->dst + 3 * index;
    pixel[0] = static_cast<uint8_t>(b);
    pixel[1] = static_cast<uint8_t>(g);
    pixel[2] = static_cast<uint8_t>(r);
  }
}

}  // namespace

void yardstick_rgb24_cb(int r, int g, int b, const rgb_cb_ctx* ctx) { yardstick_common_rgb_cb(r, g, b, ctx, 0); }
void yardstick_argb_cb(int r, int g, int b, const rgb_cb_ctx* ctx) { yardstick_common_rgb_cb(r, g, b, ctx, 1); }
