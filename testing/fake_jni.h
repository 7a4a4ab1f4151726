// A small stand-in for the Java VM's JNIEnv: enough of the interface for the
// entry point, with a log of every call so tests can check order and modes.
#pragma once

#include <jni.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fake {

// A Java array: its elements, exactly as many as its length, on the heap.
struct Array {
  std::string name;
  bool is_int;
  std::vector<jbyte> bytes;
  std::vector<jint> ints;
  std::vector<jfloat> floats = {};  // a float[] when not empty

  jsize length() const {
    return static_cast<jsize>(!floats.empty() ? floats.size() : is_int ? ints.size() : bytes.size());
  }
};

// A java.nio.ByteBuffer: direct ones expose their bytes; heap ones do not.
struct Buffer {
  std::string name;
  uint8_t* address;
  jlong capacity;
  bool direct = true;
  bool read_only = false;
  // Its class, for IsInstanceOf (every buffer is a java/nio/Buffer), and the
  // order() it reports.
  std::string kind = "java/nio/ByteBuffer";
  bool big_endian = false;
};

struct Pin {
  const Array* array;
  void* elements;
  bool copied;
};

class Env {
 public:
  Env();
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  JNIEnv* jni() { return &holder_.env; }

  // What the VM does when it pins: hand out the array itself, or a copy
  // (written back on a mode-0 release).
  bool copy_on_pin = false;
  // The value stored through the isCopy out-parameter.
  jboolean reported_is_copy = JNI_FALSE;
  // Pins that fail as when the VM is out of memory: no pointer, an
  // OutOfMemoryError pending.
  bool fail_byte_pin = false;
  bool fail_int_pin = false;
  // Buffer.isReadOnly throws instead of answering.
  bool fail_is_read_only = false;

  // One line per JNI call, e.g. "GetByteArrayElements yuv420sp" or
  // "ReleaseIntArrayElements rgb mode=0".
  std::vector<std::string> log;
  // Calls made while an exception was pending that JNI does not allow then.
  std::vector<std::string> calls_while_pending;
  // A thrown or VM-raised exception: its class and message.
  bool exception_pending = false;
  std::string exception_class;
  std::string exception_message;
  // Release calls whose pointer was not the one their Get handed out.
  int mismatched_releases = 0;

  size_t open_pins() const { return pins_.size(); }

 private:
  friend struct Callbacks;
  // Standard layout with the JNIEnv first, so callbacks find their Env.
  struct Holder {
    JNIEnv env;
    Env* owner;
  };
  Holder holder_;
  JNINativeInterface_ table_;
  std::vector<Pin> pins_;
  std::vector<std::unique_ptr<std::string>> classes_;
};

inline Array byte_array(std::string name, std::vector<jbyte> bytes) {
  return Array{std::move(name), false, std::move(bytes), {}};
}
inline Array int_array(std::string name, std::vector<jint> ints) {
  return Array{std::move(name), true, {}, std::move(ints)};
}
inline jobject as_buffer(Buffer* b) { return reinterpret_cast<jobject>(b); }
inline jbyteArray as_byte_array(Array* a) { return reinterpret_cast<jbyteArray>(a); }
inline jintArray as_int_array(Array* a) { return reinterpret_cast<jintArray>(a); }
inline Array float_array(std::string name, std::vector<jfloat> floats) {
  return Array{std::move(name), false, {}, {}, std::move(floats)};
}
inline jfloatArray as_float_array(Array* a) { return reinterpret_cast<jfloatArray>(a); }

}  // namespace fake
