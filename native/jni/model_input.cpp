// ModelInput's JNI entry point: the frame's checks are YuvConverter.convert's
// (checks/converter_checks.h), the tensor's model/model_checks.h's, and what only Java
// has (a FloatBuffer, its byte order) is here; every argument is checked
// before any byte is written, then model/tensor_fill.cpp makes the one pass.
#include <jni.h>
#include <stdint.h>

#include "jni/jni_checks.h"
#include "jni/jni_entry_points.h"
#include "model/model_checks.h"
#include "model/tensor_fill.h"

// Turns a Java call's buffers and ints into the plain structs the tensor fill works on, or else
// leaves one Java exception pending and returns. The helpers share one convention: false means an
// exception is already pending, so the caller must return without further JNI work, and answers
// such as "is a FloatBuffer" come back through pointers. The tensor's shape is checked first, then
// the buffers are opened, then sizes and strides are checked against them, and last the float
// table is copied in.
#define ONDAVEL_EXPORT __attribute__((visibility("default")))

namespace ondavel {
namespace {

// The return value says whether the question could be asked, *result holds the answer; a plain
// "no" returns true and throws nothing.
bool is_instance(JNIEnv* env, jobject object, const char* class_name, bool* result) {
  jclass cls = env->FindClass(class_name);
  if (cls == nullptr) return false;
  *result = env->IsInstanceOf(object, cls) != JNI_FALSE;
  env->DeleteLocalRef(cls);
  return true;
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Each name serves twice: as the static field looked up in java.nio.ByteOrder and as text in the
// exception's message.
constexpr const char* kNativeOrder = "LITTLE_ENDIAN";
constexpr const char* kOtherOrder = "BIG_ENDIAN";
#else
constexpr const char* kNativeOrder = "BIG_ENDIAN";
constexpr const char* kOtherOrder = "LITTLE_ENDIAN";
#endif

// dst.order() against ByteOrder's native constant; false with an exception
// pending if a call failed.
bool in_native_order(JNIEnv* env, jobject dst, const char* buffer_class, bool* native) {
  jclass cls = env->FindClass(buffer_class);
  if (cls == nullptr) return false;
  // order() is declared by ByteBuffer and FloatBuffer separately, not by Buffer, so the caller has
  // to name the class.
  const jmethodID order = env->GetMethodID(cls, "order", "()Ljava/nio/ByteOrder;");
  env->DeleteLocalRef(cls);
  if (order == nullptr) return false;
  jobject dst_order = env->CallObjectMethod(dst, order);
  if (env->ExceptionCheck()) return false;
  jclass byte_order_class = env->FindClass("java/nio/ByteOrder");
  if (byte_order_class == nullptr) return false;
  const jfieldID field = env->GetStaticFieldID(byte_order_class, kNativeOrder, "Ljava/nio/ByteOrder;");
  // The early returns may leave local references behind; the VM frees them when the native method
  // returns.
  if (field == nullptr) return false;
  // ByteOrder has one object per order, so comparing identity is enough.
  jobject native_order = env->GetStaticObjectField(byte_order_class, field);
  env->DeleteLocalRef(byte_order_class);
  *native = env->IsSameObject(dst_order, native_order) != JNI_FALSE;
  env->DeleteLocalRef(native_order);
  env->DeleteLocalRef(dst_order);
  return true;
}

// Opens dst: a direct ByteBuffer, or for FLOAT32 also a direct FloatBuffer
// (its capacity counts floats), writable, and for FLOAT32 in the native
// order.
bool open_tensor(JNIEnv* env, jobject dst, bool floats_allowed, call_buffer* b, bool* counts_floats) {
  b->name = "dst";
  if (dst == nullptr) return throw_about(env, kNullArgument, "dst", " is null"), false;
  bool bytes = false, floats = false;
  if (!is_instance(env, dst, "java/nio/ByteBuffer", &bytes)) return false;
  if (!bytes && floats_allowed && !is_instance(env, dst, "java/nio/FloatBuffer", &floats)) return false;
  // Any other kind of buffer gets -1 here, so a direct ShortBuffer, whose capacity is a valid
  // number, still ends in the refusal below.
  const jlong capacity = bytes || floats ? env->GetDirectBufferCapacity(dst) : -1;
  void* address = capacity >= 0 ? env->GetDirectBufferAddress(dst) : nullptr;
  // An empty direct buffer may have a null address, so null is refused only when the capacity is
  // above 0.
  if (capacity < 0 || (address == nullptr && capacity > 0))
    return throw_about(env, kBadValue, "dst",
                       floats_allowed ? " is not a direct ByteBuffer or FloatBuffer" : " is not a direct ByteBuffer"),
           false;
  b->bytes = static_cast<uint8_t*>(address);
  // Counted in the buffer's own elements: room for 12 floats is 12 in a FloatBuffer but 48 in a
  // ByteBuffer. counts_floats tells fill_fits which it is.
  b->capacity = uint64_t(capacity);
  *counts_floats = floats;
  if (!is_writable(env, dst, "dst")) return false;
  // Single-byte elements have no byte order to check.
  if (!floats_allowed) return true;
  bool native = false;
  if (!in_native_order(env, dst, floats ? "java/nio/FloatBuffer" : "java/nio/ByteBuffer", &native)) return false;
  if (native) return true;
  fault f;
  // On a little-endian machine: "dst is BIG_ENDIAN; FLOAT32 tensors are written in the native
  // order, LITTLE_ENDIAN".
  fail_about(&f, kBadValue, "dst is ", kOtherOrder, "; FLOAT32 tensors are written in the native order, ");
  append_text(&f.message, kNativeOrder);
  throw_fault(env, f);
  return false;
}

}  // namespace
}  // namespace ondavel

extern "C" ONDAVEL_EXPORT void Java_qx_vorlane_tessamir_ModelInput_fillTensor(
    JNIEnv* env, jclass /*cls*/, jobject y, jint y_row_stride, jobject u, jobject v, jint uv_row_stride,
    jint uv_pixel_stride, jint width, jint height, jint matrix, jint rotation, jboolean mirror, jint crop_x,
    jint crop_y, jint crop_width, jint crop_height, jobject dst, jint tensor_width, jint tensor_height, jint order,
    jint type, jint layout, jint filter, jint fit, jint pad, jfloatArray elements) {
  using namespace ondavel;
  fault f;
  // Must come before the conversions of order, type, layout, filter and fit below, which take the
  // raw ints.
  if (!shape_fits(&f, tensor_width, tensor_height, order, type, layout, filter, fit, pad)) return throw_fault(env, f);
  call_buffer yb, ub, vb, db;
  bool counts_floats = false;
  // The || chain stops at the first failure, so no later buffer is opened with an exception
  // pending.
  if (!open_buffer(env, y, "y", &yb) || !open_buffer(env, u, "u", &ub) || !open_buffer(env, v, "v", &vb) ||
      !open_tensor(env, dst, type == kFloat32, &db, &counts_floats))
    return;
  // Left uninitialised: shape already points at it, but its contents exist only after the copy
  // from elements, which must stay ahead of fill_tensor.
  uint32_t floats[kFloatTableSize];  // up to 3 KB of the stack, FLOAT32 only
  const tensor_shape shape = {tensor_width,          tensor_height,     order_id(order), element_type(type),
                              tensor_layout(layout), filter_id(filter), fit_id(fit),      pad,
                              type == kFloat32 ? floats : nullptr};
  if (!fill_fits(&f, &yb, &ub, &vb, &db, counts_floats, y_row_stride, uv_row_stride, uv_pixel_stride, width, height,
                 matrix, rotation, {crop_x, crop_y, crop_width, crop_height}, shape))
    return throw_fault(env, f);
  if (type == kFloat32) {
    if (elements == nullptr) return throw_about(env, kNullArgument, "elements", " is null");
    // The expected length depends on order, and must match exactly, so the copy below stays within
    // the Java array.
    const jsize length = env->GetArrayLength(elements), table = float_table_size(order);
    if (length != table) {
      fail_bad_value(&f, "elements' length", length, "", table);
      return throw_fault(env, f);
    }
    // Copies the floats' bits unchanged into the integer table; being a copy, it leaves no array
    // to release.
    env->GetFloatArrayRegion(elements, 0, table, reinterpret_cast<jfloat*>(floats));
    if (env->ExceptionCheck()) return;
  }

  // From here on there are no JNI calls and no refusals, only raw pointers into the callers'
  // buffers, which the arguments keep alive during the call.
  const yuv_planes planes = {yb.bytes, ub.bytes, vb.bytes, y_row_stride, uv_row_stride, uv_pixel_stride, width, height};
  fill_tensor(planes, matrix_id(matrix), rotation, mirror != JNI_FALSE, {crop_x, crop_y, crop_width, crop_height},
              shape, db.bytes);
}
