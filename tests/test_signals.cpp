// The built program ended by SIGINT, SIGTERM and SIGHUP from its different
// states: the settings are saved as Q saves them, the closing line is
// written and the exit code is 0; a second signal ends it at once, leaving
// the settings file whole.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Headless, a used-up script closes the program, so every script ends in a
// long wait; the {SHOT} before it tells the test that the state is reached.
// The settings the runs start from; {LEFT} makes the period one step longer,
// so a save after it differs from them.
const std::string OldSettings = "888\r\n0\r\n0\r\n2\r\n0.005\r\n8191\r\n0\r\n";
constexpr auto QuitDeadline = std::chrono::seconds(2);
constexpr auto StartDeadline = std::chrono::seconds(20);

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("virn-signals-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  // Names starting with '.': the temporaries of files being rewritten.
  std::vector<std::string> DotFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_))
      if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    return names;
  }

 private:
  fs::path path_;
};

// The binary, run headless in `dir` with stdout and stderr in files there.
// Everything the child needs is made before the fork, since a thread of the
// test may be running (no allocation between fork and exec).
pid_t Spawn(const TempDir& dir, const std::vector<std::string>& args) {
  std::string binary = VIRN_BINARY;
  std::vector<std::string> copies = args;
  std::vector<char*> argv{binary.data()};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string cwd = dir.Path().string();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// The exit status, or -1 (after killing it) when the process outlives `limit`.
int WaitExit(pid_t pid, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return 1000 + WTERMSIG(status);
    }
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// True once the process has its handler for SIGINT in place.
bool CatchesQuitSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
  return false;
}

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool WaitFor(const std::function<bool()>& ready, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  while (!ready()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// What the program writes to MORBVIRN.CFG when it ends with Q after `keys`
// (virtual clock, the same starting settings).
std::string SettingsAfterQuit(const std::string& keys) {
  TempDir dir;
  dir.Write("MORBVIRN.CFG", OldSettings);
  const pid_t pid = Spawn(dir, {"--video=none", "--clock=virtual", "--keys=" + keys});
  EXPECT_EQ(WaitExit(pid, StartDeadline), 0) << keys;
  return dir.Read("MORBVIRN.CFG");
}

struct SignalCase {
  const char* Name;
  const char* Keys;       // run on the real clock; a {SHOT:ready.png} marks the state reached
  const char* QuitKeys;   // the same work ended by Q, for the settings it leaves
  enum Printer { File, SlowPipe, UnreadPipe } Lpt1;
};

const SignalCase Cases[] = {
    {"idle", "{LEFT}{SHOT:ready.png}{WAIT:1000}", "{LEFT}Q", SignalCase::File},
    {"prompt", "{LEFT}S{SHOT:ready.png}{WAIT:1000}", "{LEFT}S{ESC}Q", SignalCase::File},
    {"update", "{LEFT}U{WAIT:0.3}{SHOT:ready.png}{WAIT:1000}", "{LEFT}U{WAIT:0.3}{ESC}{WAIT:1}Q", SignalCase::File},
    {"logging", "{LEFT}C1{ENTER}D{WAIT:0.3}{SHOT:ready.png}{WAIT:1000}", "{LEFT}C1{ENTER}D{WAIT:2.5}{ESC}{WAIT:1}Q",
     SignalCase::File},
    {"slow printer", "{LEFT}P13N1{WAIT:1000}", "{LEFT}Q", SignalCase::SlowPipe},
    // Nobody opens the other end: the dump's open of LPT1 blocks.
    {"dead printer", "{LEFT}{SHOT:ready.png}P13N1{WAIT:1000}", "{LEFT}Q", SignalCase::UnreadPipe},
    {"key wait", "{LEFT}D{SHOT:ready.png}{WAIT:100000}", "{LEFT}D{ESC}Q", SignalCase::File},
};

class QuitSignal : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignal, EndsEveryStateAsQuitDoes) {
  const int signo = GetParam();
  for (const SignalCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const std::string expected = SettingsAfterQuit(c.QuitKeys);
    TempDir dir;
    dir.Write("MORBVIRN.CFG", OldSettings);
    const ino_t oldFile = InodeOf(dir.Path() / "MORBVIRN.CFG");
    std::vector<std::string> args{"--video=none", std::string("--keys=") + c.Keys};
    // A slow printer: the dump spends its time blocked on a full pipe.
    int reader = -1;
    std::atomic<size_t> printed{0};
    std::atomic<bool> stop{false};
    std::thread drain;
    if (c.Lpt1 != SignalCase::File) {
      const fs::path fifo = dir.Path() / "printer";
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      args.push_back("--lpt1=" + fifo.string());
    }
    if (c.Lpt1 == SignalCase::SlowPipe) {
      const fs::path fifo = dir.Path() / "printer";
      reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
      fcntl(reader, F_SETPIPE_SZ, 4096);
      drain = std::thread([&] {
        char buffer[64];
        while (!stop) {
          const ssize_t n = read(reader, buffer, sizeof buffer);
          if (n > 0) printed += static_cast<size_t>(n);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      });
    }
    const pid_t pid = Spawn(dir, args);
    ASSERT_TRUE(WaitFor([&] { return CatchesQuitSignals(pid); }, StartDeadline));
    if (c.Lpt1 == SignalCase::SlowPipe) {
      ASSERT_TRUE(WaitFor([&] { return printed > 0; }, StartDeadline));
    } else {
      ASSERT_TRUE(WaitFor([&] { return fs::exists(dir.Path() / "ready.png"); }, StartDeadline));
    }
    // Time to settle in the state (the key read, the prompt, the poll, the
    // blocked open).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "ended before the signal";

    ASSERT_EQ(kill(pid, signo), 0);
    const auto sent = Clock::now();
    EXPECT_EQ(WaitExit(pid, QuitDeadline), 0);
    EXPECT_LT(Clock::now() - sent, QuitDeadline);
    stop = true;
    if (drain.joinable()) drain.join();
    if (reader >= 0) close(reader);

    EXPECT_EQ(dir.Read("MORBVIRN.CFG"), expected);
    EXPECT_NE(InodeOf(dir.Path() / "MORBVIRN.CFG"), oldFile) << "the settings file was not written again";
    EXPECT_NE(dir.Read("stdout.txt").find("VIRN terminated correctly."), std::string::npos);
    EXPECT_TRUE(dir.DotFiles().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT ? "Int" : info.param == SIGTERM ? "Term" : "Hup");
                         });

// Two signals close together: the second ends the process at once with
// 128 + its number, or comes after a complete shutdown. Either way the
// settings file is the old or the new one, whole, and a temporary left
// behind does not stop the next run.
TEST(QuitSignal, SecondSignalEndsAtOnceWithAWholeSettingsFile) {
  const std::string saved = SettingsAfterQuit("{LEFT}Q");
  int abrupt = 0;
  // The first signal is seen within a key poll's sleep (up to 50 ms) and the
  // save takes a few more: the gaps reach from before it into and past it.
  for (int gapMicroseconds : {0, 2000, 8000, 11000, 13000, 15000, 18000, 25000, 40000, 80000}) {
    SCOPED_TRACE(gapMicroseconds);
    TempDir dir;
    dir.Write("MORBVIRN.CFG", OldSettings);
    const pid_t pid = Spawn(dir, {"--video=none", "--keys={LEFT}{SHOT:ready.png}{WAIT:1000}"});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir.Path() / "ready.png"); }, StartDeadline));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGINT);
    std::this_thread::sleep_for(std::chrono::microseconds(gapMicroseconds));
    kill(pid, SIGTERM);
    const int code = WaitExit(pid, QuitDeadline);
    // Whichever of the two the handler meets second ends the process.
    ASSERT_TRUE(code == 0 || code == 128 + SIGTERM || code == 128 + SIGINT) << code;
    const std::string settings = dir.Read("MORBVIRN.CFG");
    EXPECT_TRUE(settings == OldSettings || settings == saved) << settings;
    if (code == 0) {
      EXPECT_EQ(settings, saved);
    } else {
      ++abrupt;
    }

    // The next run reads whatever stands and saves over it.
    const pid_t next = Spawn(dir, {"--video=none", "--clock=virtual", "--keys={LEFT}Q"});
    EXPECT_EQ(WaitExit(next, StartDeadline), 0);
    for (const std::string& name : dir.DotFiles()) EXPECT_EQ(name.rfind(".MORBVIRN.CFG.", 0), 0u) << name;
  }
  // Sent back to back, the second signal at least once beats the shutdown.
  EXPECT_GT(abrupt, 0);
}

}  // namespace
