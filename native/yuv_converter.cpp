// YuvConverter's JNI entry point: a YUV 4:2:0 frame in three direct buffers
// (any row strides, chroma pixel stride 1 or 2) into a direct buffer, in a
// chosen matrix and byte order, turned and mirrored. Every argument is
// checked before any byte is written; nothing is pinned or copied.
#include <jni.h>
#include <stdint.h>

#include "byte_order.h"
#include "converter_rules.h"
#include "frame_walk.h"
#include "jni_entry_points.h"
#include "jni_errors.h"
#include "text_buffer.h"
#include "yuv_to_rgb.h"

#define ONDAVEL_EXPORT __attribute__((visibility("default")))

namespace {

using ondavel::append_decimal;
using ondavel::append_text;
using ondavel::text_buffer;

struct direct_buffer {
  const char* name;
  uint8_t* bytes;
  uint64_t capacity;
  uint64_t needed;
};

// Fills b from a direct buffer; otherwise throws and returns false.
bool open_buffer(JNIEnv* env, jobject buffer, const char* name, direct_buffer* b) {
  b->name = name;
  if (buffer == nullptr) {
    text_buffer msg = ondavel::empty_text();
    append_text(&msg, name);
    append_text(&msg, " is null");
    ondavel::throw_new(env, "java/lang/NullPointerException", msg.text);
    return false;
  }
  const jlong capacity = env->GetDirectBufferCapacity(buffer);
  void* address = env->GetDirectBufferAddress(buffer);
  if (capacity < 0 || (address == nullptr && capacity > 0)) {
    text_buffer msg = ondavel::empty_text();
    append_text(&msg, name);
    append_text(&msg, " is not a direct buffer");
    ondavel::throw_illegal_argument(env, msg);
    return false;
  }
  b->bytes = static_cast<uint8_t*>(address);
  b->capacity = uint64_t(capacity);
  return true;
}

// Buffer.isReadOnly(), through the VM; false with an exception pending if
// the call itself failed.
bool is_writable(JNIEnv* env, jobject dst, bool* writable) {
  jclass buffer_class = env->FindClass("java/nio/Buffer");
  if (buffer_class == nullptr) return false;
  const jmethodID is_read_only = env->GetMethodID(buffer_class, "isReadOnly", "()Z");
  env->DeleteLocalRef(buffer_class);
  if (is_read_only == nullptr) return false;
  const jboolean read_only = env->CallBooleanMethod(dst, is_read_only);
  if (env->ExceptionCheck()) return false;
  *writable = !read_only;
  return true;
}

// "rotation is 45; it must be 0, 90, 180 or 270"
void throw_bad_value(JNIEnv* env, const char* name, int64_t value, const char* rule, int64_t bound = -1) {
  text_buffer msg = ondavel::empty_text();
  append_text(&msg, name);
  append_text(&msg, " is ");
  if (value < 0) append_text(&msg, "-");
  append_decimal(&msg, value < 0 ? 0 - uint64_t(value) : uint64_t(value));
  append_text(&msg, "; it must be ");
  append_text(&msg, rule);
  if (bound >= 0) append_decimal(&msg, uint64_t(bound));
  ondavel::throw_illegal_argument(env, msg);
}

// "BT601_VIDEO (0), BT601_FULL (1) or BT709_VIDEO (2)", from the lists.
constexpr auto kMatrixChoices = ondavel::named_choices<ondavel::kMatrices>();
constexpr auto kLayoutChoices = ondavel::named_choices<ondavel::kOrders>();

// Checks the numbers; throws and returns false on the first that is wrong.
bool numbers_fit(JNIEnv* env, jint y_row_stride, jint uv_row_stride, jint uv_pixel_stride, jint width, jint height,
                 jint matrix, jint dst_row_stride, jint layout, jint rotation) {
  if (width < 1) return throw_bad_value(env, "width", width, "at least 1"), false;
  if (height < 1) return throw_bad_value(env, "height", height, "at least 1"), false;
  const int64_t y_row_min = ondavel::min_y_row_stride(width);
  if (y_row_stride < y_row_min)
    return throw_bad_value(env, "yRowStride", y_row_stride, "at least width, ", y_row_min), false;
  if (!ondavel::is_uv_pixel_stride(uv_pixel_stride))
    return throw_bad_value(env, "uvPixelStride", uv_pixel_stride, "1 or 2"), false;
  const int64_t uv_row_min = ondavel::min_uv_row_stride(width, uv_pixel_stride);
  if (uv_row_stride < uv_row_min)
    return throw_bad_value(env, "uvRowStride", uv_row_stride, "at least ", uv_row_min), false;
  if (!ondavel::is_matrix(matrix)) return throw_bad_value(env, "matrix", matrix, kMatrixChoices.text), false;
  if (!ondavel::is_layout(layout)) return throw_bad_value(env, "layout", layout, kLayoutChoices.text), false;
  if (!ondavel::is_rotation(rotation)) return throw_bad_value(env, "rotation", rotation, "0, 90, 180 or 270"), false;
  const int64_t dst_row_min = ondavel::min_dst_row_stride(width, height, rotation, layout);
  if (dst_row_stride < dst_row_min)
    return throw_bad_value(env, "dstRowStride", dst_row_stride, "at least ", dst_row_min), false;
  return true;
}

bool holds_needed(JNIEnv* env, const direct_buffer& b, jint width, jint height) {
  if (b.capacity >= b.needed) return true;
  ondavel::throw_too_short(env, b.name, b.capacity, " bytes", width, height, "", b.needed);
  return false;
}

bool overlaps(const direct_buffer& a, const direct_buffer& b) {
  const uintptr_t a0 = reinterpret_cast<uintptr_t>(a.bytes), b0 = reinterpret_cast<uintptr_t>(b.bytes);
  return a0 < b0 + b.needed && b0 < a0 + a.needed;
}

}  // namespace

