/*
 * Counts each frame the loop finishes after warm-up and reports it on standard error. On a
 * terminal the line is redrawn in place with an erase sequence, at most every 0.2 s; otherwise a
 * new prefixed line is printed every logSeconds. With a total, it adds the time left, worked out
 * from the average rate so far.
 */
#include "commands/ProgressStage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {
namespace {

// Rounds up to whole seconds and treats a negative time as zero: 61.2 s shows as 1:02.
std::string Duration(double seconds) {
  const long long s = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld", s / 60, s % 60);
  return buffer;
}

}  // namespace

ProgressStage::ProgressStage(std::string command, long long total, bool terminal, double logSeconds)
    : command_(std::move(command)),
      total_(total),
      terminal_(terminal),
      logSeconds_(logSeconds),
      start_(MonotonicSeconds()),
      last_(start_) {}

bool ProgressStage::After(EffectSession&, FrameState& state, std::string&) {
  // Warm-up frames are numbered below 0 and are not counted.
  if (state.frame < 0) return true;
  const long long done = ++done_;
  const double now = MonotonicSeconds();
  const double every = terminal_ ? 0.2 : logSeconds_;
  // The line waits until `every` seconds have passed, except on a terminal, where a frame at or
  // past the total prints at once.
  if (now - last_ < every && (!terminal_ || done < total_)) return true;
  last_ = now;
  const double elapsed = now - start_;
  const double fps = elapsed > 0.0 ? done / elapsed : 0.0;
  const std::string begin = terminal_ ? "\r\033[K" : "qorfx " + command_ + ": ";
  const char* end = terminal_ ? "" : "\n";
  if (total_ > 0)
    std::fprintf(stderr, "%sframe %lld/%lld  %.1f fps  %s left%s", begin.c_str(), done, total_, fps,
                 Duration(fps > 0.0 ? (total_ - std::min(done, total_)) / fps : 0.0).c_str(), end);
  else
    std::fprintf(stderr, "%sframe %lld  %.1f fps%s", begin.c_str(), done, fps, end);
  std::fflush(stderr);
  return true;
}

void ProgressStage::Clear() {
  if (terminal_) std::fprintf(stderr, "\r\033[K");
}

}  // namespace host
