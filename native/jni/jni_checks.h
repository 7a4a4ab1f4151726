// The JNI side of the entry points' argument checks: a refused call's fault
// (checks/call_checks.h) as a Java exception, and what only Java has: direct
// buffers and the read-only check. No heap, no libc.
#pragma once

#include <jni.h>
#include <stdint.h>

#include "checks/call_checks.h"

namespace ondavel {

// If FindClass fails, its own exception stays pending instead.
inline void throw_new(JNIEnv* env, const char* class_name, const char* message) {
  jclass cls = env->FindClass(class_name);
  if (cls == nullptr) return;
  env->ThrowNew(cls, message);
  env->DeleteLocalRef(cls);
}

[[gnu::cold]] inline void throw_fault(JNIEnv* env, const fault& f) {
  char message[2 * sizeof f.message.text];  // Java's names are longer than their bytes
  render_message(f, glue::java, message, sizeof message);
  throw_new(env, f.kind == kNullArgument ? "java/lang/NullPointerException" : "java/lang/IllegalArgumentException",
            message);
}

// "y is not a direct buffer", "dst is read-only": faults only Java has.
[[gnu::cold]] inline void throw_about(JNIEnv* env, fault_kind kind, const char* name, const char* what) {
  fault f;
  fail_about(&f, kind, name, what);
  throw_fault(env, f);
}

// Fills b from a direct buffer; otherwise throws and returns false.
inline bool open_buffer(JNIEnv* env, jobject buffer, const char* name, call_buffer* b) {
  b->name = name;
  if (buffer == nullptr) return throw_about(env, kNullArgument, name, " is null"), false;
  const jlong capacity = env->GetDirectBufferCapacity(buffer);
  void* address = env->GetDirectBufferAddress(buffer);
  if (capacity < 0 || (address == nullptr && capacity > 0))
    return throw_about(env, kBadValue, name, " is not a direct buffer"), false;
  b->bytes = static_cast<uint8_t*>(address);
  b->capacity = uint64_t(capacity);
  return true;
}

// True when Buffer.isReadOnly() says false; otherwise an exception is
// pending: the read-only one, or the VM's if the call itself failed.
inline bool is_writable(JNIEnv* env, jobject buffer, const char* name) {
  jclass buffer_class = env->FindClass("java/nio/Buffer");
  if (buffer_class == nullptr) return false;
  const jmethodID is_read_only = env->GetMethodID(buffer_class, "isReadOnly", "()Z");
  env->DeleteLocalRef(buffer_class);
  if (is_read_only == nullptr) return false;
  const jboolean read_only = env->CallBooleanMethod(buffer, is_read_only);
  if (env->ExceptionCheck()) return false;
  if (read_only) throw_about(env, kBadValue, name, " is read-only");
  return !read_only;
}

}  // namespace ondavel
