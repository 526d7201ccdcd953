// Code page 437, the PC character set, against Unicode. Defined in the font
// table generated at build time.
#pragma once
#include <cstdint>

namespace virn {

// Unicode code point of a code page 437 code; 1..31 and 127 are the PC's
// graphic symbols, 0 is U+0000.
uint32_t Cp437ToUnicode(uint8_t code);
// The code page 437 code of a code point; false when the character set has none.
bool UnicodeToCp437(uint32_t codePoint, uint8_t& code);

}  // namespace virn
