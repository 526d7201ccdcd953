#include "WaveformPair.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace virn::convert {

namespace {

// Largest magnitude of the program's 6-byte real type.
constexpr double MaxReal48 = 1.7e38;
// A description file of the program is a few dozen bytes; anything this
// large is not one, and is not read into memory.
constexpr long MaxDescriptionFileBytes = 64 * 1024;

bool IsTokenSeparator(unsigned char c) { return c <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks the description text the way the program's text-file reads do,
// counting lines (CR LF, LF or a lone CR) for messages.
class DescriptionReader {
 public:
  explicit DescriptionReader(std::string_view text) : text_(text) {}

  int Line() const { return line_; }

  // The rest of the current line, then past its line end.
  std::string_view ReadLine() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
    std::string_view line = text_.substr(start, pos_ - start);
    SkipRestOfLine();
    return line;
  }

  // Skips blanks, control characters and line ends, then takes the
  // characters up to the next such character. Empty at the end of the text.
  std::string_view ReadToken() {
    while (pos_ < text_.size() && IsTokenSeparator(text_[pos_])) Step();
    std::size_t start = pos_;
    while (pos_ < text_.size() && !IsTokenSeparator(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  void SkipRestOfLine() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      Step();
      if (c == '\n') return;
      if (c == '\r') {
        if (pos_ < text_.size() && text_[pos_] == '\n') Step();
        return;
      }
    }
  }

 private:
  void Step() {
    char c = text_[pos_++];
    if (c == '\n' || (c == '\r' && (pos_ >= text_.size() || text_[pos_] != '\n'))) ++line_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// The token as it may appear in a message: quoted, bytes outside printable
// ASCII escaped, long tokens cut.
std::string QuoteToken(std::string_view token) {
  constexpr std::size_t MaxShown = 24;
  std::string out = "\"";
  for (std::size_t i = 0; i < token.size() && i < MaxShown; ++i) {
    unsigned char c = token[i];
    if (c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (token.size() > MaxShown) out += "...";
  return out + "\"";
}

// Digits with an optional sign, as the run time reads an integer.
bool ParseInteger(std::string_view token, long& value) {
  std::string_view digits = token;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return false;
  // Saturate rather than overflow; anything past the 16-bit range is refused anyway.
  long magnitude = 0;
  for (char c : digits) magnitude = std::min(magnitude * 10 + (c - '0'), 1000000L);
  value = negative ? -magnitude : magnitude;
  return true;
}

// [sign] digits [. digits] [E [sign] digits], as the run time reads a real.
// Parsed without the locale, so the decimal point is always '.'.
bool ParseReal(std::string_view token, double& value) {
  std::size_t i = 0;
  auto digitsFrom = [&](std::size_t from) {
    std::size_t j = from;
    while (j < token.size() && IsDigit(token[j])) ++j;
    return j - from;
  };
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  std::size_t n = digitsFrom(i);
  if (n == 0) return false;
  i += n;
  if (i < token.size() && token[i] == '.') {
    n = digitsFrom(++i);
    if (n == 0) return false;
    i += n;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    n = digitsFrom(i);
    if (n == 0) return false;
    i += n;
  }
  if (i != token.size()) return false;
  std::string_view body = token[0] == '+' ? token.substr(1) : token;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    value = HUGE_VAL;  // reported as out of range below (tiny values fail the period check)
    return true;
  }
  return ec == std::errc() && end == body.data() + body.size();
}

std::string LinePrefix(int line, const char* label) {
  return "line " + std::to_string(line) + " (" + label + "): ";
}

// Reads one 16-bit integer field. A missing number (end of file) is 0, as
// in the program.
bool ReadIntegerField(DescriptionReader& reader, const char* label, int& field,
                      std::string& problem, int* lineOut = nullptr) {
  std::string_view token = reader.ReadToken();
  int line = reader.Line();
  if (lineOut) *lineOut = line;
  reader.SkipRestOfLine();
  field = 0;
  if (token.empty()) return true;
  long value = 0;
  if (!ParseInteger(token, value)) {
    problem = LinePrefix(line, label) + QuoteToken(token) + " is not a valid number";
    return false;
  }
  if (value < -32768 || value > 32767) {
    problem = LinePrefix(line, label) + QuoteToken(token) + " is outside -32768..32767";
    return false;
  }
  field = static_cast<int>(value);
  return true;
}

}  // namespace

bool ParseDescription(std::string_view text, WaveformPair& pair, std::string& problem) {
  DescriptionReader reader(text);
  std::string_view description = reader.ReadLine();
  pair.Description = std::string(description.substr(0, MaxDescriptionLength));

  if (!ReadIntegerField(reader, "graticule", pair.GraticuleOn, problem)) return false;
  if (!ReadIntegerField(reader, "full-scale volts", pair.FullScaleVolts, problem)) return false;

  std::string_view periodToken = reader.ReadToken();
  int periodLine = reader.Line();
  reader.SkipRestOfLine();
  pair.SamplePeriodMs = 0;
  if (!periodToken.empty()) {
    if (!ParseReal(periodToken, pair.SamplePeriodMs)) {
      problem = LinePrefix(periodLine, "sample period") + QuoteToken(periodToken) +
                " is not a valid number";
      return false;
    }
    if (std::fabs(pair.SamplePeriodMs) > MaxReal48) {
      problem = LinePrefix(periodLine, "sample period") + QuoteToken(periodToken) +
                " is out of range";
      return false;
    }
  }

  int indexLine = 0;
  if (!ReadIntegerField(reader, "last sample index", pair.LastSampleIndex, problem, &indexLine))
    return false;
  if (!ReadIntegerField(reader, "stop mode", pair.StopMode, problem)) return false;

  if (periodToken.empty()) {
    problem = "the sample period (line 4) is missing";
    return false;
  }
  // The program would stretch these to 1 microsecond; a converter must not
  // invent a timebase for a record that has none.
  if (!(pair.SamplePeriodMs > 0)) {
    problem = LinePrefix(periodLine, "sample period") + QuoteToken(periodToken) +
              " ms is not above zero";
    return false;
  }
  if (pair.LastSampleIndex > MaxLastSampleIndex) {
    problem = LinePrefix(indexLine, "last sample index") +
              std::to_string(pair.LastSampleIndex) + " means " +
              std::to_string(pair.LastSampleIndex + 1) + " samples, more than " +
              std::to_string(MaxLastSampleIndex + 1);
    return false;
  }
  // The lower bounds the program applies on loading.
  pair.LastSampleIndex = std::max(pair.LastSampleIndex, MinLastSampleIndex);
  pair.SamplePeriodMs = std::max(pair.SamplePeriodMs, MinSamplePeriodMs);
  return true;
}

std::string PairBaseName(const std::string& name) {
  if (name.size() > 4) {
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (tail == ".DSC" || tail == ".WAV") return name.substr(0, name.size() - 4);
  }
  return name;
}

std::filesystem::path FindPairFile(const std::string& base, std::string_view extension) {
  namespace fs = std::filesystem;
  fs::path wanted = base + std::string(extension);
  std::error_code ec;
  if (fs::exists(wanted, ec)) return wanted;

  auto sameIgnoringCase = [](const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
             return std::toupper(x) == std::toupper(y);
           });
  };
  fs::path folder = wanted.parent_path();
  std::string leaf = wanted.filename().string();
  std::vector<std::string> matches;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (sameIgnoringCase(entry, leaf)) matches.push_back(entry);
  }
  if (matches.empty()) return wanted;
  // Several spellings of one name (a converted NAME.wav beside the raw
  // NAME.WAV, say): prefer the all-capitals name DOS would have written,
  // otherwise the first in byte order, so the choice never depends on the
  // order of the folder.
  auto isCapitals = [](const std::string& n) {
    return std::none_of(n.begin(), n.end(), [](unsigned char c) { return std::islower(c); });
  };
  std::sort(matches.begin(), matches.end(), [&](const std::string& a, const std::string& b) {
    if (isCapitals(a) != isCapitals(b)) return isCapitals(a);
    return a < b;
  });
  return folder / matches.front();
}

namespace {

std::string SystemMessage(int error) { return std::generic_category().message(error); }

// Reads up to `limit` bytes of a file; more bytes than that is an error
// when `refuseLarger`.
bool ReadFileBytes(const std::filesystem::path& path, long limit, bool refuseLarger,
                   std::string& bytes, std::string& problem) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    problem = "cannot open: " + SystemMessage(errno);
    return false;
  }
  bytes.assign(static_cast<std::size_t>(limit) + (refuseLarger ? 1 : 0), '\0');
  std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  bool failed = std::ferror(f);
  int error = errno;
  std::fclose(f);
  if (failed) {
    problem = "cannot read: " + SystemMessage(error);
    return false;
  }
  bytes.resize(got);
  if (refuseLarger && got > static_cast<std::size_t>(limit)) {
    problem = "more than " + std::to_string(limit) + " bytes: not a description file";
    return false;
  }
  return true;
}

}  // namespace

