/*
 * Runs a child program through posix_spawnp, with an optional pipe to its standard input and
 * another from its standard output. Start keeps the pid and the parent's pipe ends until Wait,
 * Kill, CloseInput or the destructor lets them go. Wait clears the pid, so Running turns false
 * after it. Reads and writes retry on EINTR and stop at end of file or on an error. RunForOutput
 * chains Start, ReadRest and Wait to run a command once and collect what it prints.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "media/ChildProcess.h"

// The parent's environment, handed to the child unchanged.
extern char** environ;

namespace host {

ChildProcess::~ChildProcess() {
  // Kill also reaps the child, so it leaves no zombie; then both of the parent's pipe ends are
  // closed.
  if (Running()) Kill();
  CloseInput();
  if (output_ >= 0) close(output_);
}

bool ChildProcess::Start(const std::vector<std::string>& argv, bool pipeInput, bool pipeOutput, std::string& error) {
  // A process object started again lets go of the last child's pipes.
  if (Running()) Kill();
  CloseInput();
  if (output_ >= 0) close(output_);
  // Reset here so that a Start that fails leaves no stale descriptor; CloseInput already reset
  // input_.
  output_ = -1;
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  // If either pipe2 fails, every end made so far is closed; ends never made are still -1 and are
  // skipped.
  if ((pipeInput && pipe2(in, O_CLOEXEC) != 0) || (pipeOutput && pipe2(out, O_CLOEXEC) != 0)) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    for (int fd : {in[0], in[1], out[0], out[1]})
      if (fd >= 0) close(fd);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's copy made by dup2 loses close-on-exec, while the original O_CLOEXEC ends disappear
  // at exec, so only the standard descriptors reach the child.
  if (pipeInput) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  if (pipeOutput) posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

  // Its own process group: Ctrl+C reaches us alone, and we decide how the child ends. Signal
  // dispositions we changed (SIGPIPE ignored, stop handlers) go back to the defaults.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Group 0 makes the child the leader of a new group whose id is its own pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // posix_spawnp needs the argument list to end with a null pointer; the strings are borrowed from
  // `argv` for the length of the call.
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns an error number instead of setting errno; ENOENT means the program was
  // not found on PATH.
  const int result = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The child's ends are closed in the parent whatever the result. The parent's reads then see end
  // of file once the child exits, and the child sees end of input once CloseInput runs.
  if (pipeInput) close(in[0]);
  if (pipeOutput) close(out[1]);
  if (result != 0) {
    if (pipeInput) close(in[1]);
    if (pipeOutput) close(out[0]);
    error = result == ENOENT ? argv[0] + " is not installed (not found on PATH)"
                             : "cannot start " + argv[0] + ": " + std::strerror(result);
    return false;
  }
  pid_ = pid;
  input_ = pipeInput ? in[1] : -1;
  output_ = pipeOutput ? out[0] : -1;
  return true;
}

bool ChildProcess::WriteAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0 && input_ >= 0) {
    const ssize_t n = write(input_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  // False when the input was closed, or never piped, before everything was written; a size of 0 is
  // true.
  return size == 0;
}

bool ChildProcess::ReadExactly(void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0 && output_ >= 0) {
    const ssize_t n = read(output_, p, size);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 is end of output. The bytes already read are used up and the call still returns
    // false.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return size == 0;
}

std::string ChildProcess::ReadRest() {
  std::string text;
  char buffer[4096];
  // Reads until end of file or an error; the descriptor stays open until Start or the destructor.
  while (output_ >= 0) {
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(static_cast<pid_t>(pid_), &status, 0);
  } while (r < 0 && errno == EINTR);
  // Cleared even when waitpid fails, so Running becomes false and later Wait and Kill calls do
  // nothing.
  pid_ = 0;
  signal_ = r >= 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (r < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  // SIGKILL cannot be caught or ignored, and Wait reaps the child, so Kill returns once it is
  // gone.
  kill(static_cast<pid_t>(pid_), SIGKILL);
  Wait();
}

bool RunForOutput(const std::vector<std::string>& argv, std::string& output, std::string& error) {
  ChildProcess child;
  if (!child.Start(argv, false, true, error)) return false;
  // The output is read to its end before Wait. A child that fills the pipe would otherwise block
  // while we wait for it.
  output = child.ReadRest();
  const int code = child.Wait();
  if (code != 0) {
    // `output` keeps what was read even here; a child killed by a signal reports exit -1.
    error = argv[0] + " failed (exit " + std::to_string(code) + ")";
    return false;
  }
  return true;
}

}  // namespace host
