// Build-time generator of the code page 437 font table.
//
//   virn-fontgen <font.psf.gz> <out.cpp>
//
// Reads an 8 x 8 PC Screen Font (PSF1 or PSF2, gzip-compressed) that carries a
// Unicode table, finds the glyph of every code page 437 code through its
// Unicode code point (the font's own glyph order is not code page 437) and
// writes a C++ source defining virn::Cp437Glyph and the code page's Unicode
// table (platform/Cp437.h). The few symbols the VGA console font lacks are
// drawn here.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int GlyphRows = 8;
using Glyph = std::array<uint8_t, GlyphRows>;

// Unicode code point of each code page 437 code, with the graphic symbols of
// the PC character set for the control codes 1..31 and 127.
constexpr std::array<uint16_t, 256> Cp437Unicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Our own drawings of the symbols the VGA console font does not have
// (bit 7 = leftmost pixel).
const std::map<int, Glyph> HomeDrawn = {
    {16, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},   // ► right-pointing pointer
    {17, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},   // ◄ left-pointing pointer
    {158, {0xE0, 0x90, 0x92, 0xE7, 0x82, 0x82, 0x83, 0x00}},  // ₧ peseta sign
    {169, {0x00, 0x00, 0x00, 0xFC, 0xC0, 0xC0, 0x00, 0x00}},  // ⌐ reversed not sign
    {236, {0x00, 0x00, 0x6C, 0x92, 0x92, 0x6C, 0x00, 0x00}},  // ∞ infinity
    {239, {0x00, 0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00}},  // ∩ intersection
    {240, {0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00}},  // ≡ identical to
};

struct Font {
  std::vector<Glyph> Glyphs;
  std::map<uint32_t, size_t> GlyphOfCodePoint;  // first glyph listed for a code point
};

bool Fail(const std::string& message) {
  std::fprintf(stderr, "virn-fontgen: %s\n", message.c_str());
  return false;
}

bool ReadGzip(const std::string& path, std::vector<uint8_t>& data) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return Fail("cannot open " + path);
  uint8_t chunk[16384];
  int got;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + got);
  bool ok = got == 0;
  gzclose(file);
  if (!ok) return Fail("cannot decompress " + path);
  return true;
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}

void AddMapping(Font& font, uint32_t codePoint, size_t glyph) {
  font.GlyphOfCodePoint.emplace(codePoint, glyph);  // keeps the first one
}

bool ReadGlyphs(Font& font, const std::vector<uint8_t>& d, size_t at, size_t count,
                size_t bytesPerGlyph) {
  if (bytesPerGlyph != GlyphRows) return Fail("font is not 8 pixels high and 8 wide");
  if (at + count * bytesPerGlyph > d.size()) return Fail("font file is truncated");
  font.Glyphs.resize(count);
  for (size_t g = 0; g < count; ++g)
    for (int r = 0; r < GlyphRows; ++r) font.Glyphs[g][r] = d[at + g * bytesPerGlyph + r];
  return true;
}

// PSF1: 4-byte header, 256 or 512 glyphs, Unicode table of 16-bit little-endian
// values per glyph, 0xFFFE starting a combining sequence, 0xFFFF ending a glyph.
bool ParsePsf1(Font& font, const std::vector<uint8_t>& d) {
  const uint8_t mode = d[2];
  const size_t count = (mode & 0x01) ? 512 : 256;
  if (!(mode & 0x02)) return Fail("font has no Unicode table");
  if (!ReadGlyphs(font, d, 4, count, d[3])) return false;
  size_t at = 4 + count * d[3];
  for (size_t g = 0; g < count; ++g) {
    bool inSequence = false;
    for (;;) {
      if (at + 2 > d.size()) return Fail("Unicode table is truncated");
      const uint16_t v = d[at] | d[at + 1] << 8;
      at += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) inSequence = true;
      else if (!inSequence) AddMapping(font, v, g);
    }
  }
  return true;
}

