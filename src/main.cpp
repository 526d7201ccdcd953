// virn: options, the assembly of the platform devices, the main sequence.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/DosFiles.h"
#include "platform/FrontEnd.h"
#include "platform/Keyboard.h"
#include "platform/Png.h"
#include "platform/Port.h"
#include "platform/PortBackends.h"
#include "platform/PortScan.h"
#include "platform/Signals.h"
#include "platform/Surface.h"
#include "shell/Options.h"
#include "shell/Program.h"
#include "shell/Startup.h"
#include "sim/SimAdapter.h"

namespace {

using namespace virn;

// Returned for bad options and also when the port or the trace file cannot be opened.
constexpr int UsageExitCode = 2;
constexpr size_t LongestErrorLine = 200;

// An option error quotes what was typed; keep it one readable line whatever
// the value held (control characters, a huge argument).
std::string OneLine(std::string text) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative and turn into
  // question marks.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (text.size() > LongestErrorLine) text = text.substr(0, LongestErrorLine) + "...";
  return text;
}

// Writes the --screenshot of page 0 when the program closes its display, so
// the picture is the last screen the operator saw.
class ScreenshotFrontEnd : public FrontEnd {
 public:
  // Keeps references to the front end and the surface, so both must outlive this object; the path
  // is its own copy.
  ScreenshotFrontEnd(FrontEnd& inner, const Surface& surface, std::string path)
      : inner_(inner), surface_(surface), path_(std::move(path)) {}
  bool Open(std::string& reason) override { return inner_.Open(reason); }
  // The picture is written before the inner display closes. A failed write is reported on stderr
  // and closing goes on.
  void Close() override {
    if (!path_.empty()) {
      std::string error;
      if (!WritePagePng(surface_, 0, path_, error))
        std::fprintf(stderr, "virn: --screenshot=%s: %s\n", path_.c_str(), error.c_str());
    }
    inner_.Close();
  }
  void Present(const Surface& surface) override { inner_.Present(surface); }
  void Pump(Keyboard& keyboard) override { inner_.Pump(keyboard); }
  void WaitForEvent(double seconds) override { inner_.WaitForEvent(seconds); }
  bool Headless() const override { return inner_.Headless(); }
  Speaker& Audio() override { return inner_.Audio(); }

 private:
  FrontEnd& inner_;
  const Surface& surface_;
  std::string path_;
};

// The simulated adapter's front panel follows the labels of the active channel.
SimPanel PanelOf(const Program* program) {
  // Without a program, or with a channel other than 1 or 2, the panel keeps its default settings.
  SimPanel panel;
  if (program == nullptr || (program->ActiveChannel != 1 && program->ActiveChannel != 2))
    return panel;
  const ChannelRecord& ch = program->Channels[program->ActiveChannel];
  panel.SamplePeriodMs = ch.SamplePeriodMs;
  panel.FullScaleVolts = ch.FullScaleVolts;
  panel.StopMode = ch.StopMode != 0;
  return panel;
}

