// DOS-style files on Linux: pending result codes, text token reads, CR LF
// line writes, block transfers, wildcard search, and safe replacement of
// rewritten files through a temporary beside them.
#include "platform/DosFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/Signals.h"

namespace virn {

namespace {

constexpr size_t BufferSize = 64 * 1024;
constexpr size_t LongestString = 255;  // a text string holds at most this many characters
// A token longer than this cannot be a number the reader accepts.
constexpr size_t LongestToken = 1024;
constexpr int CtrlZ = 0x1A;  // ends a text file when reading
constexpr int EndOfText = -1;
constexpr int16_t SmallestInteger = -32768;
constexpr int16_t LargestInteger = 32767;
constexpr size_t DosBaseNameLength = 8;

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = UpperAscii(c);
  return out;
}

// '*' any run of characters, '?' any one character, without regard to case.
bool WildcardMatch(const char* pattern, const char* name) {
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || (*pattern && UpperAscii(*pattern) == UpperAscii(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const std::string ua = UpperAscii(a), ub = UpperAscii(b);
  return ua != ub ? ua < ub : a < b;
}

// Writes all of `count` bytes; 0, or the errno of the failure (a write that
// makes no progress counts as a full disk).
int WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      // A signal that asks the program to end interrupts a printer that
      // takes no data; the write then fails and the shutdown goes on.
      if (errno == EINTR && !QuitSignalled()) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    data += n;
    count -= static_cast<size_t>(n);
  }
  return 0;
}

void SyncDirectory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

mode_t CreationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// A decimal integer with an optional sign, within the 16-bit signed range.
bool ParseInteger(const std::string& token, int16_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i == token.size()) return false;
  int32_t magnitude = 0;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
    magnitude = magnitude * 10 + (token[i] - '0');
    if (magnitude > 32768) return false;
  }
  const int32_t v = negative ? -magnitude : magnitude;
  if (v < SmallestInteger || v > LargestInteger) return false;
  value = static_cast<int16_t>(v);
  return true;
}

// A decimal number: optional sign, digits with an optional fraction (at least
// one digit in all), optional exponent. A value too large for a double is
// refused; one too small for it reads as 0.
bool ParseReal(const std::string& token, double& value) {
  size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  const size_t mantissaStart = i;
  size_t intDigits = 0, fracDigits = 0;
  while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i, ++intDigits;
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i, ++fracDigits;
  }
  if (intDigits + fracDigits == 0) return false;
  const size_t mantissaEnd = i;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != token.size()) return false;
  const char* first = token.data() + (token[0] == '+' ? 1 : 0);
  const auto result = std::from_chars(first, token.data() + token.size(), value);
  if (result.ptr != token.data() + token.size()) return false;
  if (result.ec == std::errc()) return std::isfinite(value);
  if (result.ec != std::errc::result_out_of_range) return false;
  // Out of range: an overflow is refused, an underflow reads as 0. The
  // decimal magnitude tells them apart.
  long exponent = 0;
  if (mantissaEnd < token.size()) {
    size_t k = mantissaEnd + 1;
    const bool negative = token[k] == '-';
    if (token[k] == '+' || token[k] == '-') ++k;
    for (; k < token.size(); ++k) exponent = std::min(exponent * 10 + (token[k] - '0'), 1000000L);
    if (negative) exponent = -exponent;
  }
  long firstDigit = 0;  // decimal position of the first nonzero digit
  bool found = false;
  long position = static_cast<long>(intDigits) - 1;
  for (size_t k = mantissaStart; k < mantissaEnd && !found; ++k) {
    if (token[k] == '.') continue;
    if (token[k] != '0') {
      firstDigit = position;
      found = true;
    }
    --position;
  }
  if (!found) {
    value = 0;
    return true;
  }
  if (firstDigit + exponent > 0) return false;
  value = 0;
  return true;
}

}  // namespace

