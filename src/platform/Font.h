// The 8 x 8 code page 437 font, generated at build time from the VGA console
// font's Unicode table.
#pragma once
#include <cstdint>

namespace virn {

constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 8;

// Eight rows of the glyph for a code page 437 code, bit 7 = leftmost pixel.
const uint8_t* Cp437Glyph(uint8_t code);

}  // namespace virn
