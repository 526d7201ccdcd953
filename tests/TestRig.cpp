/*
 * Lets tests feed scripted keys to a headless program instance and read its screen back as text,
 * by comparing the pixels of each cell with the font's glyphs.
 */
#include "TestRig.h"

#include <cstring>

#include "platform/Font.h"

namespace virn::test {

TestRig::TestRig(Port* inner) : HeadlessInstance(support::HeadlessSetup().Behind(inner)) {}

void TestRig::Type(const std::string& script) {
  std::string error;
  if (!HeadlessInstance::Type(script, error)) {
    ADD_FAILURE() << "bad key script: " << error;
    // The failure does not stop the test, which goes on with an empty script.
    Keys->SetScript({});
  }
}

std::string TestRig::TextAt(int page, int row, int column, int length) const {
  std::string out;
  for (int k = 0; k < length; ++k) {
    // Rows and columns count from 1: row 2, column 3 starts at x 16, y 8.
    int x0 = (column - 1 + k) * 8, y0 = (row - 1) * 8;
    uint8_t rows[8];
    for (int y = 0; y < 8; ++y) {
      uint8_t bits = 0;
      for (int x = 0; x < 8; ++x)
        if (Screen.Pixel(page, x0 + x, y0 + y) != 0) bits |= static_cast<uint8_t>(0x80 >> x);
      rows[y] = bits;
    }
    char found = '?';
    // Printable ASCII first, so a blank cell reads as a space.
    for (int c = 32; c < 256 && found == '?'; ++c)
      if (std::memcmp(rows, Cp437Glyph(static_cast<uint8_t>(c)), 8) == 0) found = static_cast<char>(c);
    out += found;
  }
  return out;
}

}  // namespace virn::test
