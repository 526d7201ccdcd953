/*
 * Writes finished byte strings to disk in two passes: WriteOutputs first has WriteTemporary store
 * each one under a temporary name, then renames them in the same order. The temporaries list runs
 * parallel to outputs, which the second pass relies on.
 */
#include "OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace virn::convert {

namespace {

std::string SystemMessage(int error) { return std::generic_category().message(error); }

// The permissions a newly created file gets (mkstemp makes it private).
mode_t NewFileMode() {
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Writes `bytes` to a new temporary file in the folder of `path`; its name
// goes to `temporary`.
bool WriteTemporary(const std::filesystem::path& path, const std::string& bytes,
                    std::string& temporary, std::string& problem) {
  std::string pattern = path.string() + ".tmp-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    problem = "cannot create: " + SystemMessage(errno);
    return false;
  }
  // Set before any writing, so the caller can remove the file even if a write fails.
  temporary = pattern;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write may take only part of the bytes, hence the loop. A return of 0 sets no errno, so EIO
    // stands in.
    if (n <= 0) {
      problem = "cannot write: " + SystemMessage(n < 0 ? errno : EIO);
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fchmod(fd, NewFileMode()) != 0 || ::close(fd) != 0) {
    problem = "cannot write: " + SystemMessage(errno);
    return false;
  }
  return true;
}

void RemoveAll(const std::vector<std::string>& temporaries) {
  for (const std::string& t : temporaries) ::unlink(t.c_str());
}

}  // namespace

bool WriteOutputs(const std::vector<PendingOutput>& outputs, ConvertFailure& failure) {
  std::vector<std::string> temporaries;
  for (const PendingOutput& output : outputs) {
    std::string temporary;
    std::string problem;
    bool written = WriteTemporary(output.Path, output.Bytes, temporary, problem);
    if (!temporary.empty()) temporaries.push_back(temporary);
    if (!written) {
      RemoveAll(temporaries);
      failure = {output.Path.string(), problem};
      return false;
    }
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (::rename(temporaries[i].c_str(), outputs[i].Path.c_str()) != 0) {
      failure = {outputs[i].Path.string(), "cannot replace: " + SystemMessage(errno)};
      // Temporaries before i have already been renamed; only the rest still exist.
      RemoveAll({temporaries.begin() + static_cast<long>(i), temporaries.end()});
      return false;
    }
  }
  return true;
}

}  // namespace virn::convert
