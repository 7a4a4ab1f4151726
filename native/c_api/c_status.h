// The C glue's side of a refused call: its fault (checks/call_checks.h) as a status
// code of ondavel.h and a copy of its message into the caller's buffer.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "checks/call_checks.h"
#include "ondavel.h"

#define ONDAVEL_EXPORT __attribute__((visibility("default")))

namespace ondavel {

// The header's constant and the core's enumerator of one value; their
// enumerations differ in type.
constexpr bool same_value(int32_t header, int32_t core) { return header == core; }

static_assert(int(kNullArgument) == ONDAVEL_ERROR_NULL && int(kBadValue) == ONDAVEL_ERROR_VALUE &&
                  int(kTooSmall) == ONDAVEL_ERROR_SIZE && int(kOverlapping) == ONDAVEL_ERROR_OVERLAP,
              "each fault is its status");
static_assert(sizeof(text_buffer{}.text) == ONDAVEL_MESSAGE_SIZE, "ONDAVEL_MESSAGE_SIZE holds any message");

// Renders the message in C's names, what fits of it NUL-terminated, and
// returns the fault's status.
[[gnu::cold]] inline int report(const fault& f, char* message, size_t message_size) {
  if (message != nullptr && message_size > 0) render_message(f, glue::c, message, message_size);
  return f.kind;
}

// A frame record's planes as the checks see them; false if a pointer is null.
inline bool open_frame(fault* f, const ondavel_frame* frame, call_buffer* y, call_buffer* u, call_buffer* v) {
  if (frame == nullptr) return fail_null(f, "frame");
  if (frame->y == nullptr) return fail_null(f, "y");
  if (frame->u == nullptr) return fail_null(f, "u");
  if (frame->v == nullptr) return fail_null(f, "v");
  // The planes are only read; the walk's records take them as they are.
  *y = {"y", const_cast<uint8_t*>(frame->y), frame->y_size, 0};
  *u = {"u", const_cast<uint8_t*>(frame->u), frame->u_size, 0};
  *v = {"v", const_cast<uint8_t*>(frame->v), frame->v_size, 0};
  return true;
}

}  // namespace ondavel