bool LoadWaveformPair(const std::string& name, WaveformPair& pair, ConvertFailure& failure,
                      std::filesystem::path* dscPath, std::filesystem::path* wavPath) {
  std::string base = PairBaseName(name);
  std::filesystem::path dsc = FindPairFile(base, ".DSC");
  std::filesystem::path wav = FindPairFile(base, ".WAV");
  if (dscPath) *dscPath = dsc;
  if (wavPath) *wavPath = wav;

  std::string text;
  failure.File = dsc.string();
  if (!ReadFileBytes(dsc, MaxDescriptionFileBytes, true, text, failure.Problem)) return false;
  if (!ParseDescription(text, pair, failure.Problem)) return false;

  std::size_t count = static_cast<std::size_t>(pair.LastSampleIndex) + 1;
  std::string samples;
  failure.File = wav.string();
  if (!ReadFileBytes(wav, static_cast<long>(count), false, samples, failure.Problem)) return false;
  if (samples.size() < count) {
    failure.Problem = "holds " + std::to_string(samples.size()) + " sample bytes, " +
                      std::to_string(count) + " expected (last sample index " +
                      std::to_string(pair.LastSampleIndex) + ")";
    return false;
  }
  pair.Samples.assign(samples.begin(), samples.end());
  failure = {};
  return true;
}

}  // namespace virn::convert