// PSF2: 32-byte header, Unicode table of UTF-8 strings per glyph, 0xFE
// starting a combining sequence, 0xFF ending a glyph.
bool ParsePsf2(Font& font, const std::vector<uint8_t>& d) {
  if (d.size() < 32) return Fail("font header is truncated");
  const uint32_t headerSize = Le32(d, 8), flags = Le32(d, 12), count = Le32(d, 16),
                 bytesPerGlyph = Le32(d, 20), height = Le32(d, 24), width = Le32(d, 28);
  if (height != 8 || width != 8) return Fail("font is not 8 pixels high and 8 wide");
  if (!(flags & 0x01)) return Fail("font has no Unicode table");
  if (!ReadGlyphs(font, d, headerSize, count, bytesPerGlyph)) return false;
  size_t at = headerSize + size_t(count) * bytesPerGlyph;
  for (size_t g = 0; g < count; ++g) {
    bool inSequence = false;
    for (;;) {
      if (at >= d.size()) return Fail("Unicode table is truncated");
      const uint8_t b = d[at];
      if (b == 0xFF) { ++at; break; }
      if (b == 0xFE) { inSequence = true; ++at; continue; }
      int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
      if (extra < 0 || at + extra >= d.size()) return Fail("bad UTF-8 in the Unicode table");
      uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
      for (int i = 1; i <= extra; ++i) cp = cp << 6 | (d[at + i] & 0x3F);
      at += extra + 1;
      if (!inSequence) AddMapping(font, cp, g);
    }
  }
  return true;
}

bool ParseFont(Font& font, const std::vector<uint8_t>& d) {
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) return ParsePsf1(font, d);
  if (d.size() >= 4 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86)
    return ParsePsf2(font, d);
  return Fail("not a PSF font");
}

bool BuildTable(const Font& font, std::array<Glyph, 256>& table) {
  std::string missing;
  for (int code = 0; code < 256; ++code) {
    if (code == 0) {
      table[code] = {};  // NUL shows as a blank cell
      continue;
    }
    auto found = font.GlyphOfCodePoint.find(Cp437Unicode[code]);
    if (found != font.GlyphOfCodePoint.end()) {
      table[code] = font.Glyphs[found->second];
      continue;
    }
    auto own = HomeDrawn.find(code);
    if (own != HomeDrawn.end()) {
      table[code] = own->second;
      continue;
    }
    char item[32];
    std::snprintf(item, sizeof item, " %d (U+%04X)", code, unsigned(Cp437Unicode[code]));
    missing += item;
  }
  if (!missing.empty()) return Fail("the font has no glyph for code page 437 code(s)" + missing);
  return true;
}

bool WriteSource(const std::string& path, const std::array<Glyph, 256>& table) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return Fail("cannot write " + path);
  out << "// Generated by virn-fontgen from the VGA console font. Do not edit.\n"
         "#include \"platform/Cp437.h\"\n"
         "#include \"platform/Font.h\"\n\n"
         "namespace virn {\n"
         "namespace {\n"
         "constexpr uint8_t Cp437Glyphs[256][8] = {\n";
  for (int code = 0; code < 256; ++code) {
    out << "    {";
    for (int r = 0; r < GlyphRows; ++r) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", table[code][r]);
      out << hex << (r + 1 < GlyphRows ? ", " : "");
    }
    out << "},  // " << code << "\n";
  }
  out << "};\n\n"
         "constexpr uint16_t Cp437Unicode[256] = {";
  for (int code = 0; code < 256; ++code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%s0x%04X,", code % 8 ? " " : "\n    ",
                  unsigned(Cp437Unicode[code]));
    out << hex;
  }
  out << "\n};\n"
         "}  // namespace\n\n"
         "const uint8_t* Cp437Glyph(uint8_t code) { return Cp437Glyphs[code]; }\n\n"
         "uint32_t Cp437ToUnicode(uint8_t code) { return Cp437Unicode[code]; }\n\n"
         "bool UnicodeToCp437(uint32_t codePoint, uint8_t& code) {\n"
         "  for (int c = 0; c < 256; ++c)\n"
         "    if (Cp437Unicode[c] == codePoint) {\n"
         "      code = static_cast<uint8_t>(c);\n"
         "      return true;\n"
         "    }\n"
         "  return false;\n"
         "}\n\n"
         "}  // namespace virn\n";
  out.close();
  if (!out) return Fail("cannot write " + path);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: virn-fontgen <font.psf.gz> <out.cpp>\n");
    return 2;
  }
  std::vector<uint8_t> data;
  Font font;
  std::array<Glyph, 256> table{};
  if (!ReadGzip(argv[1], data) || !ParseFont(font, data) || !BuildTable(font, table) ||
      !WriteSource(argv[2], table))
    return 1;
  return 0;
}
