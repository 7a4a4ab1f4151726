// The constants of the x86 kernels' form of the 16-bit window, shared by
// the SSSE3 and AVX2 kernels (constants only; see row_kernel.h).
#pragma once

#include <stdint.h>

#include "sixteen_bit_form.h"

namespace ondavel {
namespace x86_form {

namespace sb = sixteen_bit;

// pmaddubsw multiplies unsigned bytes by signed ones, so luma enters as the
// signed L - 128 and its product carries -149 * 128 where the window has
// -16384; each chroma term adds the difference.
constexpr int32_t kLumaBiasFix = sb::kLumaGain8 * 128 + sb::kWindowBias;  // 2688
// The range of that luma product.
constexpr int32_t kLumaLow = sb::kLumaGain8 * -128, kLumaHigh = sb::kLumaGain8 * (255 - 16 - 128);
// For a byte c, mulhi(c << 8, 32 k) = floor(c k / 8): each chroma product
// over 8, whole, in one multiply.
constexpr int32_t kEighth = 32;
// Red's multiplier needs all 16 bits, so it takes V unsigned:
// floor(1634 V / 8) = floor(1634 v / 8) + 26144.
constexpr int32_t kRedOffset = kVToRed * 128 / 8;
// Blue: floor(2066 u / 8) = 256 u + floor(18 u / 8).
constexpr int32_t kBlueSmall = kUToBlue - 8 * sb::kBlueU;
static_assert(kVToRed * 128 % 8 == 0 && sb::kBlueU == 256, "the splits are exact");
static_assert(kVToRed * kEighth <= UINT16_MAX && kVToGreen * kEighth <= INT16_MAX && kUToGreen * kEighth <= INT16_MAX &&
                  kBlueSmall * kEighth <= INT16_MAX,
              "multipliers fit 16 bits");
// The operands of each saturating add are the true values.
static_assert(kVToRed * 255 / 8 - kRedOffset + kLumaBiasFix <= INT16_MAX && kLumaBiasFix - kRedOffset >= INT16_MIN,
              "red term fits");
static_assert((kVToGreen + kUToGreen) * 128 / 8 + kLumaBiasFix <= INT16_MAX, "green term fits");
static_assert(kLumaHigh + kLumaBiasFix + kBlueSmall * 127 / 8 <= INT16_MAX &&
                  kLumaLow + kLumaBiasFix - kBlueSmall * 128 / 8 >= INT16_MIN,
              "blue's small part adds without saturation");

}  // namespace x86_form
}  // namespace ondavel
