// The straightforward rendering of the conversion, kept as the yardstick the
// library's speed is measured against: the writer is reached through a
// runtime function pointer for every pixel, the writers live in their own
// unit, and every pixel forms its chroma products afresh.
#pragma once

#include <stdint.h>

void yardstick_convert(const uint8_t* frame, uint8_t* dst, int32_t width, int32_t height, int32_t type);
