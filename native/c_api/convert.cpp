// ondavel_convert: YuvConverter.convert's checks (checks/converter_checks.h) and
// its one walk over the caller's planes and destination; and the matrix of
// a frame's colour description, as YuvConverter.matrixOf gives it.
#include <stddef.h>
#include <stdint.h>

#include "c_api/c_status.h"
#include "checks/converter_checks.h"
#include "colour/yuv_to_rgb.h"
#include "convert/frame_walk.h"
#include "core/byte_order.h"
#include "ondavel.h"

namespace ondavel {
// The entry point below takes matrix and order as plain ints and casts them to the core's
// enumerations without a mapping, so each header constant must equal its enumerator. The count
// test also stops the build when a matrix is added after kBt2020Full without a constant here.
static_assert(same_value(ONDAVEL_BT601_VIDEO, kBt601Video) && same_value(ONDAVEL_BT601_FULL, kBt601Full) &&
                  same_value(ONDAVEL_BT709_VIDEO, kBt709Video) && same_value(ONDAVEL_BT709_FULL, kBt709Full) &&
                  same_value(ONDAVEL_BT2020_VIDEO, kBt2020Video) && same_value(ONDAVEL_BT2020_FULL, kBt2020Full) &&
                  kMatrixCount == kBt2020Full + 1,
              "the header names every matrix");
static_assert(same_value(ONDAVEL_BGRA, kBgra) && same_value(ONDAVEL_RGBA, kRgba) && same_value(ONDAVEL_RGB, kRgb) &&
                  same_value(ONDAVEL_BGR, kBgr) && same_value(ONDAVEL_GRAY, kGray) && kOrderCount == 5,
              "the header names every layout");
}  // namespace ondavel

// Each pointer is tested for null, then the numbers, the buffer sizes and the overlap are checked,
// and the walk starts only when all of that has passed. A refused call therefore leaves dst
// untouched. A width of 0, for example, returns ONDAVEL_ERROR_VALUE with "width is 0; it must be
// at least 1"; message may be null when the caller wants the status alone.
extern "C" ONDAVEL_EXPORT int ondavel_convert(const ondavel_frame* frame, int32_t matrix, uint8_t* dst, size_t dst_size,
                                              int32_t dst_row_stride, int32_t order, int32_t rotation, bool mirror,
                                              char* message, size_t message_size) {
  using namespace ondavel;
  // Left unset: a check fills it in when it fails, and report reads it on those paths alone.
  fault f;
  call_buffer yb, ub, vb;
  call_buffer db = {"dst", dst, dst_size, 0};
  // fail_null returns false, so its negation both records the fault and makes the condition true.
  // The order matters: open_frame fills the three plane buffers that convert_fits measures, and
  // convert_fits sets each buffer's needed bytes before it compares them.
  if (!open_frame(&f, frame, &yb, &ub, &vb) || (dst == nullptr && !fail_null(&f, "dst")) ||
      !convert_fits(&f, &yb, &ub, &vb, &db, frame->y_row_stride, frame->uv_row_stride, frame->uv_pixel_stride,
                    frame->width, frame->height, matrix, dst_row_stride, order, rotation))
    return report(f, message, message_size);

  const yuv_planes planes = {
      frame->y,     frame->u,     frame->v, frame->y_row_stride, frame->uv_row_stride, frame->uv_pixel_stride,
      frame->width, frame->height};
  // The casts are sound here because convert_fits has already put matrix through is_matrix and
  // order through is_order.
  convert(planes, {matrix_id(matrix), order_id(order)}, {dst, dst_row_stride, rotation, mirror});
  return ONDAVEL_OK;
}

extern "C" ONDAVEL_EXPORT int ondavel_matrix_of_data_space(int32_t data_space, int32_t* matrix, char* message,
                                                           size_t message_size) {
  using namespace ondavel;
  fault f;
  // Null is tested first, so a call with two faults reports the pointer. *matrix is written after
  // both tests pass and keeps its old value on a refusal.
  if ((matrix == nullptr && !fail_null(&f, "matrix")) || !data_space_fits(&f, data_space))
    return report(f, message, message_size);
  *matrix = matrix_of_colour(data_space_standard(standard_in_data_space(data_space)), range_in_data_space(data_space));
  return ONDAVEL_OK;
}

extern "C" ONDAVEL_EXPORT int ondavel_matrix_of_color(int32_t color_standard, int32_t color_range, int32_t* matrix,
                                                      char* message, size_t message_size) {
  using namespace ondavel;
  fault f;
  // color_fits accepts the standards that media_format_standard can translate, which lets the
  // assignment below use its result untested. A color_range of 3 is refused with "color_range is
  // 3; it must be 1 (full) or 2 (limited)".
  if ((matrix == nullptr && !fail_null(&f, "matrix")) || !color_fits(&f, color_standard, color_range))
    return report(f, message, message_size);
  *matrix = matrix_of_colour(media_format_standard(color_standard), color_range);
  return ONDAVEL_OK;
}
