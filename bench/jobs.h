// The conversions the job tables time and count, as bench/jobs.txt lists
// them (compiled in as job_rows.inc): a source arrangement, a matrix and a
// byte order, each beside the libyuv function that does the same job.
#pragma once

#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/frame_walk.h"
#include "direct_jni.h"

namespace bench {

enum class source { nv21, nv12, i420, unknown };

struct job {
  const char* key;     // e.g. "i420-bt709v-bgra"
  const char* label;   // for the tables
  source format;
  ondavel::matrix_id matrix;
  ondavel::order_id layout;
  const char* frame;   // host frame file: FRAME_DIR/<frame>-WxH.<format>
  const char* libyuv;  // the libyuv function for the same job
  // For a 3-byte layout, libyuv's turned job goes through ARGB: its
  // conversion to ARGB and its packer from ARGB to this layout.
  const char* libyuv_to_argb = nullptr;
  const char* libyuv_from_argb = nullptr;
};

constexpr bool same_name(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}
constexpr source source_named(const char* name) {
  return same_name(name, "nv21")   ? source::nv21
         : same_name(name, "nv12") ? source::nv12
         : same_name(name, "i420") ? source::i420
                                   : source::unknown;
}
// By YuvConverter's names for them; -1 for none.
constexpr ondavel::matrix_id matrix_named(const char* name) {
  for (int32_t m = 0; m < ondavel::kMatrixCount; ++m)
    if (same_name(ondavel::kMatrices[m]->name, name)) return ondavel::matrix_id(m);
  return ondavel::matrix_id(-1);
}
constexpr ondavel::order_id layout_named(const char* name) {
  for (int32_t l = 0; l < ondavel::kOrderCount; ++l)
    if (same_name(ondavel::kOrders[l]->name, name)) return ondavel::order_id(l);
  return ondavel::order_id(-1);
}

inline constexpr job kJobs[] = {
#include "job_rows.inc"
};

constexpr bool every_job_named_right() {
  for (const job& j : kJobs) {
    if (j.format == source::unknown || j.matrix < 0 || j.layout < 0) return false;
    if ((ondavel::order_of(j.layout).bytes == 3) != (j.libyuv_to_argb != nullptr && j.libyuv_from_argb != nullptr))
      return false;
  }
  return true;
}
static_assert(every_job_named_right(), "bench/jobs.txt: an unknown source, matrix or layout, or a 3-byte job without "
                                       "libyuv's ARGB passes");

inline const job* find_job(const char* key) {
  for (const job& j : kJobs)
    if (std::strcmp(j.key, key) == 0) return &j;
  return nullptr;
}

// How the output is turned: clockwise by rotation, then mirrored left to
// right, as YuvConverter.convert takes them.
struct turn {
  int32_t rotation = 0;
  bool mirror = false;
};

// The turns the turned tables time and count, with their key suffixes.
struct named_turn {
  const char* suffix;  // appended to a job key
  const char* label;
  turn t;
};
inline constexpr named_turn kTurns[] = {
    {"", "0", {0, false}},         {"-r90", "90", {90, false}},   {"-r180", "180", {180, false}},
    {"-r270", "270", {270, false}}, {"-m", "mirror", {0, true}},
};

// A job key with an optional turn suffix (nv21-bt601v-bgra-r90, -m for the
// mirror alone); null if there is no such job or turn.
inline const job* find_turned_job(const char* key, turn* t) {
  for (const job& j : kJobs) {
    const size_t n = std::strlen(j.key);
    if (std::strncmp(j.key, key, n) != 0) continue;
    for (const named_turn& nt : kTurns) {
      if (std::strcmp(key + n, nt.suffix) == 0) {
        *t = nt.t;
        return &j;
      }
    }
  }
  return nullptr;
}

inline int32_t out_width(const turn& t, int32_t width, int32_t height) {
  return t.rotation == 90 || t.rotation == 270 ? height : width;
}

inline const char* extension(source s) { return s == source::nv21 ? "nv21" : s == source::nv12 ? "nv12" : "i420"; }

// Even sizes only: every arrangement is then w * h luma bytes and w * h / 2
// chroma bytes.
inline ondavel::yuv_planes planes_of(source s, const uint8_t* frame, int32_t width, int32_t height) {
  const uint8_t* chroma = frame + int64_t{width} * height;
  switch (s) {
    case source::nv21:
      return {frame, chroma + 1, chroma, width, width, 2, width, height};
    case source::nv12:
      return {frame, chroma, chroma + 1, width, width, 2, width, height};
    case source::i420:
    case source::unknown:
      break;
  }
  return {frame, chroma, chroma + int64_t{width / 2} * (height / 2), width, width / 2, 1, width, height};
}

// The same frame rearranged from NV21.
inline std::vector<uint8_t> from_nv21(source s, const std::vector<uint8_t>& nv21, int32_t width, int32_t height) {
  std::vector<uint8_t> out(nv21);
  const size_t luma = size_t(width) * height, quarter = luma / 4;
  for (size_t i = 0; i < quarter; ++i) {
    const uint8_t v = nv21[luma + 2 * i], u = nv21[luma + 2 * i + 1];
    if (s == source::nv12) out[luma + 2 * i] = u, out[luma + 2 * i + 1] = v;
    if (s == source::i420) out[luma + i] = u, out[luma + quarter + i] = v;
  }
  return out;
}

// What the frame-file benches take: FRAME_DIR WIDTH HEIGHT [ROUNDS].
struct frame_run {
  std::string dir;
  int32_t width, height;
  int rounds;
  std::string size;  // "WxH", as the frame files are named

