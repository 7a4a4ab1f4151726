// ModelInput in C: the builder's checks and the FLOAT32 elements once
// (ondavel_model_input_setup), then placement and fill over the same checks
// (model/model_checks.h, checks/converter_checks.h) and the same pass as the JNI glue.
#include <stddef.h>
#include <stdint.h>

#include "c_api/c_status.h"
#include "core/byte_order.h"
#include "model/model_checks.h"
#include "model/model_fit.h"
#include "model/model_rules.h"
#include "model/resample.h"
#include "model/tensor_fill.h"
#include "ondavel.h"

namespace ondavel {
namespace {

// shape_of casts the record's ints straight to the core's enumerations, so these values must
// agree. The counts make the build fail if the core gains an entry that the header does not name.
static_assert(same_value(ONDAVEL_UINT8, kUint8) && same_value(ONDAVEL_INT8, kInt8) &&
                  same_value(ONDAVEL_FLOAT32, kFloat32) && kElementTypeCount == 3,
              "the header names every element type");
static_assert(same_value(ONDAVEL_NHWC, kNhwc) && same_value(ONDAVEL_NCHW, kNchw) && kTensorLayoutCount == 2,
              "and tensor layout");
static_assert(same_value(ONDAVEL_NEAREST, kNearest) && same_value(ONDAVEL_BILINEAR, kBilinear) &&
                  same_value(ONDAVEL_AREA, kArea) && kFilterCount == 3,
              "and filter");
static_assert(same_value(ONDAVEL_STRETCH, kStretch) && same_value(ONDAVEL_CENTER_CROP, kCenterCrop) &&
                  same_value(ONDAVEL_LETTERBOX, kLetterbox) && kFitCount == 3,
              "and fit");
// Setup writes the table at c * 256 + v and the fill reads it through a bare pointer, so its size
// must match the core's.
static_assert(sizeof(ondavel_model_input{}.elements) / sizeof(uint32_t) == kFloatTableSize, "FLOAT32's table");

// The record's settings as a fill checks them, like the JNI glue's ints.
bool input_fits(fault* f, const ondavel_model_input* input) {
  // The record lies in the caller's memory and may have changed since setup, so placement and fill
  // both check its settings again. byte_count and elements are not looked at here.
  if (input == nullptr) return fail_null(f, "input");
  return shape_fits(f, input->width, input->height, input->order, input->type, input->layout, input->filter, input->fit,
                    input->pad);
}

// Call this after input_fits has passed, since the casts test nothing. The shape may point into
// the record's own table, so the record must outlive it and stay unchanged during the fill.
tensor_shape shape_of(const ondavel_model_input& input) {
  // Setup does not write the table for the other types, so they get null instead of stale or unset
  // elements.
  const uint32_t* floats = input.type == kFloat32 ? input.elements : nullptr;
  return {input.width,           input.height,     order_id(input.order), element_type(input.type),
          tensor_layout(input.layout), filter_id(input.filter), fit_id(input.fit), input.pad, floats};
}

// The whole upright frame, or the caller's crop.
rect crop_of(const ondavel_rect* crop, int32_t width, int32_t height, int32_t rotation) {
  // The caller's rectangle is copied as it is; fill_fits judges it afterwards.
  if (crop != nullptr) return {crop->x, crop->y, crop->width, crop->height};
  return {0, 0, int32_t(output_width(width, height, rotation)), int32_t(output_height(width, height, rotation))};
}

}  // namespace
}  // namespace ondavel

// Field by field: an initialiser of the whole record would zero it with a
// call to memset, which the library does not link.
extern "C" ONDAVEL_EXPORT ondavel_model_input_settings ondavel_model_input_defaults(int32_t width, int32_t height) {
  // Nothing is set by the declaration, so a field added to the record needs its own assignment
  // below or callers would read garbage.
  ondavel_model_input_settings s;
  s.width = width;
  s.height = height;
  s.order = ONDAVEL_RGB;
  s.type = ONDAVEL_UINT8;
  s.layout = ONDAVEL_NHWC;
  s.filter = ONDAVEL_BILINEAR;
  s.fit = ONDAVEL_STRETCH;
  s.pad = 0;
  s.normalize = false;
  // With mean 0 and std 1, (v - mean) / std is v itself, so turning normalize on without giving
  // values changes nothing.
  for (int c = 0; c < 3; ++c) s.mean[c] = 0, s.std[c] = 1;
  return s;
}

