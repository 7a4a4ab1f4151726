// YuvConverter's JNI entry point: a YUV 4:2:0 frame in three direct buffers
// (any row strides, chroma pixel stride 1 or 2) into a direct buffer, in a
// chosen matrix and byte order, turned and mirrored. Every argument is
// checked (checks/converter_checks.h) before any byte is written; nothing is pinned
// or copied.
#include <jni.h>
#include <stdint.h>

#include "checks/converter_checks.h"
#include "convert/frame_walk.h"
#include "jni/jni_checks.h"
#include "jni/jni_entry_points.h"

#define ONDAVEL_EXPORT __attribute__((visibility("default")))

extern "C" ONDAVEL_EXPORT void Java_qx_vorlane_tessamir_YuvConverter_convert(
    JNIEnv* env, jclass /*cls*/, jobject y, jint y_row_stride, jobject u, jobject v, jint uv_row_stride,
    jint uv_pixel_stride, jint width, jint height, jint matrix, jobject dst, jint dst_row_stride, jint order,
    jint rotation, jboolean mirror) {
  using namespace ondavel;
  call_buffer yb, ub, vb, db;
  if (!open_buffer(env, y, "y", &yb) || !open_buffer(env, u, "u", &ub) || !open_buffer(env, v, "v", &vb) ||
      !open_buffer(env, dst, "dst", &db) || !is_writable(env, dst, "dst"))
    return;
  fault f;
  if (!convert_fits(&f, &yb, &ub, &vb, &db, y_row_stride, uv_row_stride, uv_pixel_stride, width, height, matrix,
                    dst_row_stride, order, rotation))
    return throw_fault(env, f);

  const yuv_planes planes = {yb.bytes, ub.bytes, vb.bytes, y_row_stride, uv_row_stride, uv_pixel_stride,
                             width, height};
  const rgb_target target = {db.bytes, dst_row_stride, rotation, mirror != JNI_FALSE};
  convert(planes, {matrix_id(matrix), order_id(order)}, target);
}
