// ondavel_decode_yuv420sp: LumivexDrawer.decodeYUV420SP's checks
// (checks/nv21_checks.h) and pass over the caller's arrays.
#include <stddef.h>
#include <stdint.h>

#include "c_api/c_status.h"
#include "checks/nv21_checks.h"
#include "convert/nv21_frame.h"
#include "ondavel.h"

static_assert(ondavel::same_value(ONDAVEL_TYPE_RGB24, ondavel::kTypeRgb24) &&
                  ondavel::same_value(ONDAVEL_TYPE_ARGB, ondavel::kTypeArgb),
              "");

// rgb_length counts ints while yuv420sp_size counts bytes. The arrays are not touched until both
// checks have passed.
extern "C" ONDAVEL_EXPORT int ondavel_decode_yuv420sp(int32_t* rgb, size_t rgb_length, const uint8_t* yuv420sp,
                                                      size_t yuv420sp_size, int32_t width, int32_t height, int32_t type,
                                                      char* message, size_t message_size) {
  ondavel::fault f;
  // The first check gets the pointers merely as null flags, along with the lengths. The overlap
  // check needs the addresses and works out its extents from width, height and type, so it runs
  // after those are accepted.
  if (!ondavel::nv21_call_fits(&f, rgb != nullptr, rgb_length, yuv420sp != nullptr, yuv420sp_size, width, height,
                               type) ||
      !ondavel::nv21_arrays_apart(&f, rgb, yuv420sp, width, height, type))
    return ondavel::report(f, message, message_size);
  // The output is written as bytes for either type, hence the cast of the int array.
  ondavel::convert_frame(yuv420sp, reinterpret_cast<uint8_t*>(rgb), width, height, type);
  return ONDAVEL_OK;
}
