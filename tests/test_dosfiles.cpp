// The DOS-style file layer: token reads, exact bytes written, result codes,
// name resolution, the wildcard search and safe replacement of files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/DosFiles.h"

namespace virn {
namespace {

namespace fs = std::filesystem;

// Runs DosFiles, and the TextFile and BlockFile objects opened on it, against real files in a
// temporary directory made for each test. Put, Get and Listing bypass the layer and show what is
// on disk, so they still work once the layer is destroyed. A failed operation leaves a code
// pending in the DosFiles object, which its open files share, and IoResult returns and clears it.
// The tests take the code after a step they check, or a leftover one would be blamed on a later
// step.
class DosFilesTest : public ::testing::Test {
 protected:
  DosFilesTest() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("virn-dosfiles-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
    // The third printer is /dev/full, which opens like a file but fails writes with ENOSPC; the
    // first two are plain names inside the test directory.
    files_ = std::make_unique<DosFiles>(dir_, std::array<std::string, 3>{"LPT1.PRN", "LPT2.PRN", "/dev/full"});
  }
  ~DosFilesTest() override {
    // The layer goes first, because its end may still delete temporaries in the directory.
    files_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> Listing() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  DosFiles& F() { return *files_; }

  fs::path dir_;
  std::unique_ptr<DosFiles> files_;
};

// The code depends on the errno and on what was being done. ENOENT is 2 for a read but 3 for a
// write, since a file about to be created can only lack its directory. A full disk is 101 and a
// full device 159, and EIO has a different code for each mix of device and direction.
TEST(MapErrno, Table) {
  struct Case {
    int Error;
    bool Device, Writing;
    int Code;
  } cases[] = {
      {ENOENT, false, false, 2},   {ENOENT, false, true, 3},    {ENOTDIR, false, false, 3},
      {EMFILE, false, false, 4},   {ENFILE, false, true, 4},    {EACCES, false, true, 5},
      {EPERM, false, false, 5},    {EISDIR, false, false, 5},   {EBADF, false, true, 6},
      {EROFS, false, true, 150},   {ENOSPC, false, true, 101},  {EDQUOT, false, true, 101},
      {EFBIG, false, true, 101},   {ENOSPC, true, true, 159},   {EDQUOT, true, true, 159},
      {EIO, false, false, 100},    {EIO, false, true, 101},     {EIO, true, false, 161},
      {EIO, true, true, 160},      {ENXIO, true, true, 152},    {ENODEV, false, false, 152},
      {EINVAL, false, false, 100}, {EINVAL, false, true, 101},  {ELOOP, true, true, 101},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapErrno(c.Error, c.Device, c.Writing), c.Code)
        << c.Error << " device " << c.Device << " writing " << c.Writing;
}

// Runs reads on a file holding `content`: I ReadInteger, R ReadReal,
// S ReadString, L ReadLn. Each result is written out, followed by #code when
// the read left one.
std::string RunReads(DosFiles& files, const std::string& ops) {
  TextFile f(files);
  f.Reset("IN.TXT");
  std::string out;
  if (int code = files.IoResult()) return "open #" + std::to_string(code);
  for (char op : ops) {
    if (!out.empty()) out += ' ';
    char buf[64];
    switch (op) {
      case 'I': out += std::to_string(f.ReadInteger()); break;
      case 'R': std::snprintf(buf, sizeof buf, "%g", f.ReadReal()); out += buf; break;
      case 'S': out += "'" + f.ReadString() + "'"; break;
      case 'L': f.ReadLn(); out += '-'; break;
    }
    // Taking the code here ties it to the read that caused it and lets the next one start without
    // it: abc, then 12 on the next line, gives 0#106 - 12.
    if (int code = files.IoResult()) out += "#" + std::to_string(code);
  }
  f.Close();
  EXPECT_EQ(files.IoResult(), 0);
  return out;
}

// A number read skips blanks, low control bytes and line ends, takes everything up to the next
// blank and converts it as a whole. So 1x and 1.5 fail as integers, and 2000 digits are used up by
// one read, leaving 0 without a code for the next. Integers must fit 16 bits: -32768 passes, 32768
// does not. For reals 1e999 is an error, while 1e-999 becomes 0. Byte 0x1A ends the data, even in
// the middle of a line.
TEST_F(DosFilesTest, TokenReads) {
  struct Case {
    // ReadString stops before the line end and does not pass it, so a second S gives nothing until
    // ReadLn moves on. CR, LF and CR LF each count as one line end. A number leaves the blank
    // behind it unread: 12 rest gives 12 and then ' rest'.
    std::string Content, Ops, Results;
  } cases[] = {
      {"888\r\n1\r\n0\r\n", "ILILILI", "888 - 1 - 0 - 0"},
      {"  -5 a comment\r\n\t7", "ILI", "-5 - 7"},
      {"-5 a comment\r\n7", "II", "-5 0#106"},  // the reader does not skip the rest of the line
      {"abc\r\n12\r\n", "ILI", "0#106 - 12"},
      {"32767 -32768 32768 -32769 +12 - 1x 1.5", "IIIIIIII", "32767 -32768 0#106 0#106 12 0#106 0#106 0#106"},
      {"99999999999999999999999999999999", "I", "0#106"},
      {std::string(2000, '7'), "II", "0#106 0"},
      {"0.001\r\n1000.000\r\n", "RLRLR", "0.001 - 1000 - 0"},
      {"-2.5e3 .5 1. +4E-2 7", "RRRRR", "-2500 0.5 1 0.04 7"},
      {"1e 1.2.3 inf nan 0x10 e5 . -", "RRRRRRRR", "0#106 0#106 0#106 0#106 0#106 0#106 0#106 0#106"},
      {"1e999 -1e999 1e-999", "RRR", "0#106 0#106 0"},
      {std::string("\x01\x02 7\xff\x80 9", 9), "II", "0#106 9"},
      {std::string("\0\x7f" "5", 3), "I", "0#106"},
      {"12 34", "III", "12 34 0"},
      {"", "IRSL", "0 0 '' -"},
      {"5\r\n\x1a" "6\r\n", "ILI", "5 - 0"},
      {"7\x1a" "8", "II", "7 0"},
      {"ab\x1a" "cd\r\n", "SLS", "'ab' - ''"},
      {"Hello world\r\nNext", "SSLSLS", "'Hello world' '' - 'Next' - ''"},
      {"a\nb\rc\r\n\nd", "SLSLSLSLS", "'a' - 'b' - 'c' - '' - 'd'"},
      {"12 rest\r\n3", "ISLI", "12 ' rest' - 3"},
      {"\r\n\r\n  \r\n42", "I", "42"},
  };
  for (const Case& c : cases) {
    Put("IN.TXT", c.Content);
    EXPECT_EQ(RunReads(F(), c.Ops), c.Results) << "content: " << c.Content;
  }
}

TEST_F(DosFilesTest, ReadStringStopsAt255Characters) {
  Put("IN.TXT", std::string(255, 'a') + std::string(45, 'b') + "\r\nz");
  TextFile f(F());
  f.Reset("IN.TXT");
  EXPECT_EQ(f.ReadString(), std::string(255, 'a'));
  EXPECT_EQ(f.ReadString(), std::string(45, 'b'));
  f.ReadLn();
  EXPECT_EQ(f.ReadString(), "z");
  EXPECT_EQ(F().IoResult(), 0);
}

TEST_F(DosFilesTest, WritesExactBytes) {
  TextFile t(F());
  t.Rewrite("OUT.CFG");
  t.WriteLine("888");
  t.WriteLine("");
  t.WriteLine("  0.001");
  t.Close();
  EXPECT_EQ(F().IoResult(), 0);
  EXPECT_EQ(Get("OUT.CFG"), "888\r\n\r\n  0.001\r\n");

  const std::string bytes("\x00\x1a\xff\r\n\x80", 6);
  BlockFile b(F());
  b.Rewrite("S.WAV");
  b.BlockWrite(bytes.data(), bytes.size());
  b.Close();
  EXPECT_EQ(F().IoResult(), 0);
  EXPECT_EQ(Get("S.WAV"), bytes);

  // Many small writes and one larger than the buffer, all in order.
  std::string expected;
  t.Rewrite("BIG.ASC");
  for (int i = 0; i < 30000; ++i) {
    t.WriteLine(std::to_string(i));
    expected += std::to_string(i) + "\r\n";
  }
  const std::string wide(200000, 'w');
  t.WriteLine(wide);
  expected += wide + "\r\n";
  t.Close();
  EXPECT_EQ(F().IoResult(), 0);
  EXPECT_EQ(Get("BIG.ASC"), expected);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"BIG.ASC", "OUT.CFG", "S.WAV"}));  // no temporaries
}

