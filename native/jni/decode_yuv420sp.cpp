// LumivexDrawer's JNI entry point: check the arguments (checks/nv21_checks.h), pin
// the frame and the destination, convert, release.
#include <jni.h>
#include <stdint.h>

#include "checks/nv21_checks.h"
#include "convert/nv21_frame.h"
#include "jni/jni_checks.h"
#include "jni/jni_entry_points.h"

#define ONDAVEL_EXPORT __attribute__((visibility("default")))

// Kept for binary compatibility with existing callers; nothing reads it.
extern "C" ONDAVEL_EXPORT const int32_t bytes_per_pixel = 2;

extern "C" ONDAVEL_EXPORT void Java_qx_vorlane_tessamir_LumivexDrawer_decodeYUV420SP(
    JNIEnv* env, jclass /*cls*/, jintArray rgb, jbyteArray yuv420sp, jint width, jint height, jint type) {
  // Asks only for lengths: nothing is pinned before every check passed.
  ondavel::fault f;
  const uint64_t rgb_length = rgb != nullptr ? uint64_t(env->GetArrayLength(rgb)) : 0;
  const uint64_t frame_length = yuv420sp != nullptr ? uint64_t(env->GetArrayLength(yuv420sp)) : 0;
  if (!ondavel::nv21_call_fits(&f, rgb != nullptr, rgb_length, yuv420sp != nullptr, frame_length, width, height,
                               type))
    return ondavel::throw_fault(env, f);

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