// Returns null with error filled in when a device cannot be opened. The program pointer is taken
// by reference because it is still null at the time of the call.
std::unique_ptr<Port> OpenPortBackend(const Options& options, TickClock& clock,
                                      const Program* const& program, std::string& error) {
  switch (options.Port) {
    case Options::PortKind::Ppdev: {
      auto port = OpenPpdevPort(options.PortDevice, error);
      if (!port)
        error = "virn: --port=ppdev" +
                (options.PortDevice.empty() ? "" : ":" + options.PortDevice) + ": " + error;
      return port;
    }
    case Options::PortKind::Io: {
      auto port = OpenIoPort(error);
      if (!port) error = "virn: --port=io: " + error;
      return port;
    }
    case Options::PortKind::Sim:
      break;
  }
  const SimSignal signal = options.HaveSimSignal ? options.Signal : SimSignal{};
  // The lambda refers to the caller's pointer variable, not to its present value, so the panel
  // picks up the program once it exists. That variable must outlive the adapter.
  return MakeSimAdapter(clock, signal, Lpt1Base, [&program] { return PanelOf(program); });
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "%s\n", OneLine(error).c_str());
    return UsageExitCode;
  }
  if (options.Help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  // Like help and version, the scan ends the run before a port backend, display or trace file is
  // opened.
  if (options.Scan) {
    std::fputs(FormatPortScan(ScanParallelPorts("/proc", "/dev")).c_str(), stdout);
    return 0;
  }

  std::unique_ptr<TickClock> clock =
      options.VirtualClock ? MakeVirtualClock(options.VirtualStart) : MakeRealClock();

  // Declared before the backend, which may hold a reference to it, and so destroyed after it.
  const Program* program = nullptr;
  std::unique_ptr<Port> backend = OpenPortBackend(options, *clock, program, error);
  if (!backend) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return UsageExitCode;
  }
  ClockedPort clocked(*backend, *clock);
  std::FILE* traceFile = nullptr;
  std::unique_ptr<TracingPort> tracing;
  if (!options.PortTrace.empty()) {
    // Mode "w" empties an existing trace file.
    traceFile = std::fopen(options.PortTrace.c_str(), "w");
    if (traceFile == nullptr) {
      std::fprintf(stderr, "virn: --port-trace=%s: cannot create the file\n",
                   options.PortTrace.c_str());
      return UsageExitCode;
    }
    // Tracing wraps the clocked port, so the layers from the outside in are tracing, clocked,
    // backend.
    tracing = std::make_unique<TracingPort>(clocked, traceFile);
  }
  // The program gets the outermost layer that exists; going to an inner one would bypass the
  // trace.
  Port& io = tracing ? static_cast<Port&>(*tracing) : static_cast<Port&>(clocked);

  std::unique_ptr<FrontEnd> frontEnd =
      options.Headless ? MakeHeadlessFrontEnd() : MakeSdlFrontEnd();
  auto surface = std::make_unique<Surface>();
  // Wraps the front end made above; closing has to go through this object for the screenshot to be
  // written.
  ScreenshotFrontEnd display(*frontEnd, *surface, options.Screenshot);

  Keyboard keys(*clock, *frontEnd, *surface);
  keys.SetScript(options.Keys);
  keys.SetShotHandler([&surface](const std::string& path) {
    std::string why;
    // Page 0 is saved at the moment the script asks for it. A failure is reported and does not end
    // the run.
    if (!WritePagePng(*surface, 0, path, why))
      std::fprintf(stderr, "virn: {SHOT:%s}: %s\n", path.c_str(), why.c_str());
  });

  const std::filesystem::path directory = std::filesystem::current_path();
  // A printer without a path of its own gets a file in the starting directory: n = 0 gives
  // LPT1.PRN.
  std::array<std::string, 3> printers;
  for (int n = 0; n < 3; ++n)
    printers[n] = options.PrinterPaths[n].empty()
                      ? (directory / ("LPT" + std::to_string(n + 1) + ".PRN")).string()
                      : options.PrinterPaths[n];
  DosFiles files(directory, printers);
  StdoutConsole console;

  // Ties the devices together for the program. They are declared before state, so they are
  // destroyed after it.
  Machine machine{*surface, keys, *clock, frontEnd->Audio(), files, io, console};
  Program state(machine);
  state.FirstParameter = options.Parameters.empty() ? "" : options.Parameters.front();
  // From here the simulated adapter's panel follows the active channel instead of its defaults.
  program = &state;

  InstallQuitSignals();
  const int exitCode = RunMainSequence(state, display);
  // Cleared while state still exists, so the adapter's panel callback cannot reach a destroyed
  // program.
  program = nullptr;
  // Closing writes out the trace text still buffered, so it has to follow the last port access.
  if (traceFile) std::fclose(traceFile);
  return exitCode;
}
