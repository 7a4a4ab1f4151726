// LumivexDrawer.decodeYUV420SP's checks, as both glues make them: both
// arrays present and long enough for the frame (checks/nv21_rules.h), in this
// order, before anything is read or written; then, in C, the two apart.
#pragma once

#include <stdint.h>

#include "checks/call_checks.h"
#include "checks/nv21_rules.h"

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

// The C glue's arrays may be one memory: rgb may share no byte the call
// writes with the bytes of yuv420sp it reads. Java's two arrays never do.
inline bool nv21_arrays_apart(fault* f, int32_t* rgb, const uint8_t* yuv420sp, int32_t width, int32_t height,
                              int32_t type) {
  const call_buffer written = {"rgb", reinterpret_cast<uint8_t*>(rgb), 0, output_bytes(width, height, type)};
  const call_buffer read = {"yuv420sp", const_cast<uint8_t*>(yuv420sp), 0, frame_bytes_needed(width, height)};
  const call_buffer* const sources[] = {&read};
  return overlaps_none(f, written, sources, 1);
}

}  // namespace ondavel