TEST_F(DosFilesTest, BlockReadShortKeepsTheBytes) {
  Put("S.WAV", "abc");
  BlockFile b(F());
  b.Reset("S.WAV");
  char buf[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  b.BlockRead(buf, 6);
  EXPECT_EQ(F().IoResult(), DosError::DiskRead);
  EXPECT_EQ(std::string(buf, 6), "abcxxx");
  b.Close();
  b.Reset("S.WAV");
  b.BlockRead(buf, 3);
  EXPECT_EQ(F().IoResult(), 0);
  b.Close();
}

// A refused operation leaves a code but does not close the file: after the WriteLine or ReadLn in
// the wrong mode, Close still succeeds. Close on a file that was never opened sets FileNotOpen
// itself.
TEST_F(DosFilesTest, WrongModeAndClosedFiles) {
  Put("IN.TXT", "1\r\n");
  TextFile t(F());
  EXPECT_EQ(t.ReadInteger(), 0);
  EXPECT_EQ(F().IoResult(), DosError::FileNotOpen);
  t.Close();
  EXPECT_EQ(F().IoResult(), DosError::FileNotOpen);
  t.Reset("IN.TXT");
  t.WriteLine("x");
  EXPECT_EQ(F().IoResult(), DosError::NotOpenForOutput);
  t.Close();
  t.Rewrite("OUT.TXT");
  t.ReadLn();
  EXPECT_EQ(F().IoResult(), DosError::NotOpenForInput);
  t.Close();
  EXPECT_EQ(F().IoResult(), 0);
  BlockFile b(F());
  char c;
  b.BlockRead(&c, 1);
  EXPECT_EQ(F().IoResult(), DosError::FileNotOpen);
  EXPECT_EQ(Get("IN.TXT"), "1\r\n");
}

TEST_F(DosFilesTest, PendingCodeKeepsTheFirst) {
  F().SetResult(5);
  F().SetResult(2);
  EXPECT_EQ(F().IoResult(), 5);
  EXPECT_EQ(F().IoResult(), 0);
}

TEST_F(DosFilesTest, OpensANameDifferingOnlyInCase) {
  Put("TRACE1.DSC", "upper");
  Put("mixed.Dsc", "mixed");
  struct Case {
    const char* Name;
    int Code;
    const char* Text;
  } cases[] = {{"trace1.dsc", 0, "upper"}, {"TRACE1.DSC", 0, "upper"}, {"MIXED.DSC", 0, "mixed"},
               {"nothere.dsc", 2, ""}};
  for (const Case& c : cases) {
    TextFile t(F());
    t.Reset(c.Name);
    EXPECT_EQ(F().IoResult(), c.Code) << c.Name;
    EXPECT_EQ(t.ReadString(), c.Text) << c.Name;
    // For the missing file the read and the close run on a file that is not open. The codes are
    // taken and ignored, or the first would still be pending in the next case.
    F().IoResult();
    t.Close();
    F().IoResult();
  }
  Put("trace1.dsc", "lower");  // an exact match wins
  TextFile t(F());
  t.Reset("trace1.dsc");
  EXPECT_EQ(t.ReadString(), "lower");
  // Writing uses the name as typed.
  EXPECT_EQ(F().Resolve("Trace1.DSC", false), dir_ / "Trace1.DSC");
}

TEST_F(DosFilesTest, NamesCannotLeaveTheDirectory) {
  fs::create_directories(dir_ / "sub");
  Put("sub/x", "hidden");
  // The file sub/x exists, so its refusal comes from the separator, not from a missing file. A C
  // call would cut the name with the NUL short and open another file.
  const std::string names[] = {"sub/x", "../x", "/etc/passwd", std::string("a\0b", 3), ""};
  for (const std::string& name : names) {
    TextFile t(F());
    t.Reset(name);
    EXPECT_EQ(F().IoResult(), DosError::PathNotFound) << name;
    EXPECT_FALSE(t.IsOpen());
    t.Rewrite(name);
    EXPECT_EQ(F().IoResult(), DosError::PathNotFound) << name;
    BlockFile b(F());
    b.Rewrite(name);
    EXPECT_EQ(F().IoResult(), DosError::PathNotFound) << name;
  }
  EXPECT_EQ(Get("sub/x"), "hidden");
  // A directory under a plain name is no file.
  TextFile t(F());
  t.Reset("sub");
  EXPECT_EQ(F().IoResult(), DosError::AccessDenied);
  t.Rewrite("sub");
  EXPECT_EQ(F().IoResult(), DosError::AccessDenied);
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
}

// A base name may have up to eight characters: LONG1234.WAV is found, TOOLONG12.WAV is not. The
// extension has no such limit, so * also gives E.WAVE and F.WAV.bak. Names starting with a dot,
// directories and links without a target are left out, while a link to a file is kept. Matching
// and order both ignore case, which puts a.wav before B.WAV.
TEST_F(DosFilesTest, FindFilesRules) {
  for (const char* name : {"B.WAV", "a.wav", "D.wAv", "LONG1234.WAV", "TOOLONG12.WAV", ".WAV", ".X.WAV", "C.DSC", "E.WAVE",
                           "F.WAV.bak", "NOEXT"})
    Put(name, "x");
  fs::create_directories(dir_ / "X.WAV");
  fs::create_symlink(dir_ / "B.WAV", dir_ / "LINK.WAV");
  fs::create_symlink(dir_ / "none", dir_ / "DANGLE.WAV");
  EXPECT_EQ(F().FindFiles("*.WAV"), (std::vector<std::string>{"a.wav", "B.WAV", "D.wAv", "LINK.WAV", "LONG1234.WAV"}));
  EXPECT_EQ(F().FindFiles("?.wav"), (std::vector<std::string>{"a.wav", "B.WAV", "D.wAv"}));
  EXPECT_EQ(F().FindFiles("*"), (std::vector<std::string>{"a.wav", "B.WAV", "C.DSC", "D.wAv", "E.WAVE", "F.WAV.bak",
                                                          "LINK.WAV", "LONG1234.WAV", "NOEXT"}));
  EXPECT_TRUE(F().FindFiles("*.ASC").empty());
}

// Output goes to a temporary that takes the place of the old file only when Close succeeds.
// Whichever operation fails, the old bytes must stay, the temporary must be gone and the file
// object must be closed.
TEST_F(DosFilesTest, FailedWriteKeepsTheOldFile) {
  struct Case {
    int FailAt;  // counted operations: 1 create, 2..3 writes, 4 close
    int Code;
  } cases[] = {{1, 101}, {2, 101}, {3, 101}, {4, 101}};
  for (const Case& c : cases) {
    Put("MORBVIRN.CFG", "old\r\n");
    TextFile t(F());
    F().FailOperation(c.FailAt, ENOSPC);
    t.Rewrite("MORBVIRN.CFG");
    // The earliest code is the one compared. Once the create has failed, the later calls run on a
    // file that is not open, and their codes must not replace it.
    int first = F().IoResult();
    auto note = [&] {
      const int code = F().IoResult();
      if (!first) first = code;
    };
    t.WriteLine("new");
    note();
    t.WriteLine("line");
    note();
    t.Close();
    note();
    EXPECT_EQ(first, c.Code) << "fail at " << c.FailAt;
    EXPECT_FALSE(t.IsOpen());
    EXPECT_EQ(Get("MORBVIRN.CFG"), "old\r\n") << "fail at " << c.FailAt;
    EXPECT_EQ(Listing(), std::vector<std::string>{"MORBVIRN.CFG"}) << "fail at " << c.FailAt;
  }
  // Without a failure the file is replaced, its mode kept.
  fs::permissions(dir_ / "MORBVIRN.CFG", fs::perms(0640));
  TextFile t(F());
  t.Rewrite("MORBVIRN.CFG");
  t.WriteLine("new");
  t.Close();
  EXPECT_EQ(F().IoResult(), 0);
  EXPECT_EQ(Get("MORBVIRN.CFG"), "new\r\n");
  EXPECT_EQ(fs::status(dir_ / "MORBVIRN.CFG").permissions(), fs::perms(0640));
}

// While reading, each call on the file counts, even a failed one: Reset, three ReadInteger, ReadLn
// and Close make 6. IoResult is not counted. The injected failure happens once and leaves the read
// position alone, so the third read gets the 2 that the second one missed.
TEST_F(DosFilesTest, FailOperationCountsEveryCall) {
  Put("IN.TXT", "1 2\r\n");
  TextFile t(F());
  const int start = F().OperationCount();
  t.Reset("IN.TXT");
  F().FailOperation(2, EIO);  // the second read from now
  EXPECT_EQ(t.ReadInteger(), 1);
  EXPECT_EQ(F().IoResult(), 0);
  EXPECT_EQ(t.ReadInteger(), 0);
  EXPECT_EQ(F().IoResult(), DosError::DiskRead);
  EXPECT_EQ(t.ReadInteger(), 2);  // the failed read took nothing
  t.ReadLn();
  t.Close();
  EXPECT_EQ(F().OperationCount() - start, 6);
  EXPECT_EQ(F().IoResult(), 0);
  F().FailOperation(1, ENOENT);
  t.Reset("IN.TXT");
  EXPECT_EQ(F().IoResult(), DosError::FileNotFound);
  EXPECT_FALSE(t.IsOpen());
}

// Between HoldCommits and ReleaseCommits, Close finishes a temporary but does not yet replace its
// target. Releasing with true then replaces both files, and with false throws both temporaries
// away.
TEST_F(DosFilesTest, HeldCommitsReplaceAPairTogether) {
  Put("A.DSC", "old dsc");
  Put("A.WAV", "old wav");
  auto writePair = [&] {
    TextFile d(F());
    d.Rewrite("A.DSC");
    d.WriteLine("new dsc");
    d.Close();
    BlockFile w(F());
    w.Rewrite("A.WAV");
    w.BlockWrite("new wav", 7);
    w.Close();
    EXPECT_EQ(F().IoResult(), 0);
  };
  F().HoldCommits();
  writePair();
  EXPECT_EQ(Get("A.DSC"), "old dsc");  // nothing replaced until released
  EXPECT_EQ(Get("A.WAV"), "old wav");
  F().ReleaseCommits(false);
  EXPECT_EQ(Get("A.DSC"), "old dsc");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"A.DSC", "A.WAV"}));

  F().HoldCommits();
  writePair();
  F().ReleaseCommits(true);
  EXPECT_EQ(F().IoResult(), 0);
  EXPECT_EQ(Get("A.DSC"), "new dsc\r\n");
  EXPECT_EQ(Get("A.WAV"), "new wav");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"A.DSC", "A.WAV"}));

  // Temporaries never released are removed with the file layer.
  F().HoldCommits();
  writePair();
  // F() must not be used from here on; Get and Listing need only the directory.
  files_.reset();
  EXPECT_EQ(Listing(), (std::vector<std::string>{"A.DSC", "A.WAV"}));
  EXPECT_EQ(Get("A.WAV"), "new wav");
}

