/*
 * Runs one test body in a forked child and passes its findings to the parent's sink while the
 * child runs. The child writes each finding through PipeSink as one line on a findings pipe, and
 * its standard output and error go into a second pipe. The parent polls both pipes with LineReader
 * until both close or the deadline passes. It forwards findings to the caller's sink and keeps the
 * last few log lines, then reaps the child, killing it first on timeout, and turns the wait status
 * into a ChildEnd. ResidentBytes reads the resident page count from /proc.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "validate/Isolation.h"

namespace validate {

namespace {

// Findings travel one per line: the kind, a space, the text with its newlines as '\r'.
class PipeSink : public Sink {
 public:
  explicit PipeSink(int fd) : fd_(fd) {}
  void Line(char kind, const std::string& text) override {
    // Newlines inside the text become '\r' so the reader can split on '\n' alone, and the parent
    // turns them back. For example, kind 'F' with text "a\nb" travels as "F a\rb\n".
    std::string line = std::string(1, kind) + " " + text;
    for (char& ch : line)
      if (ch == '\n') ch = '\r';
    line += '\n';
    const char* p = line.data();
    size_t left = line.size();
    // write may take only part of the line, so the loop sends the rest. It retries on EINTR and
    // stops silently on any other error or a zero write, which loses that finding but does not
    // stop the child.
    while (left > 0) {
      const ssize_t n = write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }

 private:
  int fd_;
};

// Splits what arrives on a pipe into lines.
struct LineReader {
  std::string pending;
  template <typename F>
  bool Read(int fd, F&& onLine) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    // A zero read is end of file because every write end is closed, so the caller marks this pipe
    // closed.
    if (n <= 0) return false;
    pending.append(buffer, static_cast<size_t>(n));
    // Only whole lines are handed on. A partial line waits in pending for the next read, and one
    // still there when the pipe closes is never delivered.
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      onLine(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
    return true;
  }
};

constexpr size_t kLogLinesKept = 8;

}  // namespace

bool ChildrenAvailable() { return true; }

ChildEnd RunInChild(Body body, void* context, Sink& sink, double timeoutSeconds) {
  ChildEnd end;
  int findings[2], log[2];
  if (pipe(findings) != 0) {
    end.kind = ChildEnd::kCrashed;
    end.how = std::string("cannot make a pipe: ") + std::strerror(errno);
    return end;
  }
  if (pipe(log) != 0) {
    close(findings[0]);
    close(findings[1]);
    end.kind = ChildEnd::kCrashed;
    end.how = std::string("cannot make a pipe: ") + std::strerror(errno);
    return end;
  }
  // Flushing before fork keeps stdio output buffered in the parent from being written a second
  // time by the child.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(findings[0]);
    close(log[0]);
    // The plugin's standard error goes to the log pipe, so the parent can report its last lines
    // with a crash.
    dup2(log[1], STDERR_FILENO);
    dup2(log[1], STDOUT_FILENO);  // nothing the plugin prints mixes with the report
    PipeSink childSink(findings[1]);
    body(context, childSink);
    std::fflush(nullptr);
    // _exit skips the atexit handlers and static destructors copied from the parent. The child's
    // pipe ends close as it exits, and that ends the parent's poll loop.
    _exit(0);
  }
  // The parent closes its copies of the write ends, or neither pipe would reach end of file when
  // the child exits.
  close(findings[1]);
  close(log[1]);
  if (pid < 0) {
    close(findings[0]);
    close(log[0]);
    end.kind = ChildEnd::kCrashed;
    end.how = std::string("cannot start a child process: ") + std::strerror(errno);
    return end;
  }

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000));
  LineReader findingLines, logLines;
  bool findingsOpen = true, logOpen = true, timedOut = false;
  while (findingsOpen || logOpen) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    // A negative descriptor makes poll ignore that entry, so a pipe already closed keeps its slot
    // in the array.
    pollfd fds[2] = {{findingsOpen ? findings[0] : -1, POLLIN, 0}, {logOpen ? log[0] : -1, POLLIN, 0}};
    // Waits at most one second at a time, or the time left if that is less, and then checks the
    // deadline again.
    const int ready = poll(fds, 2, static_cast<int>(left < 1000 ? left : 1000));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    // POLLHUP without data still leads to a read that returns 0, and that read closes the pipe.
    if (findingsOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
      findingsOpen = findingLines.Read(findings[0], [&](std::string line) {
        for (char& ch : line)
          if (ch == '\r') ch = '\n';
        // A line needs at least the kind and the space, so shorter lines are dropped, and
        // substr(2) removes both.
        if (line.size() >= 2) sink.Line(line[0], line.substr(2));
      });
    if (logOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
      logOpen = logLines.Read(log[0], [&](const std::string& line) {
        end.log.push_back(line);
        // Keeps the newest kLogLinesKept lines by dropping the oldest one each time a ninth
        // arrives.
        if (end.log.size() > kLogLinesKept) end.log.erase(end.log.begin());
      });
  }
  close(findings[0]);
  close(log[0]);
  // The child is killed before waitpid, so a hung child cannot block the wait.
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) {
    end.kind = ChildEnd::kTimedOut;
    end.how = "no answer within " + std::to_string(static_cast<int>(timeoutSeconds)) + " s";
  } else if (WIFSIGNALED(status)) {
    end.kind = ChildEnd::kCrashed;
    end.how = "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    end.kind = ChildEnd::kCrashed;
    end.how = "exit code " + std::to_string(WEXITSTATUS(status)) + " (the plugin ended the process)";
  }
  return end;
}

long long ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  long long size = 0, resident = 0;
  const int read = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  // The second field of statm is resident pages, so it is multiplied by the page size to give
  // bytes.
  return read == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
}

}  // namespace validate
