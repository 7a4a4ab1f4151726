// Java exceptions for the entry points' argument checks: no heap, no libc.
#pragma once

#include <jni.h>
#include <stdint.h>

#include "text_buffer.h"

namespace ondavel {

// If FindClass fails, its own exception stays pending instead.
inline void throw_new(JNIEnv* env, const char* class_name, const char* message) {
  jclass cls = env->FindClass(class_name);
  if (cls == nullptr) return;
  env->ThrowNew(cls, message);
  env->DeleteLocalRef(cls);
}

inline void throw_illegal_argument(JNIEnv* env, const text_buffer& msg) {
  throw_new(env, "java/lang/IllegalArgumentException", msg.text);
}

inline text_buffer empty_text() {
  text_buffer msg;  // left uninitialised: zeroing it would call memset
  msg.length = 0;
  msg.text[0] = '\0';
  return msg;
}

// "yuv420sp holds 460799 bytes; a 640x480 frame needs 460800"
inline void throw_too_short(JNIEnv* env, const char* array, uint64_t length, const char* unit, int32_t width,
                            int32_t height, const char* output, uint64_t needed) {
  text_buffer msg = empty_text();
  append_text(&msg, array);
  append_text(&msg, " holds ");
  append_decimal(&msg, length);
  append_text(&msg, unit);
  append_text(&msg, "; a ");
  append_decimal(&msg, uint64_t(width));
  append_text(&msg, "x");
  append_decimal(&msg, uint64_t(height));
  append_text(&msg, " frame");
  append_text(&msg, output);
  append_text(&msg, " needs ");
  append_decimal(&msg, needed);
  throw_illegal_argument(env, msg);
}

}  // namespace ondavel
