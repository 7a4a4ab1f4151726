// ondavel_version: the version the library was built as, which its header's
// macros name (CMakeLists.txt checks both against VERSION).
#include "c_api/c_status.h"
#include "ondavel.h"

extern "C" ONDAVEL_EXPORT const char* ondavel_version(void) { return ONDAVEL_VERSION_STRING; }
