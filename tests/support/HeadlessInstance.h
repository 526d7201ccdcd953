// A complete headless program instance for the tests, benches, fuzz targets
// and the soak: virtual clock (or one given), headless front end, scripted
// keyboard, counting speaker, DOS files in a directory, a port and a text
// console, built and torn down in the order the devices depend on each other.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/DosFiles.h"
#include "platform/FrontEnd.h"
#include "platform/Keyboard.h"
#include "platform/Port.h"
#include "platform/Speaker.h"
#include "platform/Surface.h"
#include "shell/Program.h"

namespace virn::support {

// A port whose far end is attached later, once what it needs (the clock of
// the instance, say) exists.
class ForwardingPort : public Port {
 public:
  uint8_t In(uint16_t address) override { return Inner->In(address); }
  void Out(uint16_t address, uint8_t value) override { Inner->Out(address, value); }
  Port* Inner = nullptr;
};

class HeadlessInstance;

// How to build an instance; the defaults give what the tests use.
struct HeadlessSetup {
  // The program's directory, kept as it is. Empty: a fresh temporary
  // directory named TempPrefix plus random digits, removed with the instance.
  std::filesystem::path Dir;
  std::string TempPrefix = "virn-test-";
  // Null: the virtual clock from its default start.
  std::unique_ptr<TickClock> Clock;
  // The port behind the machine's I/O, owned by the caller; the instance's
  // EmptyPort when null (and MakeInner is empty).
  Port* Inner = nullptr;
  // Builds the port behind the machine's I/O once the clock exists; the
  // instance owns it (OwnedInner). The program is not built yet when this
  // runs, only reachable later through the instance.
  std::function<std::unique_ptr<Port>(HeadlessInstance&)> MakeInner;
  // A RecordingPort (Io) in front of the port: every access logged.
  bool Record = true;
  // The console the program writes to; the instance's RecordingConsole when null.
  TextConsole* Console = nullptr;

  // Each sets one of the above on a setup being built in place:
  //   HeadlessInstance in(HeadlessSetup().InDir(dir).Unrecorded());
  HeadlessSetup&& InDir(std::filesystem::path dir) && { Dir = std::move(dir); return std::move(*this); }
  HeadlessSetup&& Named(std::string prefix) && { TempPrefix = std::move(prefix); return std::move(*this); }
  HeadlessSetup&& On(std::unique_ptr<TickClock> clock) && { Clock = std::move(clock); return std::move(*this); }
  HeadlessSetup&& Behind(Port* inner) && { Inner = inner; return std::move(*this); }
  HeadlessSetup&& Behind(std::function<std::unique_ptr<Port>(HeadlessInstance&)> make) && {
    MakeInner = std::move(make);
    return std::move(*this);
  }
  HeadlessSetup&& Unrecorded() && { Record = false; return std::move(*this); }
  HeadlessSetup&& WritingTo(TextConsole& console) && { Console = &console; return std::move(*this); }
};

class HeadlessInstance {
 public:
  explicit HeadlessInstance(HeadlessSetup setup = {});
  ~HeadlessInstance();
  HeadlessInstance(const HeadlessInstance&) = delete;
  HeadlessInstance& operator=(const HeadlessInstance&) = delete;

  // Keys (key-script syntax) for the program to read; false with the reason
  // in `error` (and the script left as it was) when the text does not parse.
  bool Type(const std::string& script, std::string& error);
  // The graphics start-up of the main sequence: both pages cleared, the cell
  // size taken from the font, the colours chosen.
  void StartGraphics();
  // StartGraphics, then the state: fills the channels with the defaults
  // without a settings file being read (no error prompt) unless
  // `readSettings`. The port log starts empty afterwards.
  void Start(bool readSettings = false);

  std::filesystem::path Dir() const { return dir_; }
  std::string ReadFile(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& bytes) const;

  std::unique_ptr<TickClock> Clock;
  Surface Screen;
  std::unique_ptr<FrontEnd> Front;
  std::unique_ptr<Keyboard> Keys;
  CountingSpeaker Sound;
  std::unique_ptr<DosFiles> Files;
  EmptyPort Empty;
  std::unique_ptr<Port> OwnedInner;   // from HeadlessSetup::MakeInner
  std::unique_ptr<RecordingPort> Io;  // null unless HeadlessSetup::Record
  RecordingConsole Console;
  std::unique_ptr<Machine> M;
  std::unique_ptr<Program> P;

 private:
  std::filesystem::path dir_;
  bool ownsDir_ = false;
};

// The settings file of the defaults: 0x378, graticule on, self-trigger, 1 V,
// 1 us, 32 K, START.
inline constexpr const char* DefaultSettingsText = "888\r\n1\r\n0\r\n1\r\n0.001\r\n32766\r\n0\r\n";

}  // namespace virn::support
