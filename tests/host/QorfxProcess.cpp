/*
 * Launches the executable in a forked child with stdout and stderr sent to temp files, then waits
 * for it and reads both files back into a result. The helpers also make empty scratch folders and
 * list folder contents. RunQorfx builds each run's file names from the pid and a static counter,
 * so successive calls never reuse each other's output. The child applies the environment, working
 * directory and file size limit before execv. A child that cannot chdir exits with 126, and one
 * whose exec fails exits with 127.
 */
#include "QorfxProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hosttest {
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A missing or unreadable file gives an empty string, because
// the stream simply delivers nothing.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

QorfxResult RunQorfx(const QorfxRun& run) {
  static int counter = 0;
  const std::string base =
      testing::TempDir() + "qorfx_run_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  const std::string outPath = base + ".out";
  const std::string errPath = base + ".err";
  std::vector<std::string> argv = {run.executable};
  argv.insert(argv.end(), run.args.begin(), run.args.end());

  // The child only sets up its own descriptors, environment and limits before replacing itself. It
  // leaves through _exit, so no atexit handlers of the test process run a second time in it.
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    for (const auto& [name, value] : run.environment) setenv(name.c_str(), value.c_str(), 1);
    if (!run.workingDirectory.empty() && chdir(run.workingDirectory.c_str()) != 0) _exit(126);
    if (run.fileSizeLimit > 0) {
      // Ignored, SIGXFSZ turns an oversized write into an EFBIG error, as a full disk gives ENOSPC.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(run.fileSizeLimit), static_cast<rlim_t>(run.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> args;
    // execv takes non-const char pointers. argv is a local copy, so each string's data() is
    // writable, null-terminated and alive until exec.
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  QorfxResult result;
  // When fork fails, the default result is returned: exit code -1 and empty output.
  if (pid < 0) return result;
  // whileRunning runs before waitpid, so it acts on a live child, for example by sending it a
  // signal.
  if (run.whileRunning) run.whileRunning(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports -1 rather than a raw wait status.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = Slurp(outPath);
  result.err = Slurp(errPath);
  // The temp files are removed only after both have been read, so repeated runs leave nothing
  // behind.
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return result;
}

QorfxResult RunQorfx(const std::vector<std::string>& args) {
  QorfxRun run;
  run.args = args;
  return RunQorfx(run);
}

std::string FreshFolder(const std::string& name) {
  const std::string path = testing::TempDir() + "qorfx_" + std::to_string(getpid()) + "_" + name;
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace hosttest
