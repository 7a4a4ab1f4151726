// Text for exception messages without heap or libc: a fixed-size buffer
// filled at run time, and lists of names made at compile time.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace ondavel {

struct text_buffer {
  char text[192];
  size_t length;
};

// Appends what fits; the text stays NUL-terminated. Messages are built
// only on error paths: one out-of-line copy each, not one per message.
[[gnu::noinline]] inline void append_text(text_buffer* buf, const char* s) {
  while (*s != '\0' && buf->length + 1 < sizeof buf->text) buf->text[buf->length++] = *s++;
  buf->text[buf->length] = '\0';
}

// Decimal digits by repeated subtraction: 64-bit division would pull
// __aeabi_uldivmod from libgcc on 32-bit ARM.
[[gnu::noinline]] inline void append_decimal(text_buffer* buf, uint64_t value) {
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

// A NUL-terminated text computed at compile time; the .so holds only its
// bytes.
template <size_t Size>
struct fixed_text {
  char text[Size];
};

namespace choices {

constexpr size_t name_length(const char* s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

constexpr size_t digit_count(size_t n) { return n < 10 ? 1 : 1 + digit_count(n / 10); }

template <size_t Size>
constexpr void put(fixed_text<Size>& out, size_t& at, const char* s) {
  while (*s != '\0') out.text[at++] = *s++;
}

template <size_t Size>
constexpr void put_decimal(fixed_text<Size>& out, size_t& at, size_t n) {
  size_t digits = digit_count(n);
  for (size_t k = digits; k > 0; --k, n /= 10) out.text[at + k - 1] = char('0' + n % 10);
  at += digits;
}

// A list is of records with a name, or of names.
constexpr const char* name_of(const char* name) { return name; }
template <typename Record>
constexpr const char* name_of(const Record* record) { return record->name; }

// Each entry's part "NAME (i)", or "NAME" without indices, and the separator
// after it: ", " between the others, " or " before the last.
template <typename Entry, size_t Count>
constexpr size_t text_length(const Entry (&entries)[Count], bool indexed) {
  size_t n = 0;
  for (size_t i = 0; i < Count; ++i) {
    n += name_length(name_of(entries[i])) + (indexed ? 2 + digit_count(i) + 1 : 0);
    if (i + 2 < Count) n += 2;
    if (i + 2 == Count) n += 4;
  }
  return n;
}

template <const auto& Entries, bool Indexed>
constexpr fixed_text<text_length(Entries, Indexed) + 1> listed() {
  fixed_text<text_length(Entries, Indexed) + 1> out{};
  constexpr size_t count = sizeof Entries / sizeof Entries[0];
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    put(out, at, name_of(Entries[i]));
    if (Indexed) {
      put(out, at, " (");
      put_decimal(out, at, i);
      put(out, at, ")");
    }
    if (i + 2 < count) put(out, at, ", ");
    if (i + 2 == count) put(out, at, " or ");
  }
  out.text[at] = '\0';
  return out;
}

}  // namespace choices

// The valid values of an argument that indexes a list of named records (or
// of names), as its error message gives them: "BGRA (0), RGBA (1), RGB (2)
// or BGR (3)"; listed_names without the indices: "BGRA, RGBA, RGB or BGR".
template <const auto& Entries>
constexpr auto named_choices() { return choices::listed<Entries, true>(); }
template <const auto& Entries>
constexpr auto listed_names() { return choices::listed<Entries, false>(); }

namespace checks {
struct named {
  const char* name;
};
inline constexpr named kOne = {"ONE"}, kTwo = {"TWO"}, kThree = {"THREE"};
inline constexpr const named* kSingle[] = {&kOne};
inline constexpr const named* kPair[] = {&kOne, &kTwo};
inline constexpr const named* kTwelve[] = {&kOne, &kOne, &kOne, &kOne, &kOne, &kOne,
                                           &kOne, &kOne, &kOne, &kOne, &kTwo, &kThree};
constexpr bool same_text(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}
static_assert(same_text(named_choices<kSingle>().text, "ONE (0)"), "one choice: no separator");
static_assert(same_text(named_choices<kPair>().text, "ONE (0) or TWO (1)"), "two choices: \"or\" alone");
static_assert(same_text(named_choices<kTwelve>().text + 90, "TWO (10) or THREE (11)"), "two-digit indices");
static_assert(sizeof named_choices<kTwelve>().text == 90 + 22 + 1, "the text fills its array exactly");
inline constexpr const char* kNames[] = {"A", "B", "C"};
static_assert(same_text(listed_names<kNames>().text, "A, B or C") && sizeof listed_names<kNames>().text == 10,
              "names without indices");
static_assert(same_text(listed_names<kPair>().text, "ONE or TWO"), "records without indices");
}  // namespace checks

}  // namespace ondavel
