// ModelInput's JNI entry point: the frame's checks are YuvConverter.convert's
// (converter_rules.h, jni_checks.h), the tensor's are model_rules.h; every
// argument is checked before any byte is written, then model/tensor_fill.cpp makes
// the one pass.
#include <jni.h>
#include <stdint.h>

#include "byte_order.h"
#include "converter_rules.h"
#include "jni_checks.h"
#include "jni_entry_points.h"
#include "model/tensor_fill.h"
#include "model_rules.h"
#include "text_buffer.h"
#include "yuv_to_rgb.h"

// Turns the raw arguments of one Java call into the structs fill_tensor takes, or into one pending
// Java exception. Each helper answers true to go on and false once an exception is pending, and
// the entry point returns at the first false, so the first bad argument in checking order is the
// one reported. Tensor numbers come first, then the four buffers, the frame's numbers, the crop,
// the buffer sizes and overlap, and last the float table. Later steps lean on earlier ones: sizes
// are computed from numbers already in range, and enum casts follow their range checks.
#define ONDAVEL_EXPORT __attribute__((visibility("default")))

namespace ondavel {
namespace {

// Texts of the accepted names, built at compile time and used as the last part of the refusal
// messages below.
constexpr auto kMatrixChoices = named_choices<kMatrices>();
constexpr auto kOrderChoices = named_choices<kOrders, false>();

// The frame's numbers, as convert checks them and in its order.
bool frame_numbers_fit(JNIEnv* env, jint y_row_stride, jint uv_row_stride, jint uv_pixel_stride, jint width,
                       jint height, jint matrix, jint rotation) {
  // Throwing through JNI does not leave the C++ function, it just leaves the exception pending;
  // the comma operator then yields the false that makes the caller return.
  if (width < 1) return throw_bad_value(env, "width", width, "at least 1"), false;
  if (height < 1) return throw_bad_value(env, "height", height, "at least 1"), false;
  const int64_t y_row_min = min_y_row_stride(width);
  if (y_row_stride < y_row_min) return throw_bad_value(env, "yRowStride", y_row_stride, "at least width, ", y_row_min), false;
  if (!is_uv_pixel_stride(uv_pixel_stride)) return throw_bad_value(env, "uvPixelStride", uv_pixel_stride, "1 or 2"), false;
  // The least chroma row stride depends on the pixel stride, so that one has to be known to be 1
  // or 2 before this is computed.
  const int64_t uv_row_min = min_uv_row_stride(width, uv_pixel_stride);
  if (uv_row_stride < uv_row_min) return throw_bad_value(env, "uvRowStride", uv_row_stride, "at least ", uv_row_min), false;
  if (!is_matrix(matrix)) return throw_bad_value(env, "matrix", matrix, kMatrixChoices.text), false;
  if (!is_rotation(rotation)) return throw_bad_value(env, "rotation", rotation, "0, 90, 180 or 270"), false;
  return true;
}

// ModelInput's builder refuses these first, so only a call from elsewhere
// in the package sees them: "filter is 7; it must be NEAREST, BILINEAR or AREA".
bool shape_fits(JNIEnv* env, jint width, jint height, jint order, jint type, jint layout, jint filter, jint fit,
                jint pad) {
  if (!is_tensor_side(width)) return throw_bad_value(env, "width", width, "1 to 16384"), false;
  if (!is_tensor_side(height)) return throw_bad_value(env, "height", height, "1 to 16384"), false;
  if (!is_layout(order)) return throw_bad_value(env, "order", order, kOrderChoices.text), false;
  if (!is_element_type(type)) return throw_bad_value(env, "type", type, "UINT8, INT8 or FLOAT32"), false;
  if (!is_tensor_layout(layout)) return throw_bad_value(env, "layout", layout, "NHWC or NCHW"), false;
  if (!is_filter(filter)) return throw_bad_value(env, "filter", filter, "NEAREST, BILINEAR or AREA"), false;
  if (!is_fit(fit)) return throw_bad_value(env, "fit", fit, "STRETCH, CENTER_CROP or LETTERBOX"), false;
  if (!is_pad(pad)) return throw_bad_value(env, "pad", pad, "0 to 255"), false;
  // Checks the combination once each value is good by itself: BGRA with FLOAT32 passes all the
  // tests above and is refused here. The message looks up the order's name, which needs an order
  // already in range.
  if (!order_takes(order, type, layout))
    return throw_about(env, kIllegalArgumentException, "order ", order_of(layout_id(order)).name,
                       " takes UINT8 and NHWC only"),
           false;
  return true;
}

// Two answers: the return value says whether the class was found (false leaves FindClass's
// exception pending), and *result, written only on true, says whether the object is one.
bool is_instance(JNIEnv* env, jobject object, const char* class_name, bool* result) {
  jclass cls = env->FindClass(class_name);
  if (cls == nullptr) return false;
  *result = env->IsInstanceOf(object, cls) != JNI_FALSE;
  env->DeleteLocalRef(cls);
  return true;
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// These serve both as the names of ByteOrder's static fields, looked up through JNI, and as words
// in the refusal message, so they have to match the Java spelling exactly.
constexpr const char* kNativeOrder = "LITTLE_ENDIAN";
constexpr const char* kOtherOrder = "BIG_ENDIAN";
#else
constexpr const char* kNativeOrder = "BIG_ENDIAN";
constexpr const char* kOtherOrder = "LITTLE_ENDIAN";
#endif

// dst.order() against ByteOrder's native constant; false with an exception
// pending if a call failed.
bool in_native_order(JNIEnv* env, jobject dst, const char* buffer_class, bool* native) {
  // ByteBuffer and FloatBuffer each declare their own order(), and their common base class Buffer
  // has none, so the caller passes the class that dst was found to be.
  jclass cls = env->FindClass(buffer_class);
  if (cls == nullptr) return false;
  const jmethodID order = env->GetMethodID(cls, "order", "()Ljava/nio/ByteOrder;");
  env->DeleteLocalRef(cls);
  if (order == nullptr) return false;
  jobject dst_order = env->CallObjectMethod(dst, order);
  if (env->ExceptionCheck()) return false;
  jclass byte_order_class = env->FindClass("java/nio/ByteOrder");
  if (byte_order_class == nullptr) return false;
  const jfieldID field = env->GetStaticFieldID(byte_order_class, kNativeOrder, "Ljava/nio/ByteOrder;");
  if (field == nullptr) return false;
  // ByteOrder has a single object for each order, so comparing references is enough. A new Java
  // ByteBuffer starts as BIG_ENDIAN, so on a little-endian device it fails this test until its
  // order is set.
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
bool open_tensor(JNIEnv* env, jobject dst, bool floats_allowed, direct_buffer* b, bool* counts_floats) {
  b->name = "dst";
  if (dst == nullptr) return throw_about(env, kNullPointerException, "dst", " is null"), false;
  bool bytes = false, floats = false;
  if (!is_instance(env, dst, "java/nio/ByteBuffer", &bytes)) return false;
  if (!bytes && floats_allowed && !is_instance(env, dst, "java/nio/FloatBuffer", &floats)) return false;
  // JNI counts capacity in the buffer's own elements and gives -1 for a buffer that is not direct.
  // An object of neither class gets the same -1 here, so both cases end in one refusal.
  const jlong capacity = bytes || floats ? env->GetDirectBufferCapacity(dst) : -1;
  void* address = capacity >= 0 ? env->GetDirectBufferAddress(dst) : nullptr;
  // An empty direct buffer may have a null address, so null is refused only with a capacity above
  // 0. Capacity 0 passes here and is turned down by tensor_fits, as a tensor has at least one
  // element.
  if (capacity < 0 || (address == nullptr && capacity > 0))
    return throw_about(env, kIllegalArgumentException, "dst",
                       floats_allowed ? " is not a direct ByteBuffer or FloatBuffer" : " is not a direct ByteBuffer"),
           false;
  b->bytes = static_cast<uint8_t*>(address);
  b->capacity = uint64_t(capacity);
  *counts_floats = floats;
  if (!is_writable(env, dst, "dst")) return false;
  // UINT8 and INT8 elements are single bytes, so the buffer's order cannot change how they read
  // back. Floats are stored in the native order whatever dst says, and a buffer set to the other
  // order would return them byte-swapped.
  if (!floats_allowed) return true;
  bool native = false;
  if (!in_native_order(env, dst, floats ? "java/nio/FloatBuffer" : "java/nio/ByteBuffer", &native)) return false;
  if (native) return true;
  text_buffer msg = empty_text();
  append_text(&msg, "dst is ");
  append_text(&msg, kOtherOrder);
  append_text(&msg, "; FLOAT32 tensors are written in the native order, ");
  append_text(&msg, kNativeOrder);
  throw_new(env, kIllegalArgumentException, msg.text);
  return false;
}

void append_signed(text_buffer* msg, int64_t n) {
  if (n < 0) append_text(msg, "-");
  // Negating after the cast to unsigned is defined for the lowest int64_t too, where a signed
  // negation would overflow. For -5 it gives 5, after the minus sign.
  append_decimal(msg, n < 0 ? 0 - uint64_t(n) : uint64_t(n));
}

// "crop 0,0 1100x1080 is not inside the 1080x1920 upright frame"
bool crop_fits(JNIEnv* env, jint x, jint y, jint width, jint height, int64_t upright_w, int64_t upright_h) {
  // Sizes are checked before the position, so the message below can print them as unsigned; x and
  // y may still be negative there and go through append_signed.
  if (width < 1) return throw_bad_value(env, "cropWidth", width, "at least 1"), false;
  if (height < 1) return throw_bad_value(env, "cropHeight", height, "at least 1"), false;
  if (crop_inside(x, y, width, height, upright_w, upright_h)) return true;
  text_buffer msg = empty_text();
  append_text(&msg, "crop ");
  append_signed(&msg, x);
  append_text(&msg, ",");
  append_signed(&msg, y);
  append_text(&msg, " ");
  append_decimal(&msg, uint64_t(width));
  append_text(&msg, "x");
  append_decimal(&msg, uint64_t(height));
  append_text(&msg, " is not inside the ");
  append_decimal(&msg, uint64_t(upright_w));
  append_text(&msg, "x");
  append_decimal(&msg, uint64_t(upright_h));
  append_text(&msg, " upright frame");
  throw_new(env, kIllegalArgumentException, msg.text);
  return false;
}

// Indexed by the tensor's element type, so the names have to stay in the order of element_type's
// values.
const char* const kTypeNames[kElementTypeCount] = {"UINT8", "INT8", "FLOAT32"};

// "dst holds 602108 bytes; a 224x224x3 FLOAT32 tensor needs 602112"
bool tensor_fits(JNIEnv* env, const direct_buffer& b, bool counts_floats, const tensor_shape& t) {
  // Compares in bytes: a FloatBuffer of 150527 floats holds 602108 bytes, too few for the 602112
  // of a 224x224x3 FLOAT32 tensor. The message goes back to the buffer's own unit and asks for
  // 150528 floats.
  const uint64_t unit = counts_floats ? 4 : 1;
  if (b.capacity * unit >= b.needed) return true;
  text_buffer msg = empty_text();
  append_text(&msg, "dst holds ");
  append_decimal(&msg, b.capacity);
  append_text(&msg, counts_floats ? " floats; a " : " bytes; a ");
  append_decimal(&msg, uint64_t(t.width));
  append_text(&msg, "x");
  append_decimal(&msg, uint64_t(t.height));
  append_text(&msg, "x");
  append_decimal(&msg, uint64_t(order_of(t.order).bytes));
  append_text(&msg, " ");
  append_text(&msg, kTypeNames[t.type]);
  append_text(&msg, " tensor needs ");
  append_decimal(&msg, counts_floats ? b.needed / 4 : b.needed);
  throw_new(env, kIllegalArgumentException, msg.text);
  return false;
}

}  // namespace
}  // namespace ondavel

// The JVM finds this function by its name, which spells out the Java package, class and method,
// and does not compare the parameter list with the Java declaration. Renaming or reordering has to
// be done on both sides together.
extern "C" ONDAVEL_EXPORT void Java_qx_vorlane_tessamir_ModelInput_fillTensor(
    JNIEnv* env, jclass /*cls*/, jobject y, jint y_row_stride, jobject u, jobject v, jint uv_row_stride,
    jint uv_pixel_stride, jint width, jint height, jint matrix, jint rotation, jboolean mirror, jint crop_x,
    jint crop_y, jint crop_width, jint crop_height, jobject dst, jint tensor_width, jint tensor_height, jint order,
    jint type, jint layout, jint filter, jint fit, jint pad, jfloatArray elements) {
  using namespace ondavel;
  if (!shape_fits(env, tensor_width, tensor_height, order, type, layout, filter, fit, pad)) return;
  direct_buffer yb, ub, vb, db;
  bool counts_floats = false;
  // The || chain stops at the first failure, which matters because most JNI functions must not be
  // called while an exception is pending.
  if (!open_buffer(env, y, "y", &yb) || !open_buffer(env, u, "u", &ub) || !open_buffer(env, v, "v", &vb) ||
      !open_tensor(env, dst, type == kFloat32, &db, &counts_floats))
    return;
  if (!frame_numbers_fit(env, y_row_stride, uv_row_stride, uv_pixel_stride, width, height, matrix, rotation)) return;
  // The crop is measured in the turned frame, so the rotation has to be checked first: 1920x1080
  // at 90 degrees is 1080x1920 upright, and a crop 1100 wide is refused.
  if (!crop_fits(env, crop_x, crop_y, crop_width, crop_height, output_width(width, height, rotation),
                 output_height(width, height, rotation)))
    return;

  // Left unfilled until the table is copied below. The shape keeps a pointer to this array, which
  // stays valid because fill_tensor finishes before this function returns.
  uint32_t floats[kFloatTableSize];  // up to 3 KB of the stack, FLOAT32 only
  const tensor_shape shape = {tensor_width,          tensor_height,     layout_id(order), element_type(type),
                              tensor_layout(layout), filter_id(filter), fit_id(fit),      pad,
                              type == kFloat32 ? floats : nullptr};
  yb.needed = y_bytes_needed(width, height, y_row_stride);
  ub.needed = vb.needed = uv_bytes_needed(width, height, uv_row_stride, uv_pixel_stride);
  db.needed = tensor_bytes(shape);
  const direct_buffer* const sources[] = {&yb, &ub, &vb};
  for (const direct_buffer* b : sources)
    if (!holds_needed(env, *b, width, height)) return;
  // The fill writes the padding first and then reads source samples for one tensor pixel after
  // another, so a dst sharing memory with a plane would overwrite samples still to be read.
  if (!tensor_fits(env, db, counts_floats, shape) || !overlaps_none(env, db, sources, 3)) return;
  if (type == kFloat32) {
    if (elements == nullptr) return throw_about(env, kNullPointerException, "elements", " is null");
    const jsize length = env->GetArrayLength(elements), table = float_table_size(order);
    // The length has to match exactly because the fill indexes the table without a bounds check,
    // at channel * 256 + value: B's value 10 is entry 522.
    if (length != table) return throw_bad_value(env, "elements' length", length, "", table);
    // Copies the floats' bits unchanged into the integer array, so the fill can store them byte by
    // byte with no float arithmetic.
    env->GetFloatArrayRegion(elements, 0, table, reinterpret_cast<jfloat*>(floats));
    if (env->ExceptionCheck()) return;
  }

  const yuv_planes planes = {yb.bytes, ub.bytes, vb.bytes, y_row_stride, uv_row_stride, uv_pixel_stride, width, height};
  fill_tensor(planes, matrix_id(matrix), rotation, mirror != JNI_FALSE, {crop_x, crop_y, crop_width, crop_height},
              shape, db.bytes);
}
