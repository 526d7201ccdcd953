/*
 * Builds a program on headless devices around one directory, and drives it with scripted keys and
 * direct file access. The constructor creates the devices before the Machine that ties them
 * together, and the Program last, on that Machine. Type hands a parsed script to the keyboard,
 * while Start prepares screen and state, so it has to come before code that relies on either.
 * ReadFile and WriteFile use the same directory that the DOS files are given.
 */
#include "HeadlessInstance.h"

#include <array>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "platform/KeyScript.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

namespace virn::support {

HeadlessInstance::HeadlessInstance(HeadlessSetup setup) {
  if (setup.Dir.empty()) {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           (setup.TempPrefix + std::to_string(rd()) + "-" + std::to_string(rd()));
    ownsDir_ = true;
  } else {
    dir_ = setup.Dir;
  }
  std::filesystem::create_directories(dir_);
  Clock = setup.Clock ? std::move(setup.Clock) : MakeVirtualClock(DefaultVirtualStart());
  Front = MakeHeadlessFrontEnd();
  std::string reason;
  Front->Open(reason);
  Keys = std::make_unique<Keyboard>(*Clock, *Front, Screen);
  Files = std::make_unique<DosFiles>(dir_, std::array<std::string, 3>{
                                               (dir_ / "LPT1.PRN").string(),
                                               (dir_ / "LPT2.PRN").string(),
                                               (dir_ / "LPT3.PRN").string()});
  if (setup.MakeInner) OwnedInner = setup.MakeInner(*this);
  // A caller's port wins over one MakeInner built, even though MakeInner has already run; Empty is
  // the last resort.
  Port& inner = setup.Inner ? *setup.Inner : OwnedInner ? *OwnedInner : static_cast<Port&>(Empty);
  if (setup.Record) Io = std::make_unique<RecordingPort>(inner);
  Port& io = Io ? static_cast<Port&>(*Io) : inner;
  TextConsole& console = setup.Console ? *setup.Console : static_cast<TextConsole&>(Console);
  M = std::make_unique<Machine>(Machine{Screen, *Keys, *Clock, Sound, *Files, io, console});
  P = std::make_unique<Program>(*M);
}

HeadlessInstance::~HeadlessInstance() {
  // Members are destroyed after this body, so without the reset the directory would go while the
  // program still existed.
  P.reset();
  if (ownsDir_) {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

bool HeadlessInstance::Type(const std::string& script, std::string& error) {
  std::vector<ScriptItem> items;
  if (!ParseKeyScript(script, items, error)) return false;
  Keys->SetScript(std::move(items));
  return true;
}

void HeadlessInstance::StartGraphics() {
  // Page 0 comes second so that it is the active page afterwards.
  Screen.SetActivePage(1);
  Screen.ClearDevice();
  Screen.SetActivePage(0);
  Screen.ClearDevice();
  P->CellWidth = static_cast<int16_t>(Screen.TextWidth(" "));
  P->CellHeight = static_cast<int16_t>(Screen.TextHeight(" "));
  SelectColours(*P);
}

void HeadlessInstance::Start(bool readSettings) {
  StartGraphics();
  if (!readSettings) WriteFile(SettingsFile, DefaultSettingsText);
  InitialiseState(*P);
  if (!readSettings) std::filesystem::remove(dir_ / SettingsFile);
  if (Io) Io->Log.clear();
}

std::string HeadlessInstance::ReadFile(const std::string& name) const {
  // Binary mode keeps CR LF pairs intact; a missing file reads as an empty string.
  std::ifstream in(dir_ / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void HeadlessInstance::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(dir_ / name, std::ios::binary);
  out << bytes;
}

}  // namespace virn::support
