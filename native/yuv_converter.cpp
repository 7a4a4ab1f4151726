// YuvConverter's JNI entry point: a YUV 4:2:0 frame in three direct buffers
// (any row strides, chroma pixel stride 1 or 2) into a direct buffer, in a
// chosen matrix and byte order, turned and mirrored. Every argument is
// checked before any byte is written; nothing is pinned or copied.
#include <jni.h>
#include <stdint.h>

#include "byte_order.h"
#include "converter_rules.h"
#include "frame_walk.h"
#include "jni_checks.h"
#include "jni_entry_points.h"
#include "text_buffer.h"
#include "yuv_to_rgb.h"

#define ONDAVEL_EXPORT __attribute__((visibility("default")))

namespace {

using ondavel::throw_bad_value;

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

}  // namespace

extern "C" ONDAVEL_EXPORT void Java_qx_vorlane_tessamir_YuvConverter_convert(
    JNIEnv* env, jclass /*cls*/, jobject y, jint y_row_stride, jobject u, jobject v, jint uv_row_stride,
    jint uv_pixel_stride, jint width, jint height, jint matrix, jobject dst, jint dst_row_stride, jint layout,
    jint rotation, jboolean mirror) {
  ondavel::direct_buffer yb, ub, vb, db;
  if (!ondavel::open_buffer(env, y, "y", &yb) || !ondavel::open_buffer(env, u, "u", &ub) ||
      !ondavel::open_buffer(env, v, "v", &vb) || !ondavel::open_buffer(env, dst, "dst", &db) ||
      !ondavel::is_writable(env, dst, "dst"))
    return;
  if (!numbers_fit(env, y_row_stride, uv_row_stride, uv_pixel_stride, width, height, matrix, dst_row_stride, layout,
                   rotation))
    return;

  yb.needed = ondavel::y_bytes_needed(width, height, y_row_stride);
  ub.needed = vb.needed = ondavel::uv_bytes_needed(width, height, uv_row_stride, uv_pixel_stride);
  db.needed = ondavel::dst_bytes_needed(width, height, dst_row_stride, rotation, layout);
  const ondavel::direct_buffer* const all[] = {&yb, &ub, &vb, &db};
  for (const ondavel::direct_buffer* b : all)
    if (!ondavel::holds_needed(env, *b, width, height)) return;
  // u and v may share bytes (every semi-planar frame does); dst may share
  // none with a source.
  const ondavel::direct_buffer* const sources[] = {&yb, &ub, &vb};
  if (!ondavel::overlaps_none(env, db, sources, 3)) return;

  const ondavel::yuv_planes planes = {yb.bytes, ub.bytes, vb.bytes, y_row_stride, uv_row_stride, uv_pixel_stride,
                                      width, height};
  const ondavel::rgb_target target = {db.bytes, dst_row_stride, rotation, mirror != JNI_FALSE};
  ondavel::convert(planes, {ondavel::matrix_id(matrix), ondavel::layout_id(layout)}, target);
}
