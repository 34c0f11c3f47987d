/*
 * Runs the shared frame loop and its two pacings. Each frame, the pacing's Place fixes its time
 * and input frame, then the stages' Before runs, the feed uploads, DriveFrame runs (timed as
 * processMs), one read-back is shared by every stage that wants pixels, the stages' After runs,
 * and the pacing's Wait follows. StepPacing makes time a multiple of its step. WallClockPacing
 * reads a monotonic clock, skips input frames the plugin could not keep up with and sends that
 * time as host time. Both wait through Pacing::WaitUntil, which a window can replace.
 */
#include "ffglhost/FrameLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ffglhost/HostGl.h"
#include "ffglhost/HostPlatform.h"

namespace host {

double MonotonicSeconds() {
  // The steady_clock epoch is unspecified; only differences between these values mean anything.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

void SleepUntil(double seconds) { SleepSeconds(seconds - MonotonicSeconds()); }

}  // namespace

void Pacing::WaitUntil(double seconds) const {
  // A waiter set through SetWaiter replaces the sleep.
  if (waiter_)
    waiter_(seconds);
  else
    SleepUntil(seconds);
}

void StepPacing::Start() { start_ = MonotonicSeconds(); }

void StepPacing::Place(FrameState& state) {
  state.step = step_;
  // Nothing is dropped: the input frame is the output frame, and warm-up frames get negative
  // seconds.
  state.inputFrame = state.frame;
  state.seconds = static_cast<double>(state.frame) * step_;
}

void StepPacing::Wait(const FrameState& state) {
  // Measured from Start, not from the last frame, so a slow frame is made up by shorter waits.
  // Example: step 1/30 waits after frame 2 until start + 0.1 s.
  if (keepPace_) WaitUntil(start_ + static_cast<double>(state.frame + 1) * step_);
}

void WallClockPacing::Start() { start_ = MonotonicSeconds(); }

void WallClockPacing::Place(FrameState& state) {
  state.step = step_;
  // The clock starts with the first frame, whatever the stages did before it.
  const double now = MonotonicSeconds();
  // True only on the first Place, which replaces the start Start recorded.
  if (lastInput_ < 0) start_ = now;
  state.seconds = now - start_;
  // The frame due now, never one already shown: a fast plugin shows each input frame in turn.
  long long due = static_cast<long long>(std::floor(state.seconds / step_ + 1e-9));
  if (due <= lastInput_) due = lastInput_ + 1;
  // Example: last input 4, due 7: frames 5 and 6 count as dropped.
  if (lastInput_ >= 0 && due > lastInput_ + 1) dropped_ += due - lastInput_ - 1;
  lastInput_ = due;
  state.inputFrame = due;
  state.dropped = dropped_;
  // The clock of a fast plugin waits for its frame.
  state.seconds = std::max(state.seconds, static_cast<double>(due) * step_);
}

void WallClockPacing::Wait(const FrameState& state) {
  // Next input frame's due time, from the start the first Place set.
  WaitUntil(start_ + static_cast<double>(state.inputFrame + 1) * step_);
}

// Example: startSeconds 2 and seconds 0.5 give 2500 ms.
double WallClockPacing::HostTimeMs(const FrameState& state) const { return 1000.0 * (startSeconds_ + state.seconds); }

LoopResult RunFrameLoop(EffectSession& session, InputFeed& feed, const std::vector<FrameStage*>& stages, Pacing& pacing,
                        long long first, long long count) {
  LoopResult result;
  FrameState state;
  state.pulses.reserve(16);
  std::vector<float> pixels;
  const auto failed = [&](std::string error) {
    result.end = LoopResult::End::kFailed;
    result.error = std::move(error);
    return result;
  };
  pacing.Start();
  // With first -2 and count 3, frames -2 to 2 run and 3 are counted.
  for (long long frame = first; count == 0 || frame < count; ++frame) {
    if (StopRequested()) {
      result.end = LoopResult::End::kStopped;
      return result;
    }
    state.frame = frame;
    state.pulses.clear();
    state.pixels = nullptr;
    pacing.Place(state);
    const double hostMs = pacing.HostTimeMs(state);
    // A negative time leaves the session counting frames itself.
    if (hostMs >= 0.0) session.SetNextHostTimeMs(hostMs);
    std::string error;
    for (FrameStage* stage : stages)
      if (!stage->Before(session, state, error)) return failed(error);
    // Ending in Before skips the upload and the process call; the frame is not counted.
    if (state.end) {
      result.end = LoopResult::End::kStage;
      return result;
    }
    bool ended = false;
    if (!feed.Upload(session, state.inputFrame, ended, error)) {
      // `ended` separates an input out of pictures, a normal end keeping its message, from a
      // failure.
      if (!ended) return failed(error);
      result.end = LoopResult::End::kInputEnded;
      result.error = error;
      return result;
    }
    FrameCall call;
    call.step = state.step;
    call.bpm = state.bpm;
    call.beatFrame = state.beatFrame;
    call.pulses = &state.pulses;
    const double before = MonotonicSeconds();
    if (!DriveFrame(session, call)) return failed("the plugin refused frame " + std::to_string(frame));
    state.processMs = 1000.0 * (MonotonicSeconds() - before);
    for (FrameStage* stage : stages)
      if (stage->WantsPixels(state)) {
        ReadOutput(session.Output(), pixels);
        state.pixels = &pixels;
        break;
      }
    for (FrameStage* stage : stages)
      if (!stage->After(session, state, error)) return failed(error);
    // Warm-up frames run through every stage but are not counted.
    if (frame >= 0) ++result.made;
    if (state.end) {
      result.end = LoopResult::End::kStage;
      return result;
    }
    pacing.Wait(state);
  }
  // Reached only with a nonzero count; the end stays kCount.
  return result;
}

}  // namespace host
