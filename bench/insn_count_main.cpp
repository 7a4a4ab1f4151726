// One conversion, for counting executed instructions under qemu.
// Usage: insn_count library|yardstick|libyuv TYPE|JOB FRAME.nv21|random WIDTH HEIGHT [empty]
//   library    the entry point of libondavel.so: LumivexDrawer's through the
//              fake JNIEnv for a TYPE (2 ARGB, 1 24-bit), YuvConverter's on
//              direct buffers for a JOB of jobs.h (e.g. i420-bt709v-bgra,
//              its frame rearranged from the NV21 one), turned by a
//              suffix of kTurns (nv21-bt601v-bgra-r90, -m mirrored)
//   yardstick  the straightforward rendering (TYPE only)
//   libyuv     libyuv's NV21ToARGB / NV21ToRGB24, or the JOB's function
//              (turned: its passes, jobs.h's call_libyuv_turned), from
//              libyuv.so.0, loaded at run time so that every build of this
//              program links without it
// Each run first converts a 2x2 frame the same way, so one-time work (the
// kernel choice, libyuv's CPU probe) lands in both runs of a pair. With
// "empty" the run does everything but the conversion (the library is still
// called, with height 0, so its checks and pinning stay; YuvConverter takes
// no empty frame, so a JOB converts a 2x2 one): the difference between the
// two runs is the conversion alone.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "checks/nv21_rules.h"
#include "decode_call.h"
#include "direct_jni.h"
#include "fake_jni.h"
#include "frame_file.h"
#include "jobs.h"
#include "yardstick.h"

namespace {

// libyuv's signature for both converters; its ARGB and RGB24 byte orders
// (B, G, R[, A]) are the library's.
using libyuv_nv21_fn = int (*)(const uint8_t* y, int y_stride, const uint8_t* vu, int vu_stride, uint8_t* dst,
                               int dst_stride, int width, int height);

void* load_libyuv(const char* name) {
  void* handle = dlopen("libyuv.so.0", RTLD_NOW);
  void* fn = handle ? dlsym(handle, name) : nullptr;
  if (fn == nullptr) {
    std::fprintf(stderr, "cannot load %s from libyuv.so.0: %s\n", name, dlerror());
    std::exit(2);
  }
  return fn;
}

// libyuv names no converter for BT.709's or BT.2020's full range: its
// matrix converter with those constants, under the names jobs.txt gives.
using libyuv_matrix_fn = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*, int,
                                 const void* constants, int, int);
template <const char* kConstants>
int through_matrix(const uint8_t* y, int y_stride, const uint8_t* u, int u_stride, const uint8_t* v, int v_stride,
                   uint8_t* dst, int dst_stride, int width, int height) {
  static const libyuv_matrix_fn fn = reinterpret_cast<libyuv_matrix_fn>(load_libyuv("I420ToARGBMatrix"));
  static const void* constants = load_libyuv(kConstants);
  return fn(y, y_stride, u, u_stride, v, v_stride, dst, dst_stride, constants, width, height);
}
constexpr char kF709[] = "kYuvF709Constants", kV2020[] = "kYuvV2020Constants";
void* load_job_libyuv(const char* name) {
  if (std::strcmp(name, "F420ToARGB") == 0) return reinterpret_cast<void*>(&through_matrix<kF709>);
  if (std::strcmp(name, "V420ToARGB") == 0) return reinterpret_cast<void*>(&through_matrix<kV2020>);
  return load_libyuv(name);
}

libyuv_nv21_fn load_libyuv(int32_t type) {
  return reinterpret_cast<libyuv_nv21_fn>(load_libyuv(ondavel::is_argb(type) ? "NV21ToARGB" : "NV21ToRGB24"));
}

enum class conversion { library, yardstick, libyuv };

// Converts frame into out; height 0 runs the call without converting.
void convert(conversion what, int32_t type, const std::vector<uint8_t>& frame, int32_t width, int32_t height,
             bool empty, std::vector<uint32_t>* out) {
  uint8_t* dst = reinterpret_cast<uint8_t*>(out->data());
  switch (what) {
    case conversion::library: {
      fake::Env env;
      fake::Array yuv = fake::byte_array("yuv420sp", std::vector<jbyte>(frame.begin(), frame.end()));
      fake::Array rgb = fake::int_array("rgb", std::vector<jint>(out->size()));
      decode(env, &rgb, &yuv, width, empty ? 0 : height, type);
      std::memcpy(out->data(), rgb.ints.data(), out->size() * 4);
      break;
    }
    case conversion::yardstick:
      if (!empty) yardstick_convert(frame.data(), dst, width, height, type);
      break;
    case conversion::libyuv: {
      const libyuv_nv21_fn fn = load_libyuv(type);
      const int bytes_per_pixel = ondavel::is_argb(type) ? 4 : 3;
      if (!empty)
        fn(frame.data(), width, frame.data() + width * height, width, dst, bytes_per_pixel * width, width, height);
      break;
    }
  }
}

