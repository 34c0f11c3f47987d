// A child program (ffmpeg) run directly, never through a shell, so file names are only ever
// arguments. Its standard input and output can be pipes; its errors go to ours.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // a child still running is killed and reaped
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0], looked up on PATH. False with `error` set; a program that is not installed
  // gives "PROGRAM is not installed (not found on PATH)".
  bool Start(const std::vector<std::string>& argv, bool pipeInput, bool pipeOutput, std::string& error);
  bool Running() const { return pid_ > 0; }

  bool WriteAll(const void* data, size_t size);
  // False at end of output or on error; `size` bytes otherwise.
  bool ReadExactly(void* data, size_t size);
  // Everything left on the child's output.
  std::string ReadRest();
  void CloseInput();
  // The child's exit code, or -1 when it died of a signal or could not be waited for.
  int Wait();
  // The signal that ended the child at the last Wait, or 0.
  int EndingSignal() const { return signal_; }
  void Kill();

 private:
  long pid_ = 0;
  int signal_ = 0;
  int input_ = -1;
  int output_ = -1;
};

// Runs a program to completion and returns its output; false when it cannot start or exits
// with a code other than 0.
bool RunForOutput(const std::vector<std::string>& argv, std::string& output, std::string& error);

}  // namespace host
