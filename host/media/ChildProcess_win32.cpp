// Child programs are not run on Windows yet: video input and output report it plainly.
#include "media/ChildProcess.h"

namespace host {

ChildProcess::~ChildProcess() = default;

bool ChildProcess::Start(const std::vector<std::string>& argv, bool, bool, std::string& error) {
  error = "running " + (argv.empty() ? std::string("a program") : argv[0]) + " is not supported on Windows yet";
  return false;
}
bool ChildProcess::WriteAll(const void*, size_t) { return false; }
bool ChildProcess::ReadExactly(void*, size_t) { return false; }
std::string ChildProcess::ReadRest() { return std::string(); }
void ChildProcess::CloseInput() {}
int ChildProcess::Wait() { return -1; }
void ChildProcess::Kill() {}

bool RunForOutput(const std::vector<std::string>& argv, std::string&, std::string& error) {
  ChildProcess child;
  return child.Start(argv, false, true, error);
}

}  // namespace host