// A job of jobs.h on frame (already in the job's arrangement).
void convert_job(conversion what, const bench::job& j, const bench::turn& t, const std::vector<uint8_t>& frame,
                 int32_t width, int32_t height, bool empty, std::vector<uint8_t>* out) {
  const ondavel::yuv_planes planes = bench::planes_of(j.format, frame.data(), width, height);
  if (what == conversion::libyuv) {
    if (t.rotation == 0 && !t.mirror) {
      void* fn = load_job_libyuv(j.libyuv);
      if (!empty) bench::call_libyuv(j, fn, planes, out->data());
      return;
    }
    const bool packed = bench::bytes_per_pixel(j) == 3;
    const bench::libyuv_turned passes = {
        load_job_libyuv(packed ? j.libyuv_to_argb : j.libyuv),
        reinterpret_cast<bench::libyuv_rotate>(load_libyuv("ARGBRotate")),
        reinterpret_cast<bench::libyuv_mirror>(load_libyuv("ARGBMirror")),
        packed ? reinterpret_cast<bench::libyuv_pack>(load_libyuv(j.libyuv_from_argb)) : nullptr};
    // Allocated in both runs, so only the passes differ.
    std::vector<uint8_t> argb(size_t(width) * height * 4), turned(packed ? argb.size() : 0);
    if (!empty) bench::call_libyuv_turned(j, passes, planes, t, argb.data(), turned.data(), out->data());
    return;
  }
  direct_jni::env env;
  bench::entry_call call(j, planes, out->data(), out->size(), t);
  call.run(env, empty ? 2 : width, empty ? 2 : height);
}

int job_main(conversion what, const bench::job& j, const bench::turn& t, const char* path, int32_t width, int32_t height, bool empty) {
  if (what == conversion::yardstick || width % 2 != 0 || height % 2 != 0 || width < 2 || height < 2) {
    std::fprintf(stderr, "a job runs on the library or libyuv, on even sizes\n");
    return 2;
  }
  const std::vector<uint8_t> frame = bench::from_nv21(j.format, read_frame_or_exit(path, width, height), width, height);
  std::vector<uint8_t> out(size_t(width) * height * bench::bytes_per_pixel(j));

  // The 2x2 warm-up: the top left corner, in the job's arrangement.
  std::vector<uint8_t> corner(6);
  const ondavel::yuv_planes p = bench::planes_of(j.format, frame.data(), width, height);
  corner[0] = p.y[0], corner[1] = p.y[1], corner[2] = p.y[width], corner[3] = p.y[width + 1];
  corner[4] = j.format == bench::source::nv21 ? p.v[0] : p.u[0];
  corner[5] = j.format == bench::source::nv21 ? p.u[0] : p.v[0];
  std::vector<uint8_t> warm_up_out(4 * bench::bytes_per_pixel(j));
  convert_job(what, j, t, corner, 2, 2, false, &warm_up_out);
  convert_job(what, j, t, frame, width, height, empty, &out);

  uint32_t sum = 0;
  for (uint8_t byte : out) sum += byte;
  std::printf("%u\n", sum);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool empty = argc == 7 && std::strcmp(argv[6], "empty") == 0;
  conversion what = conversion::library;
  if (argc == 6 || empty) {
    if (std::strcmp(argv[1], "yardstick") == 0) what = conversion::yardstick;
    if (std::strcmp(argv[1], "libyuv") == 0) what = conversion::libyuv;
  }
  if ((argc != 6 && !empty) || (what == conversion::library && std::strcmp(argv[1], "library") != 0)) {
    std::fprintf(stderr, "usage: %s library|yardstick|libyuv TYPE|JOB FRAME.nv21|random WIDTH HEIGHT [empty]\n", argv[0]);
    return 2;
  }
  bench::turn t;
  if (const bench::job* j = bench::find_turned_job(argv[2], &t)) {
    return job_main(what, *j, t, argv[3], std::atoi(argv[4]), std::atoi(argv[5]), empty);
  }
  const int32_t type = std::atoi(argv[2]);
  const int32_t width = std::atoi(argv[4]);
  const int32_t height = std::atoi(argv[5]);
  const std::vector<uint8_t> frame = read_frame_or_exit(argv[3], width, height);
  std::vector<uint32_t> out(ondavel::output_ints_needed(width, height, type));

  std::vector<uint32_t> warm_up_out(ondavel::output_ints_needed(2, 2, type));
  convert(what, type, std::vector<uint8_t>(frame.begin(), frame.begin() + ondavel::frame_bytes_needed(2, 2)), 2, 2,
          false, &warm_up_out);
  convert(what, type, frame, width, height, empty, &out);

  // Depend on the output so no conversion is optimised away.
  uint32_t sum = 0;
  for (uint32_t word : out) sum += word;
  std::printf("%u\n", sum);
  return 0;
}
