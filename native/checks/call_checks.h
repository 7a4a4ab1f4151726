// What both glues share of a refused call: its kind and its message, built
// by the same helpers whichever glue reports it (the JNI glue as a Java
// exception, the C glue as a status and a copy of the text). No heap, no libc.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "checks/text_buffer.h"

namespace ondavel {

// Numbered as ondavel.h's status codes. A null argument is Java's
// NullPointerException, every other kind its IllegalArgumentException.
enum fault_kind : int32_t {
  kNullArgument = 1,
  kBadValue = 2,     // a number or setting out of range, a crop outside the frame
  kTooSmall = 3,     // a buffer shorter than the call reads or writes
  kOverlapping = 4,  // the destination shares a needed byte with a source
};

// The message holds a parameter the glues name apart as one control byte,
// its index in kGlueNames plus one; each glue renders the message in its own
// names (render_message).
struct fault {
  fault_kind kind;
  text_buffer message;
};

struct glue_name {
  const char* java;
  const char* c;
};
inline constexpr glue_name kGlueNames[] = {
    {"yRowStride", "y_row_stride"},
    {"uvRowStride", "uv_row_stride"},
    {"uvPixelStride", "uv_pixel_stride"},
    {"dstRowStride", "dst_row_stride"},
    {"uprightWidth", "upright_width"},
    {"uprightHeight", "upright_height"},
    {"cropWidth", "crop->width"},
    {"cropHeight", "crop->height"},
    // The largest tensor: Java's limit is the buffer's, C's the record's field.
    {"one ByteBuffer holds", "byte_count may be"},
    {"dataSpace", "data_space"},
    {"colorStandard", "color_standard"},
    {"colorRange", "color_range"},
};
inline constexpr const char* kYRowStride = "\x01";
inline constexpr const char* kUvRowStride = "\x02";
inline constexpr const char* kUvPixelStride = "\x03";
inline constexpr const char* kDstRowStride = "\x04";
inline constexpr const char* kUprightWidth = "\x05";
inline constexpr const char* kUprightHeight = "\x06";
inline constexpr const char* kCropWidth = "\x07";
inline constexpr const char* kCropHeight = "\x08";
inline constexpr const char* kTensorLimit = "\x09";
inline constexpr const char* kDataSpace = "\x0a";
inline constexpr const char* kColorStandard = "\x0b";
inline constexpr const char* kColorRange = "\x0c";
constexpr int kGlueNameCount = sizeof kGlueNames / sizeof kGlueNames[0];
static_assert(kColorRange[0] == kGlueNameCount, "one byte per name, in kGlueNames' order");

enum class glue { java, c };

// The message in a glue's names, NUL-terminated and cut to fit size bytes
// (size > 0).
inline void render_message(const fault& f, glue g, char* out, size_t size) {
  size_t n = 0;
  for (const char* at = f.message.text; *at != '\0' && n + 1 < size; ++at) {
    const int index = *at - 1;
    if (index < 0 || index >= kGlueNameCount) {
      out[n++] = *at;
      continue;
    }
    const glue_name& name = kGlueNames[index];
    for (const char* c = g == glue::java ? name.java : name.c; *c != '\0' && n + 1 < size; ++c) out[n++] = *c;
  }
  out[n] = '\0';
}

inline text_buffer empty_text() {
  text_buffer msg;  // left uninitialised: zeroing it would call memset
  msg.length = 0;
  msg.text[0] = '\0';
  return msg;
}

inline void append_signed(text_buffer* msg, int64_t n) {
  if (n < 0) append_text(msg, "-");
  append_decimal(msg, n < 0 ? 0 - uint64_t(n) : uint64_t(n));
}

// The failing helpers are cold: a call takes an error path once at most,
// and each check then costs only a call, kept apart from the conversion.
// Each returns false, so a check ends with "return fail_...(...)".

// An argument's name, what is wrong with it, and what it concerns: "rgb is
// null", "dst overlaps y".
[[gnu::cold, gnu::noinline]] inline bool fail_about(fault* f, fault_kind kind, const char* name, const char* what,
                                     const char* other = "") {
  f->kind = kind;
  f->message = empty_text();
  append_text(&f->message, name);
  append_text(&f->message, what);
  append_text(&f->message, other);
  return false;
}

[[gnu::cold, gnu::noinline]] inline bool fail_null(fault* f, const char* name) {
  return fail_about(f, kNullArgument, name, " is null");
}

// "rotation is 45; it must be 0, 90, 180 or 270"; a bound of 0 or more
// follows the rule: "yRowStride is 5; it must be at least width, 6" (name
// kYRowStride).
[[gnu::cold, gnu::noinline]] inline bool fail_bad_value(fault* f, const char* name, int64_t value, const char* rule,
                                         int64_t bound = -1) {
  f->kind = kBadValue;
  f->message = empty_text();
  append_text(&f->message, name);
  append_text(&f->message, " is ");
  append_signed(&f->message, value);
  append_text(&f->message, "; it must be ");
  append_text(&f->message, rule);
  if (bound >= 0) append_decimal(&f->message, uint64_t(bound));
  return false;
}

// "yuv420sp holds 460799 bytes; a 640x480 frame needs 460800", "rgb holds
// 3 ints; a 2x2 frame of ARGB ints needs 4"
[[gnu::cold, gnu::noinline]] inline bool fail_too_short(fault* f, const char* name, uint64_t length, const char* unit, int32_t width,
                                         int32_t height, const char* output, uint64_t needed) {
  f->kind = kTooSmall;
  f->message = empty_text();
  append_text(&f->message, name);
  append_text(&f->message, " holds ");
  append_decimal(&f->message, length);
  append_text(&f->message, unit);
  append_text(&f->message, "; a ");
  append_decimal(&f->message, uint64_t(width));
  append_text(&f->message, "x");
  append_decimal(&f->message, uint64_t(height));
  append_text(&f->message, " frame");
  append_text(&f->message, output);
  append_text(&f->message, " needs ");
  append_decimal(&f->message, needed);
  return false;
}

// A buffer of the call: its bytes, how many there are, and how many of them
// the call reads or writes.
struct call_buffer {
  const char* name;
  uint8_t* bytes;
  uint64_t capacity;
  uint64_t needed;
};

inline bool holds_needed(fault* f, const call_buffer& b, int32_t width, int32_t height) {
  return b.capacity >= b.needed || fail_too_short(f, b.name, b.capacity, " bytes", width, height, "", b.needed);
}

inline bool overlaps(const call_buffer& a, const call_buffer& b) {
  const uintptr_t a0 = reinterpret_cast<uintptr_t>(a.bytes), b0 = reinterpret_cast<uintptr_t>(b.bytes);
  return a0 < b0 + b.needed && b0 < a0 + a.needed;
}

// True when dst shares no needed byte with any source; otherwise "dst
// overlaps y" for the first it does.
inline bool overlaps_none(fault* f, const call_buffer& dst, const call_buffer* const* sources, int count) {
  for (int i = 0; i < count; ++i)
    if (overlaps(dst, *sources[i])) return fail_about(f, kOverlapping, dst.name, " overlaps ", sources[i]->name);
  return true;
}

}  // namespace ondavel
