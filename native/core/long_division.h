// Division by a value known only at run time, without the library's
// division routines: on 32-bit ARM, libgcc's raise the divide-by-zero signal
// through libc, and ARMv5 has no divide instruction. Bit by bit, for the few
// divisions a call makes while it sets up.
#pragma once

#include <stdint.h>

namespace ondavel {

struct quotient_remainder {
  uint64_t quotient, remainder;
};

// d > 0.
constexpr quotient_remainder long_divide(uint64_t n, uint64_t d) {
  uint64_t q = 0, r = 0;
  for (int bit = 63; bit >= 0; --bit) {
    r = r << 1 | (n >> bit & 1);
    if (r >= d) r -= d, q |= uint64_t{1} << bit;
  }
  return {q, r};
}

// n / d rounded half up, for n <= 255 d: the eight bits of the quotient by
// compare and subtract, with no division.
inline uint32_t byte_half_up(uint64_t n, uint64_t d) {
  uint64_t rest = 2 * n + d;
  const uint64_t twice = 2 * d;
  uint32_t q = 0;
  for (int bit = 7; bit >= 0; --bit) {
    const uint64_t part = twice << bit;
    if (rest >= part) rest -= part, q |= 1u << bit;
  }
  return q;
}

static_assert(long_divide(1000000007, 97).quotient == 1000000007 / 97 &&
                  long_divide(1000000007, 97).remainder == 1000000007 % 97,
              "long division");
static_assert(long_divide(~uint64_t{0}, 3).quotient == ~uint64_t{0} / 3, "the top bit");

}  // namespace ondavel
