/*
 * Turns numeric error codes into text and reports failures on the message line. CheckIoResult
 * passes a nonzero file result to ReportError, which waits for a key, clears the line and sets
 * IoFailed. That flag silences further I/O reports until other code resets it, so a run of failing
 * operations produces one message.
 */
#include "shell/Errors.h"

#include "display/Layout.h"
#include "input/Keys.h"
#include "platform/Keyboard.h"

namespace virn {

namespace {
struct ErrorEntry {
  int Code;
  const char* Text;
};

// DOS file errors 2..17, file-layer errors 100..106, device errors 150..162
// and the fatal run-time errors 200..209.
constexpr ErrorEntry ErrorTable[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename acreoss drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Memory overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
};
}  // namespace

// Scans the table in order; a code without an entry, such as 7, comes back as "#7".
std::string ErrorText(int code) {
  for (const ErrorEntry& entry : ErrorTable)
    if (entry.Code == code) return entry.Text;
  return "#" + std::to_string(code);
}

void CheckIoResult(Program& p) {
  // The result is fetched even when IoFailed is already set; only the report is skipped.
  const int code = p.M.Files.IoResult();
  if (code != 0 && p.IoFailed == 0) ReportError(p, code);
}

// Code 2 shows "ERROR - File not found. Press any key...". Fatal run-time codes come here
// directly, past the IoFailed test.
void ReportError(Program& p, int code) {
  AlertBeep(p);
  ShowMessage(p, "ERROR - " + ErrorText(code) + ". " + "Press any key...");
  // A quit while the report waits still leaves the report finished, so the
  // shutdown that follows sees the operation as failed and stays silent.
  bool quit = false;
  try {
    ReadKeyCode(p);
  } catch (const QuitRequest&) {
    // Shutdown mode is entered before the exception is thrown again, so later key reads already
    // run under it.
    p.M.Keys.EnterShutdown();
    quit = true;
  }
  ShowMessage(p, "");
  p.IoFailed = 1;
  // Thrown last, once the line is cleared and IoFailed is set; callers that must finish their own
  // work catch it.
  if (quit) throw QuitRequest{};
}

}  // namespace virn
