// A random operator at the built program: headless runs on the virtual
// clock with random key scripts over every key of the menu, prompts
// answered with random typing and ESC anywhere. Every run must end by
// itself with exit code 0 and the closing line when its script ends, within
// a time limit (a hang is a failure), and write nothing outside its own
// directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int KeysPerRun = 60;
constexpr auto RunTimeLimit = std::chrono::seconds(30);
const std::vector<unsigned> Seeds = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89,
                                     144, 233, 377, 610, 987, 1597, 2584, 4181, 6765, 10946};

const std::string Settings = "888\r\n1\r\n0\r\n1\r\n0.001\r\n4095\r\n0\r\n";
const std::string Description = "Fixture pair\r\n-1\r\n5\r\n0.002\r\n4095\r\n0\r\n";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A random operator: menu keys, with random answers to the prompts that
// follow them, and a wait after the commands that poll the keyboard while
// they work, so that the key after them is not taken and dropped at once.
class Operator {
 public:
  explicit Operator(unsigned seed) : random_(seed) {}

  std::string Script(int keys) {
    std::string script;
    for (int k = 0; k < keys; ++k) script += NextKey();
    // Some runs quit with Q, the others end when the script does.
    if (Chance(0.5)) script += Pick({"Q", "q"});
    return script;
  }

 private:
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  int Number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::string Pick(const std::vector<std::string>& keys) {
    return keys[static_cast<size_t>(Number(0, static_cast<int>(keys.size()) - 1))];
  }

  // Letters and digits, then Enter or ESC (an empty answer now and then).
  std::string Typing(int longest) {
    static const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    for (int n = Number(0, longest); n > 0; --n)
      text += characters[static_cast<size_t>(Number(0, static_cast<int>(characters.size()) - 1))];
    return text + (Chance(0.8) ? "{ENTER}" : "{ESC}");
  }

  std::string Letter(char upper) { return std::string(1, Chance(0.5) ? upper : static_cast<char>(upper - 'A' + 'a')); }

  std::string NextKey() {
    static const std::vector<std::string> other = {
        "+", "-", "[", "]", "<", ">", ",", ".", "{HOME}", "{END}", "{LEFT}", "{RIGHT}", "{UP}", "{DOWN}",
        "{ENTER}", "{ESC}", "W", "G", "T", "M", "A", "w", "g", "t", "m", "a"};
    const std::string wait = "{WAIT:0.5}";
    switch (Number(0, 14)) {
      case 0: return Letter('U') + wait + (Chance(0.7) ? "{ESC}" : "");
      case 1: return Letter('O') + wait;
      case 2: return Letter('D') + wait + (Chance(0.7) ? "{ESC}" : "");
      case 3: return Letter('R') + (Chance(0.5) ? Pick({"x", "{ESC}", "1"}) : "");
      case 4: return Letter('L') + (Chance(0.5) ? "FIXTURE{ENTER}" : Typing(9)) + (Chance(0.5) ? "x" : "");
      case 5: return Letter('S') + Typing(9) + Typing(12) + (Chance(0.5) ? "x" : "");
      case 6: return Letter('E') + Typing(9) + wait + (Chance(0.5) ? "x" : "");
      case 7: return Letter('F') + (Chance(0.7) ? "x" : "");
      case 8: {
        // The dialogue of P: printer type, resolution and compression, port.
        std::string keys = Letter('P') + Pick({"1", "2", "x", "{ESC}"});
        if (Chance(0.7)) keys += Pick({"1", "2", "3", "4", "x"}) + Pick({"Y", "n", "{ESC}"});
        return keys + Pick({"1", "2", "3", "4", "{ESC}"}) + wait + (Chance(0.3) ? "{ESC}" : "");
      }
      case 9: return Letter('C') + Typing(3);
      case 10: return Letter('B') + Pick({"1", "2", "3", "4", "7", "{ESC}"});
      case 11: return Chance(0.1) ? Pick({"{F1}", "{PGUP}", "{INS}", " ", "9"}) : Pick(other);
      default: return Pick(other);
    }
  }

  std::mt19937 random_;
};

struct Exit {
  bool TimedOut = false;
  int Code = -1;  // -1: ended by a signal
  int Signal = 0;
};

// Runs the program in `cwd` with stdout and stderr into files, killing it
// after the time limit.
Exit RunProgram(const fs::path& cwd, const std::vector<std::string>& args, const fs::path& out,
                const fs::path& err) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(126);
    std::vector<char*> argv;
    std::string binary = VIRN_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  Exit result;
  if (pid < 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + RunTimeLimit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.TimedOut = true;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) result.Code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  return result;
}