  // FRAME_DIR/<frame>-WxH.<format>: the job's frame at the run's size.
  std::string frame_path(const job& j) const { return dir + "/" + j.frame + "-" + size + "." + extension(j.format); }
};

// The run's arguments, or the usage and exit 2.
inline frame_run frame_run_of(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FRAME_DIR WIDTH HEIGHT [ROUNDS]\n", argv[0]);
    std::exit(2);
  }
  const int32_t width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  return {argv[1], width, height, argc > 4 ? std::atoi(argv[4]) : 11,
          std::to_string(width) + "x" + std::to_string(height)};
}

inline int32_t bytes_per_pixel(const job& j) { return ondavel::order_of(j.layout).bytes; }

// libyuv's two shapes of converter: two planes (Y, interleaved chroma) or three.
using libyuv_biplanar = int (*)(const uint8_t*, int, const uint8_t*, int, uint8_t*, int, int, int);
using libyuv_planar = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*, int, int, int);

inline void call_libyuv(const job& j, void* fn, const ondavel::yuv_planes& p, uint8_t* dst, int stride) {
  if (j.format == source::i420) {
    reinterpret_cast<libyuv_planar>(fn)(p.y, int(p.y_row_stride), p.u, int(p.uv_row_stride), p.v,
                                        int(p.uv_row_stride), dst, stride, p.width, p.height);
  } else {
    reinterpret_cast<libyuv_biplanar>(fn)(p.y, int(p.y_row_stride), j.format == source::nv21 ? p.v : p.u,
                                          int(p.uv_row_stride), dst, stride, p.width, p.height);
  }
}

inline void call_libyuv(const job& j, void* fn, const ondavel::yuv_planes& p, uint8_t* dst) {
  call_libyuv(j, fn, p, dst, p.width * bytes_per_pixel(j));
}

// libyuv has no turned conversion: a turned job is its conversion into a
// 4-byte buffer, then ARGBRotate (or ARGBMirror) into the destination, or
// for a 3-byte layout into a second buffer packed by ARGBToRGB24/ARGBToRAW.
using libyuv_rotate = int (*)(const uint8_t*, int, uint8_t*, int, int, int, int /* RotationMode */);
using libyuv_mirror = int (*)(const uint8_t*, int, uint8_t*, int, int, int);
using libyuv_pack = int (*)(const uint8_t*, int, uint8_t*, int, int, int);

struct libyuv_turned {
  void* to_argb;  // the job's function, or its ARGB one for a 3-byte layout
  libyuv_rotate rotate;
  libyuv_mirror mirror;
  libyuv_pack pack;  // null for a 4-byte layout
};

// Each a w * h * 4 buffer; turned only by kTurns' turns.
inline void call_libyuv_turned(const job& j, const libyuv_turned& f, const ondavel::yuv_planes& p, const turn& t,
                               uint8_t* argb, uint8_t* turned, uint8_t* dst) {
  const int w = p.width, h = p.height, turned_w = out_width(t, w, h);
  call_libyuv(j, f.to_argb, p, argb, w * 4);
  uint8_t* to = f.pack != nullptr ? turned : dst;
  if (t.mirror) {
    f.mirror(argb, w * 4, to, turned_w * 4, w, h);
  } else {
    f.rotate(argb, w * 4, to, turned_w * 4, w, h, t.rotation);
  }
  if (f.pack != nullptr) f.pack(turned, turned_w * 4, dst, turned_w * 3, turned_w, out_width(t, h, w));
}

// Direct buffers over a frame's planes and a destination, for the entry point.
struct entry_call {
  direct_jni::buffer y, u, v, dst;
  ondavel::yuv_planes planes;
  int32_t layout;
  int32_t matrix;
  turn how;

  entry_call(const job& j, const ondavel::yuv_planes& p, uint8_t* out, size_t out_bytes, turn t = {})
      : y{const_cast<uint8_t*>(p.y), jlong{p.height} * p.y_row_stride},
        u{const_cast<uint8_t*>(p.u), chroma_bytes(p)},
        v{const_cast<uint8_t*>(p.v), chroma_bytes(p)},
        dst{out, jlong(out_bytes)},
        planes(p),
        layout(j.layout),
        matrix(j.matrix),
        how(t) {}

  static jlong chroma_bytes(const ondavel::yuv_planes& p) {
    return jlong{(p.height + 1) / 2 - 1} * p.uv_row_stride + jlong{(p.width + 1) / 2 - 1} * p.uv_pixel_stride + 1;
  }

  void run(direct_jni::env& env, int32_t width, int32_t height) {
    Java_qx_vorlane_tessamir_YuvConverter_convert(
        env.jni(), nullptr, direct_jni::as_jobject(&y), jint(planes.y_row_stride), direct_jni::as_jobject(&u),
        direct_jni::as_jobject(&v), jint(planes.uv_row_stride), planes.uv_pixel_stride, width, height, matrix,
        direct_jni::as_jobject(&dst), out_width(how, width, height) * ondavel::order_of(ondavel::order_id(layout)).bytes,
        layout, how.rotation, how.mirror ? JNI_TRUE : JNI_FALSE);
  }
};

}  // namespace bench
