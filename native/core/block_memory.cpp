// The compiler's own block clears and copies: GCC may call memset, memcpy
// or memmove for an aggregate's initialisation or copy even in freestanding
// code, and the shipped library links no libc. Linked into libondavel.so
// alone (the test programs keep libc's), hidden, never exported.
#include <stddef.h>

#define ONDAVEL_BLOCK_FUNCTION extern "C" __attribute__((visibility("hidden"), used))

ONDAVEL_BLOCK_FUNCTION void* memset(void* to, int value, size_t n) {
  unsigned char* p = static_cast<unsigned char*>(to);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(value);
  return to;
}

ONDAVEL_BLOCK_FUNCTION void* memcpy(void* to, const void* from, size_t n) {
  unsigned char* p = static_cast<unsigned char*>(to);
  const unsigned char* q = static_cast<const unsigned char*>(from);
  for (size_t i = 0; i < n; ++i) p[i] = q[i];
  return to;
}

ONDAVEL_BLOCK_FUNCTION void* memmove(void* to, const void* from, size_t n) {
  unsigned char* p = static_cast<unsigned char*>(to);
  const unsigned char* q = static_cast<const unsigned char*>(from);
  if (p < q) {
    for (size_t i = 0; i < n; ++i) p[i] = q[i];
  } else {
    for (size_t i = n; i > 0; --i) p[i - 1] = q[i - 1];
  }
  return to;
}
