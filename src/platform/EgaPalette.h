// Facts of the EGA display the program was written for: the 16-colour
// palette and the bit planes a colour index is spread over.
#pragma once
#include <array>
#include <cstdint>

namespace virn {

constexpr int EgaColourCount = 16;
constexpr int EgaPlaneCount = 4;  // plane k holds bit k of a pixel's colour

// Standard EGA palette as 0xRRGGBB.
constexpr std::array<uint32_t, EgaColourCount> EgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace virn
