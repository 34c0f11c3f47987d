#include <signal.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "ffglhost/HostPlatform.h"

namespace host {
namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnStop(int signalNumber) { stopRequested = signalNumber; }

}  // namespace

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

void CatchStopRequests() {
  struct sigaction action = {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A child encoder that quits early must show up as a failed write, not end this process.
  signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return stopRequested != 0; }

int StopExitCode() { return stopRequested != 0 ? 128 + stopRequested : 0; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void SetEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void SleepSeconds(double seconds) {
  if (!(seconds > 0.0)) return;
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(seconds);
  wait.tv_nsec = static_cast<long>((seconds - static_cast<double>(wait.tv_sec)) * 1e9);
  // A signal (a stop request) cuts the sleep short, which is what a paced loop wants.
  nanosleep(&wait, nullptr);
}

}  // namespace host
