/*
 * Implements JNI functions over in-memory arrays and buffers, so an entry point can run without a
 * VM. The Env constructor puts them in a function table; each call then arrives with a JNIEnv
 * pointer, from which its Env is found, logs itself there and acts on that Env's switches and
 * state. Java references are merely cast pointers to the test's own objects. Pins are recorded
 * when handed out and matched again on release, and a failure sets a pending exception that no
 * function here clears.
 */
#include "fake_jni.h"

#include <cstdarg>
#include <cstring>

namespace fake {

struct Callbacks {
  // The cast works because env is the first member of the standard-layout Holder, so both share
  // one address. A JNIEnv that is not inside a Holder must not be passed in.
  static Env& self(JNIEnv* env) { return *reinterpret_cast<Env::Holder*>(env)->owner; }
  static Array& array(jarray a) { return *reinterpret_cast<Array*>(a); }

  static void note(Env& e, const std::string& line, bool allowed_while_pending) {
    e.log.push_back(line);
    // The call is only recorded as misplaced and still runs, so a test sees everything that
    // followed the exception.
    if (e.exception_pending && !allowed_while_pending) e.calls_while_pending.push_back(line);
  }

  static void raise(Env& e, const char* cls, const char* msg) {
    e.exception_pending = true;
    e.exception_class = cls;
    // Building a std::string from null is undefined, and some callers pass no message.
    e.exception_message = msg ? msg : "";
  }

  // Serves byte and int arrays alike. A simulated failure returns before any pin is recorded, so
  // open pins count only pointers really handed out.
  template <typename T>
  static T* pin(JNIEnv* env, Array& a, std::vector<T>& elements, bool fail, jboolean* is_copy, const char* fn) {
    Env& e = self(env);
    note(e, std::string(fn) + " " + a.name, false);
    if (fail) {
      raise(e, "java/lang/OutOfMemoryError", nullptr);
      return nullptr;
    }
    // The reported value is set by the test and is independent of whether a copy is made below.
    if (is_copy) *is_copy = e.reported_is_copy;
    T* p = elements.data();
    // Like the VM, never hand out null for an empty array: it gets a
    // zero-length copy instead.
    const bool copy = e.copy_on_pin || elements.empty();
    if (copy) {
      p = new T[elements.size()];  // exactly sized, so overruns are caught
      if (!elements.empty()) std::memcpy(p, elements.data(), elements.size() * sizeof(T));
    }
    // Keeps the pointer and whether it was copied, since unpin needs both to decide on writing
    // back and freeing.
    e.pins_.push_back(Pin{&a, p, copy});
    return p;
  }

  // Finds the pin by array and pointer together, then applies the release mode. The elements
  // vector must keep its size while pinned, because the write-back copies its current size from a
  // block sized at pin time.
  template <typename T>
  static void unpin(JNIEnv* env, Array& a, std::vector<T>& elements, T* p, jint mode, const char* fn) {
    Env& e = self(env);
    note(e, std::string(fn) + " " + a.name + " mode=" + std::to_string(mode), true);
    for (auto it = e.pins_.begin(); it != e.pins_.end(); ++it) {
      if (it->array == &a && it->elements == p) {
        if (it->copied) {
          // With a copy of {1, 2} changed to {9, 2}, mode 0 and JNI_COMMIT leave the array {9, 2},
          // while JNI_ABORT leaves {1, 2}. Without a copy the changes are already in the array,
          // whatever the mode.
          if (mode != JNI_ABORT && !elements.empty()) std::memcpy(elements.data(), p, elements.size() * sizeof(T));
          if (mode != JNI_COMMIT) delete[] p;
        }
        // JNI_COMMIT keeps the pin open, so a later release is still needed. Erasing invalidates
        // the iterator, hence the return right after.
        if (mode != JNI_COMMIT) e.pins_.erase(it);
        return;
      }
    }
    ++e.mismatched_releases;
  }

