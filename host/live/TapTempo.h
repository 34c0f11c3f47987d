// A tempo from taps on a key: the mean of the intervals between the last five taps (four
// intervals; fewer until five have come), restarted by a pause.
#pragma once

namespace host {

class TapTempo {
 public:
  // A tap at `seconds` (a steady clock); the tempo it makes, or 0 while there is none yet.
  double Tap(double seconds);

 private:
  static constexpr int kIntervals = 4;
  // Longer than a beat at 30 bpm: a new count starts.
  static constexpr double kPause = 2.0;
  double taps_[kIntervals + 1] = {};
  int count_ = 0;
};

}  // namespace host
