#include "TestRig.h"

#include <cstring>
#include <random>

#include "platform/Font.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

namespace virn::test {

TestRig::TestRig(Port* inner) {
  std::random_device rd;
  dir_ = std::filesystem::temp_directory_path() /
         ("virn-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(dir_);
  Clock = MakeVirtualClock(DefaultVirtualStart());
  Front = MakeHeadlessFrontEnd();
  std::string reason;
  Front->Open(reason);
  Keys = std::make_unique<Keyboard>(*Clock, *Front, Screen);
  Files = std::make_unique<DosFiles>(dir_, std::array<std::string, 3>{
                                               (dir_ / "LPT1.PRN").string(),
                                               (dir_ / "LPT2.PRN").string(),
                                               (dir_ / "LPT3.PRN").string()});
  Io = std::make_unique<RecordingPort>(inner ? *inner : static_cast<Port&>(Empty));
  M = std::make_unique<Machine>(Machine{Screen, *Keys, *Clock, Sound, *Files, *Io, Console});
  P = std::make_unique<Program>(*M);
}

TestRig::~TestRig() {
  P.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void TestRig::Type(const std::string& script) {
  std::vector<ScriptItem> items;
  std::string error;
  if (!ParseKeyScript(script, items, error)) ADD_FAILURE() << "bad key script: " << error;
  Keys->SetScript(std::move(items));
}

void TestRig::Start(bool readSettings) {
  Screen.SetActivePage(1);
  Screen.ClearDevice();
  Screen.SetActivePage(0);
  Screen.ClearDevice();
  P->CellWidth = static_cast<int16_t>(Screen.TextWidth(" "));
  P->CellHeight = static_cast<int16_t>(Screen.TextHeight(" "));
  SelectColours(*P);
  if (!readSettings) WriteFile(SettingsFile, "888\r\n1\r\n0\r\n1\r\n0.001\r\n32766\r\n0\r\n");
  InitialiseState(*P);
  if (!readSettings) std::filesystem::remove(dir_ / SettingsFile);
  Io->Log.clear();
}

std::string TestRig::ReadFile(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void TestRig::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(dir_ / name, std::ios::binary);
  out << bytes;
}

std::string TestRig::TextAt(int page, int row, int column, int length) const {
  std::string out;
  for (int k = 0; k < length; ++k) {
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
