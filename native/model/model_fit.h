// How ModelInput fits a crop of the upright frame into its tensor: the
// source rectangle inside the crop and the destination rectangle inside the
// tensor, in integers. ModelInput.placement applies the same rules in Java.
#pragma once

#include <stdint.h>

#include "core/long_division.h"

namespace ondavel {

// Numbered as ModelInput's constants.
enum fit_id : int32_t {
  kStretch = 0,     // the crop onto the whole tensor
  kCenterCrop = 1,  // the largest centred part of the crop with the tensor's aspect
  kLetterbox = 2,   // the whole crop onto the largest centred rectangle of its aspect; pad around
};
constexpr int32_t kFitCount = kLetterbox + 1;

struct rect {
  int32_t x, y, width, height;
};

struct fitted {
  rect source;       // in upright-frame pixels, inside the crop
  rect destination;  // in tensor pixels
};

// a / b rounded half up, for a >= 0 and b > 0.
constexpr int64_t ratio_half_up(int64_t a, int64_t b) {
  return int64_t(long_divide(uint64_t(2 * a + b), uint64_t(2 * b)).quotient);
}

constexpr int32_t at_least_one(int64_t n) { return n < 1 ? 1 : int32_t(n); }

// The tensor is width x height (1..16384 each); the crop is at least 1 x 1.
// Products in 64 bits: a crop side may be near 2^31.
constexpr fitted fit_crop(fit_id fit, rect crop, int32_t width, int32_t height) {
  const int64_t cw = crop.width, ch = crop.height, w = width, h = height;
  const rect whole = {0, 0, width, height};
  if (fit == kCenterCrop) {
    if (cw * h > ch * w) {
      const int32_t part = at_least_one(ratio_half_up(ch * w, h));
      return {{crop.x + (crop.width - part) / 2, crop.y, part, crop.height}, whole};
    }
    if (cw * h < ch * w) {
      const int32_t part = at_least_one(ratio_half_up(cw * h, w));
      return {{crop.x, crop.y + (crop.height - part) / 2, crop.width, part}, whole};
    }
  }
  if (fit == kLetterbox) {
    if (cw * h > ch * w) {
      const int32_t part = at_least_one(ratio_half_up(ch * w, cw));
      return {crop, {0, (height - part) / 2, width, part}};
    }
    if (cw * h < ch * w) {
      const int32_t part = at_least_one(ratio_half_up(cw * h, ch));
      return {crop, {(width - part) / 2, 0, part, height}};
    }
  }
  return {crop, whole};
}

namespace checks {
constexpr bool same(rect a, int32_t x, int32_t y, int32_t w, int32_t h) {
  return a.x == x && a.y == y && a.width == w && a.height == h;
}
constexpr bool fits(fit_id fit, rect crop, int32_t w, int32_t h, rect src, rect dst) {
  const fitted f = fit_crop(fit, crop, w, h);
  return same(f.source, src.x, src.y, src.width, src.height) &&
         same(f.destination, dst.x, dst.y, dst.width, dst.height);
}
// A 1920x1080 frame turned upright is 1080x1920.
static_assert(fits(kStretch, {10, 20, 300, 400}, 224, 224, {10, 20, 300, 400}, {0, 0, 224, 224}), "stretch");
static_assert(fits(kCenterCrop, {0, 0, 1080, 1920}, 224, 224, {0, 420, 1080, 1080}, {0, 0, 224, 224}),
              "a tall frame loses its top and bottom");
static_assert(fits(kCenterCrop, {0, 0, 1920, 1080}, 224, 224, {420, 0, 1080, 1080}, {0, 0, 224, 224}),
              "a wide frame loses its sides");
// 1081 * 224 / 224 is whole; 1081 - 1080 = 1 leaves the odd pixel on the right.
static_assert(fits(kCenterCrop, {0, 0, 1081, 1080}, 224, 224, {0, 0, 1080, 1080}, {0, 0, 224, 224}),
              "the odd pixel's offset rounds down");
// 5 * 2 / 3 = 3.33 -> 3; 7 * 3 / 2 = 10.5 rounds half up to 11.
static_assert(fits(kCenterCrop, {0, 0, 7, 5}, 2, 3, {2, 0, 3, 5}, {0, 0, 2, 3}), "width rounded to nearest");
static_assert(fits(kCenterCrop, {0, 0, 7, 13}, 2, 3, {0, 1, 7, 11}, {0, 0, 2, 3}), "half rounds up");
static_assert(fits(kCenterCrop, {0, 0, 16384, 1}, 1, 16384, {8191, 0, 1, 1}, {0, 0, 1, 16384}),
              "never less than one pixel");
static_assert(fits(kLetterbox, {0, 0, 1080, 1920}, 640, 640, {0, 0, 1080, 1920}, {140, 0, 360, 640}),
              "a tall frame: bars left and right");
static_assert(fits(kLetterbox, {0, 0, 1920, 1080}, 640, 640, {0, 0, 1920, 1080}, {0, 140, 640, 360}),
              "a wide frame: bars above and below");
// 3 * 4 / 8 = 1.5 rounds up to 2, at row (3 - 2) / 2 = 0.
static_assert(fits(kLetterbox, {1, 1, 8, 3}, 4, 3, {1, 1, 8, 3}, {0, 0, 4, 2}),
              "letterbox height rounds half up, offset down");
static_assert(fits(kLetterbox, {0, 0, 1, 20000}, 5, 3, {0, 0, 1, 20000}, {2, 0, 1, 3}),
              "never less than one pixel");
static_assert(fits(kLetterbox, {0, 0, 640, 640}, 320, 320, {0, 0, 640, 640}, {0, 0, 320, 320}), "same aspect");
static_assert(fits(kCenterCrop, {0, 0, 2147483647, 2147483647}, 16384, 1,
                   {0, 1073676287, 2147483647, 131072}, {0, 0, 16384, 1}),
              "no overflow at the largest sizes");
}  // namespace checks

}  // namespace ondavel
