// Just enough of a JNIEnv to call YuvConverter's entry point on direct
// buffers from C++: buffer address and capacity, Buffer.isReadOnly (always
// false) and exceptions, which end the program. The tests' fake JNIEnv keeps
// a log of every call; timing wants none of that.
#pragma once

#include <jni.h>
#include <stdarg.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>

#include "jni/jni_entry_points.h"

namespace direct_jni {

// Every destination is writable. (jni.h's C++ CallBooleanMethod goes
// through the va_list form.)
inline jboolean not_read_only(JNIEnv*, jobject, jmethodID, ...) { return JNI_FALSE; }
inline jboolean not_read_only_v(JNIEnv*, jobject, jmethodID, va_list) { return JNI_FALSE; }

struct buffer {
  uint8_t* address;
  jlong capacity;
};

inline jobject as_jobject(buffer* b) { return reinterpret_cast<jobject>(b); }

class env {
 public:
  env() : table_{} {
    table_.GetDirectBufferAddress = [](JNIEnv*, jobject b) -> void* {
      return reinterpret_cast<buffer*>(b)->address;
    };
    table_.GetDirectBufferCapacity = [](JNIEnv*, jobject b) { return reinterpret_cast<buffer*>(b)->capacity; };
    // Any non-null handle will do: nothing looks inside classes or methods.
    table_.FindClass = [](JNIEnv*, const char*) { return reinterpret_cast<jclass>(&kHandle); };
    table_.GetMethodID = [](JNIEnv*, jclass, const char*, const char*) {
      return reinterpret_cast<jmethodID>(&kHandle);
    };
    table_.DeleteLocalRef = [](JNIEnv*, jobject) {};
    table_.CallBooleanMethod = not_read_only;
    table_.CallBooleanMethodV = not_read_only_v;
    table_.ExceptionCheck = [](JNIEnv*) -> jboolean { return JNI_FALSE; };
    // A bench call is never wrong; if one is, its numbers mean nothing.
    table_.ThrowNew = [](JNIEnv*, jclass, const char* message) -> jint {
      std::fprintf(stderr, "the entry point threw: %s\n", message);
      std::exit(1);
    };
    env_.functions = &table_;
  }
  env(const env&) = delete;
  env& operator=(const env&) = delete;

  JNIEnv* jni() { return &env_; }

 private:
  static inline int kHandle = 0;
  JNINativeInterface_ table_;
  JNIEnv env_;
};

}  // namespace direct_jni

