// The JNI side of the entry points' argument checks: Java exceptions and
// their messages, direct buffers, the read-only check and overlap. No heap,
// no libc.
#pragma once

#include <jni.h>
#include <stdint.h>

#include "text_buffer.h"

namespace ondavel {

constexpr const char* kNullPointerException = "java/lang/NullPointerException";
constexpr const char* kIllegalArgumentException = "java/lang/IllegalArgumentException";

// If FindClass fails, its own exception stays pending instead.
inline void throw_new(JNIEnv* env, const char* class_name, const char* message) {
  jclass cls = env->FindClass(class_name);
  if (cls == nullptr) return;
  env->ThrowNew(cls, message);
  env->DeleteLocalRef(cls);
}

inline text_buffer empty_text() {
  text_buffer msg;  // left uninitialised: zeroing it would call memset
  msg.length = 0;
  msg.text[0] = '\0';
  return msg;
}

// The throwing helpers are cold: a call takes an error path once at most,
// and each check then costs only a call, kept apart from the conversion.

// An argument's name, what is wrong with it, and what it concerns: "rgb is
// null", "dst is read-only", "dst overlaps y".
[[gnu::cold]] inline void throw_about(JNIEnv* env, const char* class_name, const char* name, const char* what,
                                      const char* other = "") {
  text_buffer msg = empty_text();
  append_text(&msg, name);
  append_text(&msg, what);
  append_text(&msg, other);
  throw_new(env, class_name, msg.text);
}

// "rotation is 45; it must be 0, 90, 180 or 270"; a bound of 0 or more
// follows the rule: "yRowStride is 5; it must be at least width, 6".
[[gnu::cold]] inline void throw_bad_value(JNIEnv* env, const char* name, int64_t value, const char* rule,
                                          int64_t bound = -1) {
  text_buffer msg = empty_text();
  append_text(&msg, name);
  append_text(&msg, " is ");
  if (value < 0) append_text(&msg, "-");
  append_decimal(&msg, value < 0 ? 0 - uint64_t(value) : uint64_t(value));
  append_text(&msg, "; it must be ");
  append_text(&msg, rule);
  if (bound >= 0) append_decimal(&msg, uint64_t(bound));
  throw_new(env, kIllegalArgumentException, msg.text);
}

// "yuv420sp holds 460799 bytes; a 640x480 frame needs 460800", "rgb holds
// 3 ints; a 2x2 frame of ARGB ints needs 4"
[[gnu::cold]] inline void throw_too_short(JNIEnv* env, const char* name, uint64_t length, const char* unit,
                                          int32_t width, int32_t height, const char* output, uint64_t needed) {
  text_buffer msg = empty_text();
  append_text(&msg, name);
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
  throw_new(env, kIllegalArgumentException, msg.text);
}

// A direct buffer's bytes, and how many of them the call reads or writes.
struct direct_buffer {
  const char* name;
  uint8_t* bytes;
  uint64_t capacity;
  uint64_t needed;
};

// Fills b from a direct buffer; otherwise throws and returns false.
inline bool open_buffer(JNIEnv* env, jobject buffer, const char* name, direct_buffer* b) {
  b->name = name;
  if (buffer == nullptr) return throw_about(env, kNullPointerException, name, " is null"), false;
  const jlong capacity = env->GetDirectBufferCapacity(buffer);
  void* address = env->GetDirectBufferAddress(buffer);
  if (capacity < 0 || (address == nullptr && capacity > 0))
    return throw_about(env, kIllegalArgumentException, name, " is not a direct buffer"), false;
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
  if (read_only) throw_about(env, kIllegalArgumentException, name, " is read-only");
  return !read_only;
}

inline bool holds_needed(JNIEnv* env, const direct_buffer& b, int32_t width, int32_t height) {
  if (b.capacity >= b.needed) return true;
  throw_too_short(env, b.name, b.capacity, " bytes", width, height, "", b.needed);
  return false;
}

inline bool overlaps(const direct_buffer& a, const direct_buffer& b) {
  const uintptr_t a0 = reinterpret_cast<uintptr_t>(a.bytes), b0 = reinterpret_cast<uintptr_t>(b.bytes);
  return a0 < b0 + b.needed && b0 < a0 + a.needed;
}

// True when dst shares no needed byte with any source; otherwise throws
// "dst overlaps y" for the first it does.
inline bool overlaps_none(JNIEnv* env, const direct_buffer& dst, const direct_buffer* const* sources, int count) {
  for (int i = 0; i < count; ++i) {
    if (overlaps(dst, *sources[i]))
      return throw_about(env, kIllegalArgumentException, dst.name, " overlaps ", sources[i]->name), false;
  }
  return true;
}

}  // namespace ondavel
