// LumivexDrawer.decodeYUV420SP's checks, as both glues make them: both
// arrays present and long enough for the frame (nv21_rules.h), in this
// order, before anything is read or written.
#pragma once

#include <stdint.h>

#include "call_checks.h"
#include "nv21_rules.h"

namespace ondavel {

// rgb counts ints, yuv420sp bytes; a null array's length is not read.
[[gnu::noinline]] inline bool nv21_call_fits(fault* f, bool has_rgb, uint64_t rgb_length, bool has_frame, uint64_t frame_length,
                           int32_t width, int32_t height, int32_t type) {
  if (!has_rgb) return fail_null(f, "rgb");
  if (!has_frame) return fail_null(f, "yuv420sp");
  const uint64_t frame_needed = frame_bytes_needed(width, height);
  if (frame_length < frame_needed)
    return fail_too_short(f, "yuv420sp", frame_length, " bytes", width, height, "", frame_needed);
  const uint64_t rgb_needed = output_ints_needed(width, height, type);
  if (rgb_length < rgb_needed)
    return fail_too_short(f, "rgb", rgb_length, " ints", width, height,
                          is_argb(type) ? " of ARGB ints" : " of 24-bit pixels", rgb_needed);
  return true;
}

}  // namespace ondavel