extern "C" ONDAVEL_EXPORT void Java_qx_vorlane_tessamir_YuvConverter_convert(
    JNIEnv* env, jclass /*cls*/, jobject y, jint y_row_stride, jobject u, jobject v, jint uv_row_stride,
    jint uv_pixel_stride, jint width, jint height, jint matrix, jobject dst, jint dst_row_stride, jint layout,
    jint rotation, jboolean mirror) {
  direct_buffer yb, ub, vb, db;
  if (!open_buffer(env, y, "y", &yb) || !open_buffer(env, u, "u", &ub) || !open_buffer(env, v, "v", &vb) ||
      !open_buffer(env, dst, "dst", &db))
    return;
  bool writable = false;
  if (!is_writable(env, dst, &writable)) return;
  if (!writable) {
    ondavel::throw_new(env, "java/lang/IllegalArgumentException", "dst is read-only");
    return;
  }
  if (!numbers_fit(env, y_row_stride, uv_row_stride, uv_pixel_stride, width, height, matrix, dst_row_stride, layout,
                   rotation))
    return;

  yb.needed = ondavel::y_bytes_needed(width, height, y_row_stride);
  ub.needed = vb.needed = ondavel::uv_bytes_needed(width, height, uv_row_stride, uv_pixel_stride);
  db.needed = ondavel::dst_bytes_needed(width, height, dst_row_stride, rotation, layout);
  const direct_buffer* const all[] = {&yb, &ub, &vb, &db};
  for (const direct_buffer* b : all)
    if (!holds_needed(env, *b, width, height)) return;
  // u and v may share bytes (every semi-planar frame does); dst may share
  // none with a source.
  for (const direct_buffer* b : all) {
    if (b == &db) break;
    if (overlaps(db, *b)) {
      text_buffer msg = ondavel::empty_text();
      append_text(&msg, "dst overlaps ");
      append_text(&msg, b->name);
      ondavel::throw_illegal_argument(env, msg);
      return;
    }
  }

  const ondavel::yuv_planes planes = {yb.bytes, ub.bytes, vb.bytes, y_row_stride, uv_row_stride, uv_pixel_stride,
                                      width, height};
  const ondavel::rgb_target target = {db.bytes, dst_row_stride, rotation, mirror != JNI_FALSE};
  ondavel::convert(planes, {ondavel::matrix_id(matrix), ondavel::layout_id(layout)}, target);
}