int MapErrno(int error, bool device, bool writing) {
  switch (error) {
    case ENOENT: return writing ? DosError::PathNotFound : DosError::FileNotFound;
    case ENOTDIR: return DosError::PathNotFound;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return DosError::AccessDenied;
    case EBADF: return DosError::InvalidHandle;
    case EROFS: return DosError::WriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return device ? DosError::OutOfPaper : DosError::DiskWrite;
    case EIO:
      if (device) return writing ? DosError::DeviceWriteFault : DosError::DeviceReadFault;
      return writing ? DosError::DiskWrite : DosError::DiskRead;
    case ENXIO:
    case ENODEV: return DosError::DriveNotReady;
    default: return writing ? DosError::DiskWrite : DosError::DiskRead;
  }
}

// ---------------------------------------------------------------------------
// DosFiles

DosFiles::DosFiles(std::filesystem::path directory, std::array<std::string, 3> printerPaths)
    : directory_(std::move(directory)), printers_(std::move(printerPaths)) {}

DosFiles::~DosFiles() {
  for (const HeldCommit& h : held_) ::unlink(h.Temporary.c_str());
}

int DosFiles::IoResult() { return std::exchange(pending_, 0); }

void DosFiles::SetResult(int code) {
  if (pending_ == 0) pending_ = code;
}

std::filesystem::path DosFiles::Resolve(const std::string& name, bool forReading, bool* isDevice) const {
  if (isDevice) *isDevice = false;
  const std::string upper = UpperAscii(name);
  for (size_t k = 0; k < printers_.size(); ++k) {
    if (upper == "LPT" + std::to_string(k + 1)) {
      if (isDevice) *isDevice = true;
      return directory_ / printers_[k];
    }
  }
  // A DOS name stays in the directory: no separators, no embedded end.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return {};
  std::filesystem::path exact = directory_ / name;
  struct stat st;
  if (!forReading || ::lstat(exact.c_str(), &st) == 0) return exact;
  // As on DOS, a name that differs only in case opens the file; the first
  // such name in byte order, so the choice does not depend on the directory.
  std::string best;
  if (DIR* dir = ::opendir(directory_.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string candidate = entry->d_name;
      if (UpperAscii(candidate) == upper && (best.empty() || candidate < best)) best = candidate;
    }
    ::closedir(dir);
  }
  return best.empty() ? exact : directory_ / best;
}

