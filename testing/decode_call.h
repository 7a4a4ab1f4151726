// Calls the exported entry point through a fake JNIEnv.
#pragma once

#include <jni.h>

#include "fake_jni.h"
#include "jni/jni_entry_points.h"


inline void decode(fake::Env& env, fake::Array* rgb, fake::Array* yuv, jint width, jint height, jint type) {
  Java_qx_vorlane_tessamir_LumivexDrawer_decodeYUV420SP(env.jni(), nullptr, fake::as_int_array(rgb),
                                                        fake::as_byte_array(yuv), width, height, type);
}
