// End-to-end runs of the built program: headless with a key script on the
// virtual clock, checking files, screenshots, console lines and exit codes.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Starts the built program through the shell, with a temporary directory of its own as working
// directory, and judges it by its exit code, its output and the files it leaves. Run collects both
// streams and deletes the capture files, so the directory then holds only what the test and the
// program put there. Settings pass from one run to the next through MORBVIRN.CFG, which a test may
// also write beforehand. Screenshots are decoded to pixels and compared at single points.
struct RunResult {
  int ExitCode = -1;
  std::string Out, Err;
};

// A single quote cannot be escaped inside single quotes, so it closes the string, adds an escaped
// quote and opens it again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class E2e : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("virn-e2e-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The arguments are quoted, but prefix goes into the command as it is, so that it can hold
  // variable settings and a wrapper command.
  RunResult Run(const std::vector<std::string>& args, const std::string& prefix = "") {
    std::string command = "cd " + Quote(dir_.string()) + " && " + prefix + Quote(VIRN_BINARY);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    RunResult r;
    // If the shell did not exit normally the result is -1, which no real exit code can equal.
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = Slurp(dir_ / "stdout.txt");
    r.Err = Slurp(dir_ / "stderr.txt");
    fs::remove(dir_ / "stdout.txt");
    fs::remove(dir_ / "stderr.txt");
    return r;
  }

  // A screenshot as 0xRRGGBB per pixel.
  std::vector<uint32_t> ReadPng(const std::string& name, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    if (!png_image_begin_read_from_file(&image, (dir_ / name).c_str())) return pixels;
    image.format = PNG_FORMAT_RGB;
    // The size macro depends on the format, so that is set first. The row stride of 0 below asks
    // for packed rows, which lets the loop step three bytes per pixel without padding.
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return pixels;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
      pixels.push_back(static_cast<uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]));
    return pixels;
  }

  fs::path dir_;
};

// Serves both as the file a first run must write and as the starting file of later tests.
const std::string Defaults = "888\r\n1\r\n0\r\n1\r\n0.001\r\n32766\r\n0\r\n";
constexpr uint32_t Cyan = 0x00AAAA, White = 0xFFFFFF, Yellow = 0xFFFF55, Grey = 0xAAAAAA, Black = 0;

TEST_F(E2e, HeadlessRunWritesSettingsAndClosingLine) {
  RunResult r = Run({"--video=none", "--clock=virtual", "--keys=xQ", "--screenshot=end.png"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Slurp(dir_ / "MORBVIRN.CFG"), Defaults);
  ASSERT_FALSE(r.Out.empty());
  // Cutting from the last match to the end proves that the closing line is the last output. If it
  // is missing, rfind gives npos and substr throws, which also fails the test.
  EXPECT_EQ(r.Out.substr(r.Out.rfind("VIRN terminated correctly.")),
            "VIRN terminated correctly.\n");
  EXPECT_EQ(r.Err, "");

  int w = 0, h = 0;
  std::vector<uint32_t> px = ReadPng("end.png", w, h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 350);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x]; };
  // Frames of the screen map: trace window, banner, channel 1 and 2 boxes.
  EXPECT_EQ(at(0, 0), Cyan);
  EXPECT_EQ(at(501, 257), Cyan);
  EXPECT_EQ(at(250, 0), Cyan);
  EXPECT_EQ(at(505, 0), Cyan);
  EXPECT_EQ(at(639, 40), Cyan);
  EXPECT_EQ(at(505, 43), White);
  EXPECT_EQ(at(639, 89), White);
  EXPECT_EQ(at(505, 92), Yellow);
  EXPECT_EQ(at(639, 138), Yellow);
  EXPECT_EQ(at(505, 141), Cyan);
  EXPECT_EQ(at(502, 100), Black);
  // The message line is empty after quitting.
  for (int y = 336; y <= 343; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(at(x, y), Black) << x << "," << y;
}

TEST_F(E2e, MonochromeParameterAfterOptions) {
  std::ofstream(dir_ / "MORBVIRN.CFG", std::ios::binary) << Defaults;
  RunResult r = Run({"--video=none", "--clock=virtual", "--keys=Q", "--screenshot=mono.png", "m"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  int w = 0, h = 0;
  std::vector<uint32_t> px = ReadPng("mono.png", w, h);
  ASSERT_EQ(px.size(), 640u * 350u);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{505, 0}, std::pair{505, 43}, std::pair{505, 92}})
    EXPECT_EQ(px[static_cast<size_t>(y) * w + x], Grey) << x << "," << y;
}

