/*
 * Windows versions of the host's platform helpers: the executable's path as UTF-8, stop requests
 * from the console, whether stderr is a terminal, setting environment variables and sleeping.
 * CatchStopRequests installs the handler that sets the shared flag, which StopRequested and
 * StopExitCode then read.
 */
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ffglhost/HostPlatform.h"

namespace host {
namespace {

volatile std::sig_atomic_t stopRequested = 0;

// Returning TRUE marks Ctrl+C or Ctrl+Break as handled, so the default handler does not end the
// process and the frame loop can see the flag and finish.
BOOL WINAPI OnConsoleEvent(DWORD) {
  stopRequested = 1;
  return TRUE;
}

}  // namespace

std::string ExecutablePath() {
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // Zero is a failure, and a count equal to the buffer size means the path was cut short; both
  // give an empty path.
  if (n == 0 || n >= buffer.size()) return std::string();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  std::string path(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(n), path.data(), bytes, nullptr, nullptr);
  return path;
}

void CatchStopRequests() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool StopRequested() { return stopRequested != 0; }

// Ctrl+C and Ctrl+Break both read as SIGINT, as the C runtime maps them.
int StopExitCode() { return stopRequested != 0 ? 130 : 0; }

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void SetEnvironment(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }

void SleepSeconds(double seconds) {
  if (seconds > 0.0) Sleep(static_cast<DWORD>(seconds * 1000.0 + 0.5));
}

}  // namespace host
