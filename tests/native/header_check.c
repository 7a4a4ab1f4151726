/* include/ondavel.h alone, as C99 with -pedantic: it must need nothing but
   itself. Twice, for its include guard. */
#include "ondavel.h"
#include "ondavel.h"

ondavel_model_input header_check_input;
ondavel_frame header_check_frame;
