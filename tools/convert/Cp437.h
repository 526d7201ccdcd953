// Descriptions are typed on a PC in code page 437; text outputs are UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace virn::convert {

// Every byte as the glyph the PC shows for it, control codes included, so
// the result never holds a line break or other control character.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace virn::convert