// Replacing a file by rename needs write permission on the directory only, so Rewrite has to look
// at the target's own mode and refuse before anything is written.
TEST_F(DosFilesTest, ReadOnlyTargetIsRefused) {
  Put("RO.CFG", "keep");
  fs::permissions(dir_ / "RO.CFG", fs::perms(0444));
  TextFile t(F());
  t.Rewrite("RO.CFG");
  EXPECT_EQ(F().IoResult(), DosError::AccessDenied);
  EXPECT_FALSE(t.IsOpen());
  EXPECT_EQ(Get("RO.CFG"), "keep");
  EXPECT_EQ(Listing(), std::vector<std::string>{"RO.CFG"});
}

TEST_F(DosFilesTest, CreateInAMissingDirectory) {
  DosFiles gone(dir_ / "missing", {"LPT1.PRN", "LPT2.PRN", "LPT3.PRN"});
  TextFile t(gone);
  t.Rewrite("X.ASC");
  EXPECT_EQ(gone.IoResult(), DosError::PathNotFound);
  t.Reset("X.ASC");
  EXPECT_EQ(gone.IoResult(), DosError::FileNotFound);
}

TEST_F(DosFilesTest, PrintersAreWrittenDirectly) {
  // LPT1 to LPT3 stand for the paths given to the constructor, a relative one joined to the
  // directory and an absolute one kept. LPT4 is an ordinary name, and resolving it sets device
  // back to false.
  bool device = false;
  EXPECT_EQ(F().Resolve("lpt2", true, &device), dir_ / "LPT2.PRN");
  EXPECT_TRUE(device);
  EXPECT_EQ(F().Resolve("LPT3", false, &device), fs::path("/dev/full"));
  EXPECT_EQ(F().Resolve("LPT4", false, &device), dir_ / "LPT4");
  EXPECT_FALSE(device);

  Put("LPT1.PRN", "previous job");
  BlockFile p(F());
  p.Rewrite("LPT1");
  // The literal is split because E is a hex digit and would otherwise become part of the escape.
  p.BlockWrite("\x1b" "E", 2);
  // Armed after the first write, so only the second fails. The two bytes already sent stay, where
  // an ordinary file would have kept its old content.
  F().FailOperation(1, ENOSPC);
  p.BlockWrite("x", 1);
  EXPECT_EQ(F().IoResult(), DosError::OutOfPaper);
  p.Close();
  EXPECT_EQ(F().IoResult(), 0);
  EXPECT_EQ(Get("LPT1.PRN"), "\x1b" "E");  // truncated and written in place

  // A printer gets each write at once, so the write that meets a full
  // device is the one that reports it.
  TextFile full(F());
  full.Rewrite("LPT3");
  EXPECT_EQ(F().IoResult(), 0);
  full.WriteLine("page");
  EXPECT_EQ(F().IoResult(), DosError::OutOfPaper);
  full.Close();
  EXPECT_EQ(F().IoResult(), 0);
}

}  // namespace
}  // namespace virn
