// Decoding of DXT1/3/5 compressed blocks into 32-bit pixels.
#pragma once

#include <cstdint>

#include "platform/gfx/constants.h"

namespace platform::gfx {

// Expands the 4x4 blocks of a w x h image ((w + 3) / 4 by (h + 3) / 4 blocks of 8 bytes for
// DXT1, 16 for DXT3 and DXT5) into w * h 0xAARRGGBB pixels (bytes B, G, R, A).
void decompress_dxt(format f, const std::uint8_t* blocks, std::uint32_t w, std::uint32_t h,
                    std::uint8_t* bgra);

}  // namespace platform::gfx
