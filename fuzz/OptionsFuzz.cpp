// libFuzzer target: the command line. The input split at NUL bytes is argv
// after the program name. A --keys-file is given a file of our own holding
// its value (never a path from the input, which could name /dev/zero), so the
// run reads only what the input holds. Parsing must not print or exit; it
// accepts with the parameters in order, or refuses with a line that starts
// "virn: ".
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/Options.h"

namespace {

struct WorkDirectory {
  WorkDirectory()
      : Path(std::filesystem::temp_directory_path() / ("virn-fuzz-options-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(Path);
  }
  ~WorkDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::filesystem::path Path;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "options: %s\n", what.c_str());
  std::abort();
}

constexpr const char* KeysFileOption = "--keys-file=";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WorkDirectory work;
  std::vector<std::string> args{"virn"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (size > 0) args.push_back(current);

  int keyFiles = 0;
  std::vector<std::string> expectedParameters;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      expectedParameters.push_back(arg);
      continue;
    }
    if (arg.rfind(KeysFileOption, 0) == 0 && arg.size() > std::string(KeysFileOption).size()) {
      const std::filesystem::path file = work.Path / ("keys" + std::to_string(keyFiles++));
      std::ofstream(file, std::ios::binary | std::ios::trunc) << arg.substr(std::string(KeysFileOption).size());
      arg = KeysFileOption + file.string();
    }
  }
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  virn::Options options;
  std::string error;
  const bool ok = virn::ParseOptions(static_cast<int>(args.size()), argv.data(), options, error);
  if (!ok) {
    if (error.rfind("virn: ", 0) != 0) Fail("a refusal that does not start with \"virn: \": " + error);
    return 0;
  }
  if (!error.empty()) Fail("an error text on success");
  if (options.Parameters != expectedParameters) Fail("parameters lost or reordered");
  if (!options.Screenshot.empty() && options.Screenshot.size() < 5) Fail("a screenshot name without .png");
  for (const virn::ScriptItem& item : options.Keys)
    if (item.Type == virn::ScriptItem::Kind::Key && item.Bytes.empty()) Fail("an empty key");
  return 0;
}