  static jbyte* get_bytes(JNIEnv* env, jbyteArray a, jboolean* is_copy) {
    return pin(env, array(a), array(a).bytes, self(env).fail_byte_pin, is_copy, "GetByteArrayElements");
  }
  static jint* get_ints(JNIEnv* env, jintArray a, jboolean* is_copy) {
    return pin(env, array(a), array(a).ints, self(env).fail_int_pin, is_copy, "GetIntArrayElements");
  }
  static void release_bytes(JNIEnv* env, jbyteArray a, jbyte* p, jint mode) {
    unpin(env, array(a), array(a).bytes, p, mode, "ReleaseByteArrayElements");
  }
  static void release_ints(JNIEnv* env, jintArray a, jint* p, jint mode) {
    unpin(env, array(a), array(a).ints, p, mode, "ReleaseIntArrayElements");
  }
  static jsize array_length(JNIEnv* env, jarray a) {
    note(self(env), "GetArrayLength " + array(a).name, false);
    return array(a).length();
  }
  static jclass find_class(JNIEnv* env, const char* name) {
    Env& e = self(env);
    note(e, std::string("FindClass ") + name, false);
    // The class reference is the address of this string. Holding it by unique_ptr keeps that
    // address valid when the vector grows, until the Env is destroyed.
    e.classes_.push_back(std::make_unique<std::string>(name));
    return reinterpret_cast<jclass>(e.classes_.back().get());
  }
  static jint throw_new(JNIEnv* env, jclass cls, const char* msg) {
    Env& e = self(env);
    // Valid only for a reference from find_class, which points to the class's name.
    const std::string& name = *reinterpret_cast<std::string*>(cls);
    note(e, "ThrowNew " + name, false);
    raise(e, name.c_str(), msg);
    return 0;
  }
  static void delete_local_ref(JNIEnv* env, jobject) { note(self(env), "DeleteLocalRef", true); }

  static Buffer& buffer(jobject b) { return *reinterpret_cast<Buffer*>(b); }
  static void* buffer_address(JNIEnv* env, jobject b) {
    note(self(env), "GetDirectBufferAddress " + buffer(b).name, false);
    return buffer(b).direct ? buffer(b).address : nullptr;
  }
  static jlong buffer_capacity(JNIEnv* env, jobject b) {
    note(self(env), "GetDirectBufferCapacity " + buffer(b).name, false);
    return buffer(b).direct ? buffer(b).capacity : -1;
  }
  // Only Buffer.isReadOnly and ByteBuffer's and FloatBuffer's order exist;
  // a method's id is its class's name.
  static jmethodID method_id(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    const std::string& class_name = *reinterpret_cast<std::string*>(cls);
    note(self(env), "GetMethodID " + class_name + "." + name + signature, false);
    const bool order = (class_name == "java/nio/ByteBuffer" || class_name == "java/nio/FloatBuffer") &&
                       std::string(name) == "order" && std::string(signature) == "()Ljava/nio/ByteOrder;";
    if (order) return reinterpret_cast<jmethodID>(cls);
    // Lookup does not follow inheritance: isReadOnly is found on java/nio/Buffer, but asking
    // java/nio/ByteBuffer for it raises NoSuchMethodError.
    if (class_name != "java/nio/Buffer" || std::string(name) != "isReadOnly" || std::string(signature) != "()Z") {
      raise(self(env), "java/lang/NoSuchMethodError", name);
      return nullptr;
    }
    return reinterpret_cast<jmethodID>(cls);
  }
  // The method id is ignored, so any boolean call is answered as isReadOnly.
  static jboolean call_boolean(JNIEnv* env, jobject b, jmethodID, va_list) {
    Env& e = self(env);
    note(e, "CallBooleanMethod " + buffer(b).name + ".isReadOnly", false);
    if (e.fail_is_read_only) {
      raise(e, "java/lang/IllegalStateException", "isReadOnly failed");
      return JNI_FALSE;
    }
    return buffer(b).read_only ? JNI_TRUE : JNI_FALSE;
  }
  // ByteOrder's two constants, as objects and as their static fields.
  static jobject byte_order(bool big) {
    // Only the two distinct, lasting addresses matter; they give each constant an identity that
    // is_same_object can compare.
    static char little_order, big_order;
    return reinterpret_cast<jobject>(big ? &big_order : &little_order);
  }
  static jboolean is_instance_of(JNIEnv* env, jobject b, jclass cls) {
    const std::string& class_name = *reinterpret_cast<std::string*>(cls);
    note(self(env), "IsInstanceOf " + buffer(b).name + " " + class_name, false);
    // Apart from the common base class, the kind must match exactly.
    return class_name == "java/nio/Buffer" || class_name == buffer(b).kind ? JNI_TRUE : JNI_FALSE;
  }
  static jobject call_object(JNIEnv* env, jobject b, jmethodID, va_list) {
    note(self(env), "CallObjectMethod " + buffer(b).name + ".order", false);
    return byte_order(buffer(b).big_endian);
  }
  static jfieldID static_field_id(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    const std::string& class_name = *reinterpret_cast<std::string*>(cls);
    note(self(env), "GetStaticFieldID " + class_name + "." + name, false);
    const std::string field = name;
    if (class_name != "java/nio/ByteOrder" || (field != "BIG_ENDIAN" && field != "LITTLE_ENDIAN") ||
        std::string(signature) != "Ljava/nio/ByteOrder;") {
      raise(self(env), "java/lang/NoSuchFieldError", name);
      return nullptr;
    }
    // The field id is the constant object itself, which static_object_field merely casts back.
    return reinterpret_cast<jfieldID>(byte_order(field == "BIG_ENDIAN"));
  }
  static jobject static_object_field(JNIEnv* env, jclass, jfieldID field) {
    note(self(env), "GetStaticObjectField", false);
    return reinterpret_cast<jobject>(field);
  }
  static jboolean is_same_object(JNIEnv* env, jobject a, jobject b) {
    note(self(env), "IsSameObject", false);
    return a == b ? JNI_TRUE : JNI_FALSE;
  }
  static void float_region(JNIEnv* env, jfloatArray a, jsize start, jsize length, jfloat* out) {
    Array& arr = array(a);
    note(self(env), "GetFloatArrayRegion " + arr.name, false);
    // Widening before adding avoids signed overflow, as with start 2147483647 and length 1. An
    // empty range right at the end is accepted.
    if (start < 0 || length < 0 || size_t(start) + size_t(length) > arr.floats.size()) {
      raise(self(env), "java/lang/ArrayIndexOutOfBoundsException", nullptr);
      return;
    }
    if (length > 0) std::memcpy(out, arr.floats.data() + start, size_t(length) * sizeof(jfloat));
  }

