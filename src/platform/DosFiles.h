// DOS-style files in one directory (the program's current directory): every
// operation leaves a pending result code, as the DOS run time's IOResult did,
// which IoResult() takes and clears. Linux errno values are mapped to the DOS
// and run-time codes. The printer devices LPT1..LPT3 map to paths.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace virn {

class DosFileHandle;

namespace DosError {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int DiskRead = 100;
constexpr int DiskWrite = 101;
constexpr int FileNotOpen = 103;
constexpr int NotOpenForInput = 104;
constexpr int NotOpenForOutput = 105;
constexpr int InvalidNumeric = 106;
constexpr int WriteProtected = 150;
constexpr int DriveNotReady = 152;
constexpr int OutOfPaper = 159;
constexpr int DeviceWriteFault = 160;
constexpr int DeviceReadFault = 161;
}  // namespace DosError

// Maps an errno of a failed open/read/write/close to a DOS code. `device` is
// true for a printer device (ENOSPC is then "out of paper"); `writing` for a
// create or a write (ENOENT then means the directory is missing: code 3).
int MapErrno(int error, bool device, bool writing);

class DosFiles {
 public:
  DosFiles(std::filesystem::path directory, std::array<std::string, 3> printerPaths);
  // Temporaries still held (see HoldCommits) are removed: the old files stay.
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  int IoResult();               // takes the pending code and clears it
  void SetResult(int code);     // records a code unless one is pending

  const std::filesystem::path& Directory() const { return directory_; }
  // The path a DOS name opens: LPT1..LPT3 (any case) give the printer paths;
  // for reading, a name that differs only in case from an existing file gives
  // that file. A name that is empty or holds '/' or a NUL byte could leave
  // the directory and gives an empty path (the operations answer code 3).
  std::filesystem::path Resolve(const std::string& name, bool forReading, bool* isDevice = nullptr) const;
  // A rewritten plain file is written into a temporary beside it and put in
  // place by its close only when every operation on it succeeded, so a failed
  // write keeps the old file. HoldCommits makes those closes keep their
  // temporaries pending instead; ReleaseCommits then puts all of them in
  // place (commit) or removes them, so that a pair of files is replaced only
  // when both were written. A failed rename leaves its code pending.
  void HoldCommits();
  void ReleaseCommits(bool commit);

  // Regular files matching a wildcard such as "*.WAV" without regard to case,
  // whose base name has 1 to 8 characters and does not start with a dot, in
  // case-insensitive name order.
  std::vector<std::string> FindFiles(const std::string& pattern) const;

  // Test seam: the nth counted operation from now (1 = the next one) fails
  // with `error`. Counted operations: open, create, each read, each write,
  // close.
  void FailOperation(int nth, int error);
  // Returns the errno to fail the operation being started with, or 0.
  int CountOperation();
  int OperationCount() const { return operations_; }

 private:
  std::filesystem::path directory_;
  std::array<std::string, 3> printers_;
  int pending_ = 0;
  int operations_ = 0;
  int failAt_ = 0;
  int failErrno_ = 0;

  friend class DosFileHandle;
  struct HeldCommit {
    std::filesystem::path Temporary, Target;
  };
  bool holdCommits_ = false;
  std::vector<HeldCommit> held_;
};

// A text file: token reads, line writes with CR LF.
class TextFile {
 public:
  explicit TextFile(DosFiles& files);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Reset(const std::string& name);    // open for reading
  void Rewrite(const std::string& name);  // create, or empty an existing file
  // Next token as a 16-bit integer / a real: blanks, control characters and
  // line ends are skipped first; at end of file the value is 0 without an
  // error; a token that is not a number gives 0 and code 106.
  int16_t ReadInteger();
  double ReadReal();
  // The rest of the current line (at most 255 characters); the line end is
  // not taken.
  std::string ReadString();
  void ReadLn();  // skips the rest of the line, line end included
  void WriteLine(const std::string& text);  // text, then CR LF
  void Close();
  bool IsOpen() const;

 private:
  struct Impl;
  Impl* impl_;
};

// An untyped file with record size 1, read and written in blocks.
class BlockFile {
 public:
  explicit BlockFile(DosFiles& files);
  ~BlockFile();
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

  void Reset(const std::string& name);
  void Rewrite(const std::string& name);
  void BlockWrite(const void* data, size_t count);  // a short write is an error
  void BlockRead(void* data, size_t count);         // fewer bytes than asked: code 100
  void Close();
  bool IsOpen() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace virn