// The first run moves five of the seven settings off their defaults. The second changes nothing,
// so it can only write the same values again if it has read them.
TEST_F(E2e, SecondRunReadsWhatTheFirstWrote) {
  ASSERT_EQ(Run({"--video=none", "--clock=virtual", "--keys=x{UP}{UP}{LEFT}MTB2Q"}).ExitCode, 0);
  EXPECT_EQ(Slurp(dir_ / "MORBVIRN.CFG"), "888\r\n1\r\n-1\r\n5\r\n0.002\r\n8191\r\n-1\r\n");
  RunResult again = Run({"--video=none", "--clock=virtual", "--keys=Q"});
  EXPECT_EQ(again.ExitCode, 0);
  EXPECT_EQ(Slurp(dir_ / "MORBVIRN.CFG"), "888\r\n1\r\n-1\r\n5\r\n0.002\r\n8191\r\n-1\r\n");
}

TEST_F(E2e, KeysFileAndPortTrace) {
  std::ofstream(dir_ / "keys.txt") << "xA{DOWN}Q\n";
  RunResult r =
      Run({"--video=none", "--clock=virtual", "--keys-file=keys.txt", "--port-trace=trace.txt"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  // The first setting is a port address in decimal. The run starts at the default 888, which is
  // 0378 in hex and opens the trace; the keys change it to 632, which is 0278, and 027A is that
  // address plus 2.
  EXPECT_EQ(Slurp(dir_ / "MORBVIRN.CFG"), "632\r\n1\r\n0\r\n1\r\n0.001\r\n32766\r\n0\r\n");
  const std::string trace = Slurp(dir_ / "trace.txt");
  EXPECT_EQ(trace.rfind("R 0378 ", 0), 0u) << trace.substr(0, 40);
  EXPECT_NE(trace.find("\nR 0278 "), std::string::npos);
  EXPECT_NE(trace.find("\nR 027A "), std::string::npos);
}

// Named is the text the error line must contain. It is usually the option without its value, but
// for a device that cannot be opened it is the path.
struct BadOption {
  const char* Arg;
  const char* Named;
};

class E2eBadOptions : public E2e, public ::testing::WithParamInterface<BadOption> {};

TEST_P(E2eBadOptions, OneLineOnStderrAndExitTwo) {
  RunResult r = Run({"--video=none", "--clock=virtual", GetParam().Arg, "--keys=Q"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Out, "");
  ASSERT_FALSE(r.Err.empty());
  // The first line feed is also the last character, so there is exactly one line.
  EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  EXPECT_NE(r.Err.find(GetParam().Named), std::string::npos) << r.Err;
  // A bad option must stop the program before it gets as far as saving settings.
  EXPECT_FALSE(fs::exists(dir_ / "MORBVIRN.CFG"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, E2eBadOptions,
    ::testing::Values(BadOption{"--bogus", "--bogus"}, BadOption{"--video=vga", "--video"},
                      BadOption{"--keys={NOPE}", "--keys"},
                      BadOption{"--keys-file=missing.txt", "--keys-file"},
                      BadOption{"--clock=virtual:2000-13-01T00:00:00", "--clock"},
                      BadOption{"--clock=fast", "--clock"}, BadOption{"--sim=zigzag", "--sim"},
                      BadOption{"--port=serial", "--port"},
                      BadOption{"--screenshot=x.bmp", "--screenshot"},
                      BadOption{"--lpt2=", "--lpt2"}, BadOption{"--help=x", "--help"},
                      BadOption{"--port=ppdev:/nonexistent/parport9", "/nonexistent/parport9"}));

TEST_F(E2e, HelpAndVersion) {
  RunResult help = Run({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Out.rfind("Usage: virn [OPTIONS] [M|m]\n", 0), 0u);
  EXPECT_NE(help.Out.find("--screenshot=FILE.png"), std::string::npos);
  EXPECT_EQ(help.Out.back(), '\n');
  RunResult version = Run({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out.rfind("virn ", 0), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "MORBVIRN.CFG"));
}

TEST_F(E2e, SdlWindowUnderXvfb) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is missing";
  std::ofstream(dir_ / "MORBVIRN.CFG", std::ios::binary) << Defaults;
  // The system's display libraries keep a few allocations to the end, which
  // the leak checker of a sanitizer build would count against the program.
  const std::string noLeakCheck = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";
  // No video option is given here, so the default display is used. The timeout turns a hang into a
  // failed exit code.
  RunResult r = Run({"--clock=virtual", "--keys=Q"}, noLeakCheck + "timeout 120 xvfb-run -a ");
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("VIRN terminated correctly."), std::string::npos);
}

}  // namespace
