/*
 * Turns command-line arguments into a ConvertOptions and carries it out. ParseConvertOptions
 * checks the arguments without touching the disk; RunConvert then loads the pair, builds each
 * wanted output in memory and hands them all to WriteOutputs at the end, so a failure while
 * loading or building leaves no file changed. Both walk the OutputOptions table and form paths
 * with OutputPath, so the paths compared for clashes are the ones written. RunConvert does not
 * repeat the parser's checks.
 */
#include "ConvertCommand.h"

#include <charconv>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "Formats.h"
#include "OutputFiles.h"
#include "WaveformPair.h"

namespace virn::convert {

namespace {

constexpr const char* ProgramName = "virn-convert";

// Ties a flag to its default extension and, by member pointer, to the ConvertOptions field it
// fills, so parsing and running can share one loop.
struct OutputOption {
  const char* Flag;
  const char* Extension;
  RequestedOutput ConvertOptions::*Field;
};

// The order here is the order in which outputs are built and written. A new entry also needs its
// own branch in RunConvert, where the final else takes whatever is neither CSV nor WAV, and a
// place in the parser's check that an output was chosen.
constexpr OutputOption OutputOptions[] = {
    {"--csv", ".csv", &ConvertOptions::Csv},
    {"--wav", ".wav", &ConvertOptions::Wav},
    {"--sr", ".sr", &ConvertOptions::Sr},
};

// A path given by the user is used as it stands, with no extension added. The default keeps the
// folder of the name: data/REC1.DSC has the base data/REC1 and gives data/REC1.csv.
std::string OutputPath(const RequestedOutput& output, const std::string& base,
                       const char* extension) {
  return output.Path.empty() ? base + extension : output.Path;
}

std::string PeriodText(double periodMs) {
  char text[64];
  // Fixed notation of the largest period the description parser accepts, 1.7e38, takes 39 digits,
  // a point and 3 decimals, 43 characters, so it fits the buffer.
  auto [end, ec] = std::to_chars(text, text + sizeof text, periodMs, std::chars_format::fixed, 3);
  return ec == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

bool ParseConvertOptions(const std::vector<std::string>& args, ConvertOptions& options,
                         std::string& problem) {
  // Clears what an earlier parse may have left in the caller's object.
  options = {};
  bool optionsEnded = false;
  bool haveName = false;
  for (const std::string& arg : args) {
    // Only the first "--" ends the options; after it, a name may begin with a dash.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is too short to be an option and is taken as the name.
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--help" || arg == "-h") {
        // Parsing goes on, so a bad option after --help is still reported.
        options.Help = true;
        continue;
      }
      bool known = false;
      for (const OutputOption& o : OutputOptions) {
        std::string flag = o.Flag;
        // Matches the bare flag or the flag followed by "=", so --csvx stays unknown. For
        // --csv=a.csv the flag has 5 characters and the path starts at index 6. When a flag is
        // repeated, the last one decides the path.
        if (arg == flag || arg.rfind(flag + "=", 0) == 0) {
          RequestedOutput& out = options.*o.Field;
          out.Wanted = true;
          out.Path = arg.size() > flag.size() ? arg.substr(flag.size() + 1) : "";
          // An empty Path means the default name, so "--csv=" has to be refused here or it would
          // pass for a plain --csv.
          if (arg.size() > flag.size() && out.Path.empty()) {
            problem = "option " + flag + "= needs a file name";
            return false;
          }
          known = true;
        }
      }
      if (!known) {
        problem = "unknown option " + arg + " (try --help)";
        return false;
      }
      continue;
    }
    if (haveName) {
      problem = "unexpected argument " + arg + ": give one waveform name";
      return false;
    }
    options.Name = arg;
    haveName = true;
  }
  // Help needs neither a name nor an output, so it leaves before those checks.
  if (options.Help) return true;
  if (!haveName || options.Name.empty()) {
    problem = "no waveform name given (try --help)";
    return false;
  }
  if (!options.Csv.Wanted && !options.Wav.Wanted && !options.Sr.Wanted) {
    problem = "choose at least one output: --csv, --wav or --sr";
    return false;
  }
  std::string base = PairBaseName(options.Name);
  // Compares each pair of wanted outputs once, defaults included: for REC1, --csv=REC1.sr together
  // with --sr gives REC1.sr twice.
  for (std::size_t i = 0; i < std::size(OutputOptions); ++i) {
    for (std::size_t j = i + 1; j < std::size(OutputOptions); ++j) {
      const OutputOption& a = OutputOptions[i];
      const OutputOption& b = OutputOptions[j];
      const RequestedOutput& oa = options.*a.Field;
      const RequestedOutput& ob = options.*b.Field;
      if (!oa.Wanted || !ob.Wanted) continue;
      std::filesystem::path pa = OutputPath(oa, base, a.Extension);
      std::filesystem::path pb = OutputPath(ob, base, b.Extension);
      // Normalizing works on the text alone, so the files need not exist; ./a.csv and a.csv count
      // as the same.
      if (pa.lexically_normal() == pb.lexically_normal()) {
        problem = std::string("options ") + a.Flag + " and " + b.Flag + " name the same file " +
                  pa.string();
        return false;
      }
    }
  }
  return true;
}

// The rate and voltage rules quoted here are those of SampleRateHz and SampleVolts, and the exit
// codes those of ConvertCommand.h; change them together.
std::string ConvertHelpText() {
  return "Usage: virn-convert [--csv[=OUT]] [--wav[=OUT]] [--sr[=OUT]] NAME\n"
         "\n"
         "Converts a VIRN waveform file pair NAME.DSC + NAME.WAV (NAME with or\n"
         "without the extension; letter case of the files may differ, as DOS\n"
         "names did) into other formats. Choose at least one:\n"
         "\n"
         "  --csv[=OUT]  CSV text: '#' comment lines with the description and\n"
         "               settings, a \"time_s,sample\" header, then one line per\n"
         "               sample: time in seconds and the raw sample 0..255\n"
         "               (0 = bottom of the screen, 255 = top). Default NAME.csv.\n"
         "  --wav[=OUT]  RIFF/WAVE audio, PCM 8-bit unsigned mono, the samples as\n"
         "               they are, at 1000 / SamplePeriodMs Hz rounded (at least\n"
         "               1 Hz: slower records are played faster). Default NAME.wav.\n"
         "  --sr[=OUT]   sigrok session (PulseView, sigrok-cli): one analog channel\n"
         "               CH1 in volts, sample 128 = 0 V, one step = FullScaleVolts/256\n"
         "               (0 = -FullScaleVolts/2). Default NAME.sr.\n"
         "  --help       this text.\n"
         "\n"
         "Outputs are written completely or not at all. An output may not replace\n"
         "one of the input files.\n"
         "\n"
         "Exit status: 0 done, 1 bad or missing input or an output that could not\n"
         "be written (one line on standard error names the file), 2 bad options.\n";
}

int RunConvert(const ConvertOptions& options, std::ostream& err) {
  auto report = [&](const std::string& file, const std::string& problem) {
    err << ProgramName << ": " << file << ": " << problem << "\n";
  };
  WaveformPair pair;
  ConvertFailure failure;
  std::filesystem::path dsc, wav;
  if (!LoadWaveformPair(options.Name, pair, failure, &dsc, &wav)) {
    report(failure.File, failure.Problem);
    return ExitFailed;
  }

  bool clamped = false;
  std::uint32_t rate = SampleRateHz(pair.SamplePeriodMs, &clamped);
  std::string base = PairBaseName(options.Name);
  std::vector<PendingOutput> outputs;
  for (const OutputOption& o : OutputOptions) {
    const RequestedOutput& requested = options.*o.Field;
    if (!requested.Wanted) continue;
    std::filesystem::path path = OutputPath(requested, base, o.Extension);
    std::error_code ec;
    // Compares the files themselves rather than their names, which also catches links and, where
    // the file system ignores case, a default NAME.wav that is the input NAME.WAV. For an output
    // that does not exist yet the call returns false and sets ec, which is rightly no obstacle.
    if (std::filesystem::equivalent(path, dsc, ec) || std::filesystem::equivalent(path, wav, ec)) {
      report(path.string(), "is an input file of the pair; choose another output name");
      return ExitFailed;
    }
    PendingOutput output{path, {}};
    if (o.Field == &ConvertOptions::Csv) {
      output.Bytes = CsvText(pair);
    } else if (o.Field == &ConvertOptions::Wav) {
      output.Bytes = RiffWaveBytes(pair, rate);
    } else {
      std::string problem;
      if (!SigrokSessionBytes(pair, rate, output.Bytes, problem)) {
        report(path.string(), problem);
        return ExitFailed;
      }
    }
    // CSV holds times instead of a rate, so the limit does not affect it. The note is no failure:
    // a period of 4000 ms is 0.25 Hz, the file says 1 Hz, and the run continues.
    if (clamped && o.Field != &ConvertOptions::Csv) {
      report(path.string(), "note: a sample period of " + PeriodText(pair.SamplePeriodMs) +
                                " ms is a rate the file cannot carry; it says " +
                                std::to_string(rate) + " Hz instead");
    }
    outputs.push_back(std::move(output));
  }
  if (!WriteOutputs(outputs, failure)) {
    report(failure.File, failure.Problem);
    return ExitFailed;
  }
  return ExitOk;
}

}  // namespace virn::convert
