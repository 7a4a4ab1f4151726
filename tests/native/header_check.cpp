// include/ondavel.h alone, as C++: it must need nothing but itself, and
// declare its functions with C linkage.
#include "ondavel.h"

static_assert(sizeof(ondavel_model_input{}.elements) == 3 * 256 * sizeof(uint32_t), "");
extern "C" int (*const header_check_convert)(const ondavel_frame*, int32_t, uint8_t*, size_t, int32_t, int32_t, int32_t,
                                             bool, char*, size_t) = ondavel_convert;