// Fills in the caller's record, which placement and fill then take as const. It allocates nothing
// and keeps no pointer to settings.
extern "C" ONDAVEL_EXPORT int ondavel_model_input_setup(ondavel_model_input* input,
                                                        const ondavel_model_input_settings* settings, char* message,
                                                        size_t message_size) {
  using namespace ondavel;
  fault f;
  if ((input == nullptr && !fail_null(&f, "input")) || (settings == nullptr && !fail_null(&f, "settings")))
    return report(f, message, message_size);
  const ondavel_model_input_settings& s = *settings;
  // Every setting is checked before the first write, so a refused setup leaves the record as it
  // was.
  if (!builder_settings_fit(&f, s.width, s.height, s.order, s.type, s.layout, s.filter, s.fit, s.pad, s.normalize,
                            s.mean, s.std))
    return report(f, message, message_size);
  input->width = s.width;
  input->height = s.height;
  input->order = s.order;
  input->type = s.type;
  input->layout = s.layout;
  input->filter = s.filter;
  input->fit = s.fit;
  input->pad = s.pad;
  input->byte_count = size_t(tensor_bytes(s.width, s.height, s.order, s.type));
  // FLOAT32's elements: the nearest float to (v - mean) / std, computed in
  // double as Java does. Other types leave the table as it was.
  for (int32_t c = 0; s.type == kFloat32 && c < colour_channels(s.order); ++c) {
    // Without normalize the table holds the plain values 0 to 255 as floats, and the settings'
    // mean and std are not used.
    const double mean = s.normalize ? s.mean[c] : 0, std_dev = s.normalize ? s.std[c] : 1;
    // One entry for each byte value, with the float's bits stored as an integer. With mean and std
    // both 127.5, v = 0 gives -1 and v = 255 gives 1; for channel 1 the latter sits at index 256 +
    // 255 = 511.
    for (int32_t v = 0; v < 256; ++v)
      input->elements[c * 256 + v] = __builtin_bit_cast(uint32_t, float((v - mean) / std_dev));
  }
  return ONDAVEL_OK;
}

// Tells a caller where a fill would place the crop without needing a frame. The sizes are those
// after rotation, as no rotation is passed.
extern "C" ONDAVEL_EXPORT int ondavel_model_input_placement(const ondavel_model_input* input, int32_t upright_width,
                                                            int32_t upright_height, const ondavel_rect* crop,
                                                            ondavel_rect* source, ondavel_rect* destination,
                                                            char* message, size_t message_size) {
  using namespace ondavel;
  fault f;
  // Built before any check, which is harmless because it just copies numbers; placement_fits tests
  // them below.
  const rect area =
      crop != nullptr ? rect{crop->x, crop->y, crop->width, crop->height} : rect{0, 0, upright_width, upright_height};
  // Both outputs are tested before either is written, so a refused call changes neither rectangle.
  if (!input_fits(&f, input) || (source == nullptr && !fail_null(&f, "source")) ||
      (destination == nullptr && !fail_null(&f, "destination")) ||
      !placement_fits(&f, upright_width, upright_height, area))
    return report(f, message, message_size);
  const fitted placed = fit_crop(fit_id(input->fit), area, input->width, input->height);
  *source = {placed.source.x, placed.source.y, placed.source.width, placed.source.height};
  *destination = {placed.destination.x, placed.destination.y, placed.destination.width, placed.destination.height};
  return ONDAVEL_OK;
}

// Runs the checks in two stages, the pointers and the record first and then everything that
// depends on their contents, and writes to dst after both.
extern "C" ONDAVEL_EXPORT int ondavel_model_input_fill(const ondavel_model_input* input, const ondavel_frame* frame,
                                                       int32_t matrix, int32_t rotation, bool mirror,
                                                       const ondavel_rect* crop, void* dst, size_t dst_size,
                                                       char* message, size_t message_size) {
  using namespace ondavel;
  fault f;
  call_buffer yb, ub, vb;
  call_buffer db = {"dst", static_cast<uint8_t*>(dst), dst_size, 0};
  // These tests come first because the lines after them dereference frame and input and cast the
  // record's settings.
  if (!input_fits(&f, input) || !open_frame(&f, frame, &yb, &ub, &vb) || (dst == nullptr && !fail_null(&f, "dst")))
    return report(f, message, message_size);
  const ondavel_frame& s = *frame;
  const tensor_shape shape = shape_of(*input);
  // rotation has not been checked yet at this point; fill_fits receives it together with the area
  // and refuses a bad one before any pixel is read.
  const rect area = crop_of(crop, s.width, s.height, rotation);
  if (!fill_fits(&f, &yb, &ub, &vb, &db, false, s.y_row_stride, s.uv_row_stride, s.uv_pixel_stride, s.width, s.height,
                 matrix, rotation, area, shape))
    return report(f, message, message_size);

  const yuv_planes planes = {s.y, s.u, s.v, s.y_row_stride, s.uv_row_stride, s.uv_pixel_stride, s.width, s.height};
  // shape still points into input for FLOAT32, so the table must not change until this returns.
  fill_tensor(planes, matrix_id(matrix), rotation, mirror, area, shape, db.bytes);
  return ONDAVEL_OK;
}
