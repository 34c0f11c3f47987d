// The one frame loop every command that runs a plugin over frames shares. It fixes the order of
// a frame once: the stop request, each stage before the frame, the inputs uploaded, the frame on
// a cleared target, one read-back when a stage wants the pixels, each stage after it, pacing.
// What a command adds to a frame (events, beat, files, a window) is a stage; how fast frames
// come is its pacing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ffglhost/EffectSession.h"
#include "ffglhost/FrameDriver.h"

namespace host {

struct FrameState {
  long long frame = 0;                         // the output frame; negative while warming up
  long long inputFrame = 0;                    // the inputs' frame for it (ahead of `frame` when frames are dropped)
  double seconds = 0.0;                        // the frame's time on the run's clock, from the first output frame
  double step = 0.0;                           // seconds of one input frame
  long long dropped = 0;                       // input frames skipped so far, the plugin being slower than the input
  double bpm = 0.0;                            // 0: no beat info
  long long beatFrame = 0;                     // frames since the beat's bar 0
  std::vector<uint32_t> pulses;                // events set to 1 for this frame alone
  const std::vector<float>* pixels = nullptr;  // the output read back, when a stage asked for it
  double processMs = 0.0;                      // the plugin's frame, as the host waited for it
  bool end = false;                            // set by a stage: the run ends (before the frame when set in Before)
};

class FrameStage {
 public:
  virtual ~FrameStage() = default;
  // False with `error` set ends the run as a failure.
  virtual bool Before(EffectSession&, FrameState&, std::string&) { return true; }
  virtual bool WantsPixels(const FrameState&) const { return false; }
  virtual bool After(EffectSession&, FrameState&, std::string&) { return true; }
};

// Where the inputs' pictures come from. False with `error` set on failure, or with `ended` set
// when an input has no more pictures.
class InputFeed {
 public:
  virtual ~InputFeed() = default;
  virtual bool Upload(EffectSession& session, long long inputFrame, bool& ended, std::string& error) = 0;
};

// How frames follow one another in time.
class Pacing {
 public:
  virtual ~Pacing() = default;
  virtual void Start() {}
  // Sets the frame's time and the inputs' frame for it.
  virtual void Place(FrameState& state) = 0;
  // After the frame: waits until the next one is due, if it waits at all.
  virtual void Wait(const FrameState&) {}
  // The host time sent with the frame in milliseconds; negative: the session's own count.
  virtual double HostTimeMs(const FrameState&) const { return -1.0; }
  // How the wait is spent: the thread sleeps unless a window waits on its events instead, so that
  // what happens meanwhile is taken as it comes. `seconds` is on MonotonicSeconds' clock.
  void SetWaiter(std::function<void(double seconds)> waiter) { waiter_ = std::move(waiter); }

 protected:
  void WaitUntil(double seconds) const;

 private:
  std::function<void(double)> waiter_;
};

// One step a frame, as fast as the plugin goes (render), or paced to the step (`keepPace`).
class StepPacing : public Pacing {
 public:
  StepPacing(double step, bool keepPace) : step_(step), keepPace_(keepPace) {}
  void Start() override;
  void Place(FrameState& state) override;
  void Wait(const FrameState& state) override;

 private:
  double step_;
  bool keepPace_;
  double start_ = 0.0;
};

// The wall clock: a frame's time is the time since the start, its input frame the one due then
// (frames dropped when the plugin is slower), and the host time follows.
class WallClockPacing : public Pacing {
 public:
  WallClockPacing(double step, double startSeconds) : step_(step), startSeconds_(startSeconds) {}
  void Start() override;
  void Place(FrameState& state) override;
  void Wait(const FrameState& state) override;
  double HostTimeMs(const FrameState& state) const override;
  // Input frames skipped because the plugin was slower than the input's rate.
  long long Dropped() const { return dropped_; }

 private:
  double step_;
  double startSeconds_;
  double start_ = 0.0;
  long long lastInput_ = -1;
  long long dropped_ = 0;
};

// Seconds on a monotonic clock.
double MonotonicSeconds();

struct LoopResult {
  enum class End { kCount, kStage, kStopped, kInputEnded, kFailed };
  End end = End::kCount;
  long long made = 0;  // output frames made (warm-up frames not counted)
  std::string error;
};

// Frames from `first` (negative: warm-up) until `count` output frames were made (0: no count),
// a stage ends the run, a stop is requested, an input ends or something fails.
LoopResult RunFrameLoop(EffectSession& session, InputFeed& feed, const std::vector<FrameStage*>& stages, Pacing& pacing,
                        long long first, long long count);

}  // namespace host