class RandomOperator : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    std::random_device rd;
    base_ = fs::temp_directory_path() / ("virn-operator-" + std::to_string(rd()) + std::to_string(rd()));
    parent_ = base_ / "parent";
    run_ = parent_ / "run";
    fs::create_directories(run_);
    std::ofstream(run_ / "MORBVIRN.CFG", std::ios::binary) << Settings;
    std::ofstream(run_ / "FIXTURE.DSC", std::ios::binary) << Description;
    std::string samples(4096, '\0');
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<char>(128 + 100 * ((k / 64) % 2));
    std::ofstream(run_ / "FIXTURE.WAV", std::ios::binary) << samples;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  fs::path base_, parent_, run_;
};

TEST_P(RandomOperator, RunEndsCleanlyInsideItsDirectory) {
  const std::string script = Operator(GetParam()).Script(KeysPerRun);
  SCOPED_TRACE("keys: " + script);
  // LPT1 a file, LPT2 in a folder that does not exist, LPT3 a pipe nobody reads.
  ASSERT_EQ(::mkfifo((run_ / "LPT3.PIPE").c_str(), 0600), 0);
  const std::vector<std::string> args = {
      "--video=none", "--clock=virtual", "--keys=" + script, "--lpt1=" + (run_ / "LPT1.PRN").string(),
      "--lpt2=" + (run_ / "missing" / "LPT2.PRN").string(), "--lpt3=" + (run_ / "LPT3.PIPE").string()};
  const std::set<std::string> parentBefore = Entries(parent_);
  const Exit exit = RunProgram(run_, args, base_ / "stdout.txt", base_ / "stderr.txt");
  const std::string out = Slurp(base_ / "stdout.txt"), err = Slurp(base_ / "stderr.txt");

  ASSERT_FALSE(exit.TimedOut) << "no end within the time limit";
  EXPECT_EQ(exit.Signal, 0) << err;
  EXPECT_EQ(exit.Code, 0) << err;
  const std::string closing = "VIRN terminated correctly.\n";
  EXPECT_TRUE(out.size() >= closing.size() && out.compare(out.size() - closing.size(), closing.size(), closing) == 0)
      << "stdout: " << out;
  EXPECT_EQ(err, "");
  EXPECT_EQ(Entries(parent_), parentBefore);
  EXPECT_EQ(Entries(base_), (std::set<std::string>{"parent", "stdout.txt", "stderr.txt"}));
  // The settings file is written back at the end of every run.
  EXPECT_EQ(Slurp(run_ / "MORBVIRN.CFG").empty(), false);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomOperator, ::testing::ValuesIn(Seeds));

// Printers behind a pipe: one that nobody reads, and one whose reader goes
// away after the first bytes. Each print is reported as a failed print and
// the program goes on to its normal end (settings written, closing line)
// instead of hanging in the open or dying of the broken pipe.
class PrinterPipe : public RandomOperator {};

TEST_F(PrinterPipe, NobodyReadingIsDriveNotReady) {
  ASSERT_EQ(::mkfifo((run_ / "PIPE").c_str(), 0600), 0);
  fs::remove(run_ / "MORBVIRN.CFG");
  // Acknowledge "File not found", then print on both printers to the pipe.
  const std::string script = "x" "P13N1{WAIT:1}{SHOT:laser.png}x" "P21{WAIT:1}{SHOT:dot.png}x" "Q";
  const Exit exit = RunProgram(run_, {"--video=none", "--clock=virtual", "--keys=" + script,
                                      "--lpt1=" + (run_ / "PIPE").string()},
                               base_ / "stdout.txt", base_ / "stderr.txt");
  ASSERT_FALSE(exit.TimedOut) << "the print hung on the pipe";
  EXPECT_EQ(exit.Code, 0);
  EXPECT_EQ(Slurp(run_ / "MORBVIRN.CFG"), "888\r\n1\r\n0\r\n1\r\n0.001\r\n32766\r\n0\r\n");
  EXPECT_TRUE(fs::exists(run_ / "laser.png") && fs::exists(run_ / "dot.png"));
}

TEST_F(PrinterPipe, ReaderGoneIsAWriteError) {
  ASSERT_EQ(::mkfifo((run_ / "PIPE").c_str(), 0600), 0);
  // The reader is there before the print, holds only one page of the pipe,
  // takes the first bytes and closes its end: the dump meets a broken pipe.
  const int fd = ::open((run_ / "PIPE").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ::fcntl(fd, F_SETPIPE_SZ, 4096);
  std::thread reader([fd] {
    char buffer[16];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::read(fd, buffer, sizeof buffer) <= 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::close(fd);
  });
  const std::string script = "P21{WAIT:1}{SHOT:report.png}xQ";
  const Exit exit = RunProgram(run_, {"--video=none", "--clock=virtual", "--keys=" + script,
                                      "--lpt1=" + (run_ / "PIPE").string()},
                               base_ / "stdout.txt", base_ / "stderr.txt");
  reader.join();
  ASSERT_FALSE(exit.TimedOut);
  EXPECT_EQ(exit.Signal, 0) << "ended by a signal";
  EXPECT_EQ(exit.Code, 0);
  EXPECT_EQ(Slurp(run_ / "MORBVIRN.CFG"), Settings);
}

}  // namespace
