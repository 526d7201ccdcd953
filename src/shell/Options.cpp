/*
 * Turns the command line into an Options object and supplies the help and version texts.
 * ParseOptions walks the arguments once from left to right, writing each accepted value straight
 * into the result, so a repeated option generally replaces the earlier one. Key scripts are the
 * exception: their pieces are joined and parsed after the walk. The first bad argument ends
 * parsing with one error line, and fields set before it keep their new values.
 */
#include "shell/Options.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace virn {

#ifndef VIRN_VERSION
// Used when the build defines no version. A definition must be string text, because VersionText
// appends it to a std::string.
#define VIRN_VERSION "unknown"
#endif

namespace {

// Binary mode keeps the bytes as they are in the file. An empty file counts as read and gives an
// empty text; one that cannot be opened gives false and leaves text alone.
bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

// Needs at least one character before the extension and ignores case: "a.PNG" passes, ".png" alone
// does not.
bool EndsWithPng(const std::string& path) {
  if (path.size() < 5) return false;
  std::string tail = path.substr(path.size() - 4);
  // The cast matters because tolower is undefined for negative values, which a signed char outside
  // ASCII would give.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}

bool ParsePort(const std::string& value, Options& out) {
  if (value == "sim") {
    out.Port = Options::PortKind::Sim;
    return true;
  }
  if (value == "io") {
    out.Port = Options::PortKind::Io;
    return true;
  }
  if (value == "ppdev" || value.rfind("ppdev:", 0) == 0) {
    out.Port = Options::PortKind::Ppdev;
    // The prefix "ppdev:" is six characters, so "ppdev:/dev/parport1" leaves "/dev/parport1".
    // Plain "ppdev" leaves the device empty, which selects the parport at the port base.
    out.PortDevice = value.size() > 6 ? value.substr(6) : "";
    // A colon with no device after it is refused.
    return value != "ppdev:";
  }
  return false;
}

bool ParseClock(const std::string& value, Options& out) {
  if (value == "real") {
    out.VirtualClock = false;
    return true;
  }
  if (value == "virtual") {
    out.VirtualClock = true;
    // Set again here so that a start time from an earlier --clock does not survive a later plain
    // "virtual".
    out.VirtualStart = DefaultVirtualStart();
    return true;
  }
  if (value.rfind("virtual:", 0) == 0) {
    out.VirtualClock = true;
    return ParseDateTime(value.substr(8), out.VirtualStart);
  }
  return false;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options& out, std::string& error) {
  std::string script;
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Anything not starting with two dashes is a parameter, even "-x". A bare "--" goes on and
    // ends up as an unknown option.
    if (arg.rfind("--", 0) != 0) {
      out.Parameters.push_back(arg);
      continue;
    }
    // Only the first '=' splits, so "--keys=a=b" has the value "a=b". Without one, substr takes
    // the whole argument as the name.
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const bool hasValue = eq != std::string::npos;
    const std::string value = hasValue ? arg.substr(eq + 1) : "";
    // Always returns false, so a branch can set the error and leave in a single return statement.
    auto bad = [&](const std::string& why) {
      error = "virn: " + name + ": " + why;
      return false;
    };
    // Refuses both "--sim" and "--sim=". Branches that accept an empty value test hasValue
    // instead.
    auto needValue = [&]() { return hasValue && !value.empty(); };

    if (name == "--help" || name == "--version") {
      // Help and version only set flags; the remaining arguments are still parsed and can still
      // fail.
      if (hasValue) return bad("takes no value");
      (name == "--help" ? out.Help : out.Version) = true;
    } else if (name == "--scan") {
      if (hasValue) return bad("takes no value");
      out.Scan = true;
    } else if (name == "--video") {
      if (value == "sdl")
        out.Headless = false;
      else if (value == "none")
        out.Headless = true;
      else
        return bad("expected sdl or none, got '" + value + "'");
    } else if (name == "--keys") {
      if (!hasValue) return bad("needs a key script");
      // Pieces join in command-line order, whichever option brings them: --keys=AB followed by a
      // file holding C gives "ABC".
      script += value;
      haveScript = true;
    } else if (name == "--keys-file") {
      if (!needValue()) return bad("needs a file name");
      std::string text;
      if (!ReadWholeFile(value, text)) return bad("cannot read '" + value + "'");
      // A trailing line end of the file is not a key.
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      script += text;
      haveScript = true;
    } else if (name == "--port") {
      if (!ParsePort(value, out))
        return bad("expected sim, ppdev[:DEVICE] or io, got '" + value + "'");
    } else if (name == "--port-trace") {
      if (!needValue()) return bad("needs a file name");
      out.PortTrace = value;
    } else if (name == "--sim") {
      std::string why;
      if (!needValue()) return bad("needs a signal");
      if (!ParseSimSignal(value, out.Signal, why)) return bad(why);
      // Reached only after the signal has parsed, so the flag is never set by a refused one.
      out.HaveSimSignal = true;
    } else if (name == "--clock") {
      if (!ParseClock(value, out))
        return bad("expected real or virtual[:YYYY-MM-DDTHH:MM:SS], got '" + value + "'");
    } else if (name == "--lpt1" || name == "--lpt2" || name == "--lpt3") {
      if (!needValue()) return bad("needs a path");
      // The sixth character of the name is the printer digit: "--lpt2" gives '2' - '1' = 1. The
      // branch condition limits the index to 0..2.
      out.PrinterPaths[name[5] - '1'] = value;
    } else if (name == "--screenshot") {
      if (!needValue() || !EndsWithPng(value)) return bad("needs a file name ending in .png");
      out.Screenshot = value;
    } else {
      error = "virn: unknown option " + name + " (try --help)";
      return false;
    }
  }
  // haveScript separates an empty script from none at all. Since the joined text is parsed as one,
  // an error is reported under --keys even when the text came from a file.
  if (haveScript) {
    std::string why;
    if (!ParseKeyScript(script, out.Keys, why)) {
      error = "virn: --keys: " + why;
      return false;
    }
  }
  return true;
}

std::string HelpText() {
  std::string text =
      "Usage: virn [OPTIONS] [M|m]\n"
      "Host program of the VIRN storage oscilloscope adapter on the parallel port.\n"
      "\n"
      "  M, m                 monochrome colours\n"
      "\n"
      "Options:\n"
      "  --help               print this help and exit\n"
      "  --version            print the version and exit\n"
      "  --scan               list the parallel ports, their access and how to\n"
      "                       get it, and exit\n"
      "  --video=sdl|none     SDL2 window (default), or no window at all\n"
      "  --keys=SCRIPT        keys typed in order (see below)\n"
      "  --keys-file=FILE     the key script read from FILE\n"
      "  --port=sim|ppdev[:DEVICE]|io\n"
      "                       how the port registers are reached: the simulated\n"
      "                       adapter (default), Linux ppdev (/dev/parportN), or\n"
      "                       direct port I/O (root)\n"
      "  --port-trace=FILE    log every register access, e.g. \"W 037A 06\"\n"
      "  --sim=SIGNAL         the simulated adapter's input signal (see below)\n"
      "  --clock=real|virtual[:YYYY-MM-DDTHH:MM:SS]\n"
      "                       tick source and wall date and time (default real)\n"
      "  --lpt1=PATH, --lpt2=PATH, --lpt3=PATH\n"
      "                       printer device mapping (default LPTn.PRN in the\n"
      "                       current directory)\n"
      "  --screenshot=FILE.png\n"
      "                       write the screen as a 640 x 350 PNG at the end\n"
      "\n"
      "Key script: characters stand for themselves; {ESC} {ENTER} {BS} {TAB}\n"
      "{HOME} {END} {UP} {DOWN} {LEFT} {RIGHT} {PGUP} {PGDN} {INS} {DEL}\n"
      "{F1}..{F12} are the named keys; {{ is a literal {. {WAIT:S} waits S seconds\n"
      "of the program's clock; {SHOT:FILE.png} writes the screen at the next\n"
      "keyboard access. Without a window the program ends when the script is\n"
      "used up, as if the window were closed.\n"
      "\n"
      "Signals for --sim:\n";
  // The signal list comes from the simulator's own help, and a line end is added if it lacks one.
  text += SimSignalHelp();
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

std::string VersionText() { return std::string("virn ") + VIRN_VERSION + "\n"; }

}  // namespace virn
