#include "yardstick.h"

#include "colour/yuv_to_rgb.h"
#include "yardstick_writers.h"

void yardstick_convert(const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height, int32_t type) {
  // A pointer the compiler cannot see through, as if picked at run time
  // from a table of writers.
  rgb_cb writer = type == 2 ? yardstick_argb_cb : yardstick_rgb24_cb;
  __asm__("" : "+r"(writer));
  rgb_cb_ctx ctx = {dst, width, height, 0, 0, 0};
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t col = 0; col < width; ++col) {
      const int32_t y = frame[row * width + col];
      const int32_t v = frame[width * height + (row >> 1) * width + (col & ~1)];
      const int32_t u = frame[width * height + (row >> 1) * width + (col & ~1) + 1];
      const ondavel::rgb_triple rgb = ondavel::yuv_to_rgb(y, u, v);
      ctx.row = row;
      ctx.col = col;
      writer(rgb.r, rgb.g, rgb.b, &ctx);
    }
  }
}
