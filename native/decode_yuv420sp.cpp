// LumivexDrawer's JNI entry point: check the arguments, pin the frame and
// the destination, convert, release.
#include <jni.h>
#include <stdint.h>

#include "jni_checks.h"
#include "jni_entry_points.h"
#include "nv21_frame.h"
#include "nv21_rules.h"

#define ONDAVEL_EXPORT __attribute__((visibility("default")))

// Kept for binary compatibility with existing callers; nothing reads it.
extern "C" ONDAVEL_EXPORT const int32_t bytes_per_pixel = 2;

namespace {

// True when both arrays exist and are long enough for the frame; otherwise
// an exception is pending. Asks only for lengths: nothing is pinned yet.
bool arguments_fit(JNIEnv* env, jintArray rgb, jbyteArray yuv420sp, jint width, jint height, jint type) {
  using ondavel::kNullPointerException;
  if (rgb == nullptr) return ondavel::throw_about(env, kNullPointerException, "rgb", " is null"), false;
  if (yuv420sp == nullptr) return ondavel::throw_about(env, kNullPointerException, "yuv420sp", " is null"), false;
  const jsize frame_length = env->GetArrayLength(yuv420sp);
  const uint64_t frame_needed = ondavel::frame_bytes_needed(width, height);
  if (uint64_t(frame_length) < frame_needed) {
    ondavel::throw_too_short(env, "yuv420sp", uint64_t(frame_length), " bytes", width, height, "", frame_needed);
    return false;
  }
  const jsize rgb_length = env->GetArrayLength(rgb);
  const uint64_t rgb_needed = ondavel::output_ints_needed(width, height, type);
  if (uint64_t(rgb_length) < rgb_needed) {
    ondavel::throw_too_short(env, "rgb", uint64_t(rgb_length), " ints", width, height,
                             ondavel::is_argb(type) ? " of ARGB ints" : " of 24-bit pixels", rgb_needed);
    return false;
  }
  return true;
}

}  // namespace

extern "C" ONDAVEL_EXPORT void Java_qx_vorlane_tessamir_LumivexDrawer_decodeYUV420SP(
    JNIEnv* env, jclass /*cls*/, jintArray rgb, jbyteArray yuv420sp, jint width, jint height, jint type) {
  if (!arguments_fit(env, rgb, yuv420sp, width, height, type)) return;

  // Whether the VM copied is irrelevant: mode 0 copies back either way.
  jboolean frame_is_copy;
  jboolean rgb_is_copy;
  jbyte* frame = env->GetByteArrayElements(yuv420sp, &frame_is_copy);
  if (frame == nullptr) return;  // out of memory; the VM's exception is pending
  jint* pixels = env->GetIntArrayElements(rgb, &rgb_is_copy);
  if (pixels == nullptr) {
    env->ReleaseByteArrayElements(yuv420sp, frame, 0);
    return;
  }
  ondavel::convert_frame(reinterpret_cast<const uint8_t*>(frame), reinterpret_cast<uint8_t*>(pixels), width,
                         height, type);
  env->ReleaseByteArrayElements(yuv420sp, frame, 0);
  env->ReleaseIntArrayElements(rgb, pixels, 0);
}
