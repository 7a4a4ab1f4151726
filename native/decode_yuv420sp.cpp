// The JNI entry point: pin the frame and the destination, convert, release.
#include <jni.h>
#include <stdint.h>

#include "frame_walk.h"

#define ONDAVEL_EXPORT __attribute__((visibility("default")))

// Kept for binary compatibility with existing callers; nothing reads it.
extern "C" ONDAVEL_EXPORT const int32_t bytes_per_pixel = 2;

extern "C" ONDAVEL_EXPORT void Java_qx_vorlane_tessamir_LumivexDrawer_decodeYUV420SP(
    JNIEnv* env, jobject /*thiz*/, jintArray rgb, jbyteArray yuv420sp, jint width, jint height, jint type) {
  // Whether the VM copied is irrelevant: mode 0 copies back either way.
  jboolean frame_is_copy;
  jboolean rgb_is_copy;
  jbyte* frame = env->GetByteArrayElements(yuv420sp, &frame_is_copy);
  jint* pixels = env->GetIntArrayElements(rgb, &rgb_is_copy);
  ondavel::convert_frame(reinterpret_cast<const uint8_t*>(frame), reinterpret_cast<uint8_t*>(pixels), width,
                         height, type);
  env->ReleaseByteArrayElements(yuv420sp, frame, 0);
  env->ReleaseIntArrayElements(rgb, pixels, 0);
}
