#include "platform/Signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace virn {

namespace {

// A signal handler can only reach process-wide data; this flag is the one
// piece of it, written by the handler and read by the keyboard.
std::atomic<bool> quitSignalled{false};

void OnQuitSignal(int signo) {
  if (quitSignalled.exchange(true)) {
    // Second signal: end now. Files are replaced by rename only when complete,
    // so whatever stands on disk is an old or a new copy, never a torn one.
    _exit(128 + signo);
  }
}

}  // namespace

void InstallQuitSignals() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a call blocked on a device that never answers (a printer
  // that nobody reads) gives up with EINTR, so the quit is seen at the next
  // keyboard access instead of waiting on that device for ever. Our own
  // loops over read and write retry EINTR themselves.
  action.sa_flags = 0;
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &action, nullptr);
  // A printer behind a pipe whose reader went away: the write fails (EPIPE,
  // reported as a write error) instead of the signal ending the program.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool QuitSignalled() { return quitSignalled.load(); }

}  // namespace virn
