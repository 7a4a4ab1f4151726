// libyuv's functions by name, from the linked library (the host programs).
#pragma once

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/rotate_argb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// libyuv names no converter for BT.709's or BT.2020's full range: its
// matrix converter with those constants, under the names jobs.txt gives.
inline int F420ToARGB(const uint8_t* y, int y_stride, const uint8_t* u, int u_stride, const uint8_t* v, int v_stride,
                      uint8_t* dst, int dst_stride, int width, int height) {
  // Takes the same ten parameters as libyuv_planar in jobs.h, because call_libyuv casts the
  // pointer back to that type and the compiler can't check the match.
  return libyuv::I420ToARGBMatrix(y, y_stride, u, u_stride, v, v_stride, dst, dst_stride, &libyuv::kYuvF709Constants,
                                  width, height);
}
inline int V420ToARGB(const uint8_t* y, int y_stride, const uint8_t* u, int u_stride, const uint8_t* v, int v_stride,
                      uint8_t* dst, int dst_stride, int width, int height) {
  return libyuv::I420ToARGBMatrix(y, y_stride, u, u_stride, v, v_stride, dst, dst_stride, &libyuv::kYuvV2020Constants,
                                  width, height);
}

// Matches the whole name, case included. The void* drops the signature, so the caller must cast
// back to the right one: call_libyuv uses the three-plane shape for i420 and the two-plane shape
// otherwise.
inline void* libyuv_function(const char* name) {
  const std::string n = name;
  if (n == "NV21ToARGB") return reinterpret_cast<void*>(&libyuv::NV21ToARGB);
  if (n == "NV21ToRGB24") return reinterpret_cast<void*>(&libyuv::NV21ToRGB24);
  if (n == "I420ToARGB") return reinterpret_cast<void*>(&libyuv::I420ToARGB);
  // libyuv names the channels from the high byte of a little-endian word, so ABGR lies in memory
  // as R, G, B, A.
  if (n == "NV12ToABGR") return reinterpret_cast<void*>(&libyuv::NV12ToABGR);
  if (n == "I420ToRAW") return reinterpret_cast<void*>(&libyuv::I420ToRAW);
  if (n == "J420ToARGB") return reinterpret_cast<void*>(&libyuv::J420ToARGB);
  if (n == "H420ToARGB") return reinterpret_cast<void*>(&libyuv::H420ToARGB);
  if (n == "U420ToARGB") return reinterpret_cast<void*>(&libyuv::U420ToARGB);
  // These two are the wrappers above, not libyuv's own.
  if (n == "F420ToARGB") return reinterpret_cast<void*>(&F420ToARGB);
  if (n == "V420ToARGB") return reinterpret_cast<void*>(&V420ToARGB);
  if (n == "ARGBToRGB24") return reinterpret_cast<void*>(&libyuv::ARGBToRGB24);
  if (n == "ARGBToRAW") return reinterpret_cast<void*>(&libyuv::ARGBToRAW);
  // Moves whole 4-byte pixels, so the channel order doesn't matter.
  if (n == "ARGBRotate") return reinterpret_cast<void*>(&libyuv::ARGBRotate);
  if (n == "ARGBMirror") return reinterpret_cast<void*>(&libyuv::ARGBMirror);
  // An unmatched name ends the process, so callers never get null; a new name needs its own line
  // above.
  std::fprintf(stderr, "no libyuv function %s\n", name);
  std::exit(2);
}