std::vector<std::string> DosFiles::FindFiles(const std::string& pattern) const {
  std::vector<std::string> found;
  DIR* dir = ::opendir(directory_.c_str());
  if (!dir) return found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // A leading dot makes no DOS name (it also hides our own temporaries).
    if (name.empty() || name[0] == '.') continue;
    const size_t dot = name.rfind('.');
    const size_t baseLength = dot == std::string::npos ? name.size() : dot;
    if (baseLength < 1 || baseLength > DosBaseNameLength) continue;
    if (!WildcardMatch(pattern.c_str(), name.c_str())) continue;
    struct stat st;
    if (::stat((directory_ / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    found.push_back(name);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), LessIgnoringCase);
  return found;
}

void DosFiles::FailOperation(int nth, int error) {
  failAt_ = nth > 0 ? operations_ + nth : 0;
  failErrno_ = error;
}

int DosFiles::CountOperation() {
  ++operations_;
  if (failAt_ != 0 && operations_ == failAt_) {
    failAt_ = 0;
    return failErrno_;
  }
  return 0;
}

void DosFiles::HoldCommits() { holdCommits_ = true; }

void DosFiles::ReleaseCommits(bool commit) {
  bool failed = false;
  for (const HeldCommit& h : held_) {
    if (commit && !failed) {
      if (::rename(h.Temporary.c_str(), h.Target.c_str()) == 0) {
        SyncDirectory(h.Target.parent_path());
        continue;
      }
      SetResult(MapErrno(errno, false, true));
      failed = true;  // the rest stay as they were, so no mixed pair arises
    }
    ::unlink(h.Temporary.c_str());
  }
  held_.clear();
  holdCommits_ = false;
}

// ---------------------------------------------------------------------------
// One open file: descriptor, user-space buffers, and the temporary of a
// rewritten plain file.

class DosFileHandle {
 public:
  explicit DosFileHandle(DosFiles& files) : files_(files) {}
  ~DosFileHandle() { Abandon(); }
  DosFileHandle(const DosFileHandle&) = delete;
  DosFileHandle& operator=(const DosFileHandle&) = delete;

  bool IsOpen() const { return mode_ != Mode::Closed; }

  void OpenForReading(const std::string& name) {
    Abandon();
    bool device = false;
    const std::filesystem::path path = files_.Resolve(name, true, &device);
    device_ = device;
    if (const int injected = files_.CountOperation()) return Fail(injected, false);
    if (path.empty()) return files_.SetResult(DosError::PathNotFound);
    // Non-blocking for the open only, so a FIFO or device cannot hang it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Fail(errno, false);
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return files_.SetResult(DosError::AccessDenied);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    mode_ = Mode::Reading;
    failed_ = false;
    in_.resize(BufferSize);
    inPos_ = inEnd_ = 0;
    inEof_ = false;
  }

  void OpenForWriting(const std::string& name) {
    Abandon();
    bool device = false;
    std::filesystem::path path = files_.Resolve(name, false, &device);
    device_ = device;
    if (const int injected = files_.CountOperation()) return Fail(injected, true);
    if (path.empty()) return files_.SetResult(DosError::PathNotFound);
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return Fail(errno, true);
    if (exists && S_ISDIR(st.st_mode)) return files_.SetResult(DosError::AccessDenied);
    if (device || (exists && !S_ISREG(st.st_mode))) {
      // A printer (or another device behind the name) is written directly.
      // Non-blocking for the open only: a pipe that nobody reads refuses at
      // once (drive not ready) instead of holding the program in the open.
      const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | (exists && !S_ISREG(st.st_mode) ? 0 : O_CREAT | O_TRUNC);
      const int fd = ::open(path.c_str(), flags, 0666);
      if (fd < 0) return Fail(errno, true);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      StartWriting(fd);
      return;
    }
    // A file marked read-only is refused as DOS refuses it, whoever we are.
    if (exists && ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0))
      return files_.SetResult(DosError::AccessDenied);
    // Through a symbolic link the file it names is replaced, not the link.
    if (exists) {
      std::error_code ec;
      const std::filesystem::path real = std::filesystem::canonical(path, ec);
      if (!ec) path = real;
    }
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return Fail(errno, true);
    ::fchmod(fd, exists ? (st.st_mode & 07777) : CreationMode());
    StartWriting(fd);
    temporary_ = pattern;
    target_ = path;
  }

  // Counts the operation and checks that it may run; false (with the code
  // left pending) when it must not.
  bool Begin(bool writing) {
    if (const int injected = files_.CountOperation()) {
      Fail(injected, writing);
      return false;
    }
    if (mode_ == Mode::Closed) return Refuse(DosError::FileNotOpen);
    if (writing && mode_ != Mode::Writing) return Refuse(DosError::NotOpenForOutput);
    if (!writing && mode_ != Mode::Reading) return Refuse(DosError::NotOpenForInput);
    return true;
  }

  // The next byte without taking it, or EndOfText.
  int Peek() {
    if (inPos_ == inEnd_ && !Fill()) return EndOfText;
    return static_cast<unsigned char>(in_[inPos_]);
  }
  void Skip() { ++inPos_; }

  size_t Read(void* data, size_t count) {
    char* out = static_cast<char*>(data);
    size_t done = 0;
    while (done < count) {
      if (inPos_ == inEnd_ && !Fill()) break;
      const size_t n = std::min(count - done, inEnd_ - inPos_);
      std::memcpy(out + done, in_.data() + inPos_, n);
      inPos_ += n;
      done += n;
    }
    return done;
  }

  void Write(const char* data, size_t count) {
    if (out_.size() + count > BufferSize) Flush();
    if (count >= BufferSize) {
      if (const int error = WriteAll(fd_, data, count)) Fail(error, true);
      return;
    }
    out_.insert(out_.end(), data, data + count);
    // A printer gets every block at once, so its failure (out of paper, off
    // line) is reported on the block that met it.
    if (device_) Flush();
  }

  void Close() {
    const int injected = files_.CountOperation();
    if (injected) Fail(injected, mode_ == Mode::Writing);
    if (mode_ == Mode::Closed) {
      if (!injected) files_.SetResult(DosError::FileNotOpen);
      return;
    }
    if (mode_ == Mode::Writing) {
      Flush();
      if (!temporary_.empty() && !failed_ && ::fsync(fd_) != 0) Fail(errno, true);
    }
    if (::close(fd_) != 0 && mode_ == Mode::Writing) Fail(errno, true);
    fd_ = -1;
    if (!temporary_.empty()) {
      if (failed_) {
        ::unlink(temporary_.c_str());
      } else if (files_.holdCommits_) {
        files_.held_.push_back({temporary_, target_});
      } else if (::rename(temporary_.c_str(), target_.c_str()) == 0) {
        SyncDirectory(target_.parent_path());
      } else {
        Fail(errno, true);
        ::unlink(temporary_.c_str());
      }
    }
    Reset();
  }

 private:
  enum class Mode { Closed, Reading, Writing };

  void StartWriting(int fd) {
    fd_ = fd;
    mode_ = Mode::Writing;
    failed_ = false;
    out_.clear();
    out_.reserve(BufferSize);
  }

  bool Fill() {
    if (inEof_ || mode_ != Mode::Reading) return false;
    for (;;) {
      const ssize_t n = ::read(fd_, in_.data(), in_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(errno, false);
      if (n <= 0) {
        inEof_ = true;
        return false;
      }
      inPos_ = 0;
      inEnd_ = static_cast<size_t>(n);
      return true;
    }
  }

  void Flush() {
    if (out_.empty()) return;
    const int error = WriteAll(fd_, out_.data(), out_.size());
    out_.clear();
    if (error) Fail(error, true);
  }

  void Fail(int error, bool writing) {
    files_.SetResult(MapErrno(error, device_, writing));
    failed_ = true;
  }

  bool Refuse(int code) {
    files_.SetResult(code);
    return false;
  }

  // Drops the file without a commit: a rewritten file's old contents stay.
  void Abandon() {
    if (mode_ == Mode::Closed) return;
    if (mode_ == Mode::Writing && temporary_.empty()) {
      WriteAll(fd_, out_.data(), out_.size());
    }
    ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    Reset();
  }

  void Reset() {
    fd_ = -1;
    mode_ = Mode::Closed;
    failed_ = false;
    device_ = false;
    temporary_.clear();
    target_.clear();
    out_.clear();
    inPos_ = inEnd_ = 0;
    inEof_ = false;
  }

  DosFiles& files_;
  int fd_ = -1;
  Mode mode_ = Mode::Closed;
  bool device_ = false;
  bool failed_ = false;  // an operation on this file failed: no commit
  std::filesystem::path temporary_, target_;
  std::vector<char> out_;
  std::vector<char> in_;
  size_t inPos_ = 0, inEnd_ = 0;
  bool inEof_ = false;
};

// ---------------------------------------------------------------------------
// TextFile

struct TextFile::Impl {
  explicit Impl(DosFiles& f) : Files(f), Handle(f) {}
  DosFiles& Files;
  DosFileHandle Handle;

  // The next character of the text, Ctrl-Z ending it.
  int Peek() {
    const int c = Handle.Peek();
    return c == CtrlZ ? EndOfText : c;
  }
  // The next token after blanks, control characters and line ends; false at
  // the end of the text before any character.
  bool Token(std::string& token, bool& tooLong) {
    int c;
    while ((c = Peek()) != EndOfText && c <= ' ') Handle.Skip();
    if (c == EndOfText) return false;
    tooLong = false;
    while ((c = Peek()) != EndOfText && c > ' ') {
      if (token.size() < LongestToken) token.push_back(static_cast<char>(c));
      else tooLong = true;
      Handle.Skip();
    }
    return true;
  }
};

TextFile::TextFile(DosFiles& files) : impl_(new Impl(files)) {}
TextFile::~TextFile() { delete impl_; }

void TextFile::Reset(const std::string& name) { impl_->Handle.OpenForReading(name); }
void TextFile::Rewrite(const std::string& name) { impl_->Handle.OpenForWriting(name); }

int16_t TextFile::ReadInteger() {
  if (!impl_->Handle.Begin(false)) return 0;
  std::string token;
  bool tooLong = false;
  if (!impl_->Token(token, tooLong)) return 0;
  int16_t value = 0;
  if (tooLong || !ParseInteger(token, value)) {
    impl_->Files.SetResult(DosError::InvalidNumeric);
    return 0;
  }
  return value;
}

double TextFile::ReadReal() {
  if (!impl_->Handle.Begin(false)) return 0;
  std::string token;
  bool tooLong = false;
  if (!impl_->Token(token, tooLong)) return 0;
  double value = 0;
  if (tooLong || !ParseReal(token, value)) {
    impl_->Files.SetResult(DosError::InvalidNumeric);
    return 0;
  }
  return value;
}

std::string TextFile::ReadString() {
  std::string text;
  if (!impl_->Handle.Begin(false)) return text;
  int c;
  while (text.size() < LongestString && (c = impl_->Peek()) != EndOfText && c != '\r' && c != '\n') {
    text.push_back(static_cast<char>(c));
    impl_->Handle.Skip();
  }
  return text;
}

void TextFile::ReadLn() {
  if (!impl_->Handle.Begin(false)) return;
  int c;
  while ((c = impl_->Peek()) != EndOfText) {
    impl_->Handle.Skip();
    if (c == '\n') return;
    if (c == '\r') {
      if (impl_->Peek() == '\n') impl_->Handle.Skip();
      return;
    }
  }
}

void TextFile::WriteLine(const std::string& text) {
  if (!impl_->Handle.Begin(true)) return;
  impl_->Handle.Write(text.data(), text.size());
  impl_->Handle.Write("\r\n", 2);
}

void TextFile::Close() { impl_->Handle.Close(); }
bool TextFile::IsOpen() const { return impl_->Handle.IsOpen(); }

// ---------------------------------------------------------------------------
// BlockFile

struct BlockFile::Impl {
  explicit Impl(DosFiles& f) : Files(f), Handle(f) {}
  DosFiles& Files;
  DosFileHandle Handle;
};

BlockFile::BlockFile(DosFiles& files) : impl_(new Impl(files)) {}
BlockFile::~BlockFile() { delete impl_; }

void BlockFile::Reset(const std::string& name) { impl_->Handle.OpenForReading(name); }
void BlockFile::Rewrite(const std::string& name) { impl_->Handle.OpenForWriting(name); }

void BlockFile::BlockWrite(const void* data, size_t count) {
  if (!impl_->Handle.Begin(true)) return;
  impl_->Handle.Write(static_cast<const char*>(data), count);
}

void BlockFile::BlockRead(void* data, size_t count) {
  if (!impl_->Handle.Begin(false)) return;
  if (impl_->Handle.Read(data, count) < count) impl_->Files.SetResult(DosError::DiskRead);
}

void BlockFile::Close() { impl_->Handle.Close(); }
bool BlockFile::IsOpen() const { return impl_->Handle.IsOpen(); }

}  // namespace virn