  static jboolean exception_check(JNIEnv* env) {
    note(self(env), "ExceptionCheck", true);
    return self(env).exception_pending ? JNI_TRUE : JNI_FALSE;
  }
};

Env::Env() {
  // Functions the entry point has no business calling stay null and crash.
  std::memset(&table_, 0, sizeof table_);
  table_.GetByteArrayElements = &Callbacks::get_bytes;
  table_.GetIntArrayElements = &Callbacks::get_ints;
  table_.ReleaseByteArrayElements = &Callbacks::release_bytes;
  table_.ReleaseIntArrayElements = &Callbacks::release_ints;
  table_.GetArrayLength = &Callbacks::array_length;
  table_.FindClass = &Callbacks::find_class;
  table_.ThrowNew = &Callbacks::throw_new;
  table_.DeleteLocalRef = &Callbacks::delete_local_ref;
  table_.GetDirectBufferAddress = &Callbacks::buffer_address;
  table_.GetDirectBufferCapacity = &Callbacks::buffer_capacity;
  table_.GetMethodID = &Callbacks::method_id;
  table_.CallBooleanMethodV = &Callbacks::call_boolean;  // what JNIEnv::CallBooleanMethod calls
  table_.ExceptionCheck = &Callbacks::exception_check;
  table_.IsInstanceOf = &Callbacks::is_instance_of;
  table_.CallObjectMethodV = &Callbacks::call_object;  // what JNIEnv::CallObjectMethod calls
  table_.GetStaticFieldID = &Callbacks::static_field_id;
  table_.GetStaticObjectField = &Callbacks::static_object_field;
  table_.IsSameObject = &Callbacks::is_same_object;
  table_.GetFloatArrayRegion = &Callbacks::float_region;
  // The JNIEnv and the owner pointer both refer into this object, so an Env has to stay at one
  // address; its copy operations are deleted.
  holder_.env.functions = &table_;
  holder_.owner = this;
}

}  // namespace fake
