// Runs the qorfx executable as a user would, capturing what it prints and how it ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hosttest {

struct QorfxResult {
  int exitCode = -1;  // -1 when it died of a signal
  std::string out;
  std::string err;
};

struct QorfxRun {
  std::vector<std::string> args;
  std::string executable = QORFX_EXE;
  std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
  std::string workingDirectory;                                  // empty: the test's own
  long fileSizeLimit = 0;  // bytes; > 0 makes writes beyond it fail as on a full disk
  // Called with the child's pid while it runs (e.g. to signal it), then the child is waited for.
  std::function<void(int pid)> whileRunning;
};

QorfxResult RunQorfx(const QorfxRun& run);
QorfxResult RunQorfx(const std::vector<std::string>& args);

// A fresh empty folder under the test temp folder.
std::string FreshFolder(const std::string& name);
// Names of the files in a folder, sorted, hidden ones included.
std::vector<std::string> FilesIn(const std::string& folder);

}  // namespace hosttest
