// A fixed-size text buffer for exception messages: no heap, no libc.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace ondavel {

struct text_buffer {
  char text[192];
  size_t length;
};

// Appends what fits; the text stays NUL-terminated.
inline void append_text(text_buffer* buf, const char* s) {
  while (*s != '\0' && buf->length + 1 < sizeof buf->text) buf->text[buf->length++] = *s++;
  buf->text[buf->length] = '\0';
}

// Decimal digits by repeated subtraction: 64-bit division would pull
// __aeabi_uldivmod from libgcc on 32-bit ARM.
inline void append_decimal(text_buffer* buf, uint64_t value) {
  static constexpr uint64_t kPowersOfTen[] = {
      10000000000000000000ull, 1000000000000000000ull, 100000000000000000ull, 10000000000000000ull,
      1000000000000000ull,     100000000000000ull,     10000000000000ull,     1000000000000ull,
      100000000000ull,         10000000000ull,         1000000000ull,         100000000ull,
      10000000ull,             1000000ull,             100000ull,             10000ull,
      1000ull,                 100ull,                 10ull,                 1ull};
  char digits[21];
  size_t n = 0;
  for (uint64_t power : kPowersOfTen) {
    char digit = '0';
    while (value >= power) {
      value -= power;
      ++digit;
    }
    if (n > 0 || digit != '0' || power == 1) digits[n++] = digit;
  }
  digits[n] = '\0';
  append_text(buf, digits);
}

}  // namespace ondavel
