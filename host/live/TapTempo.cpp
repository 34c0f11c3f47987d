/*
 * Keeps up to five tap times, shifting out the oldest; a pause or a time not after the last
 * restarts the count. Taps at 0, 0.5 and 1.0 s give 60 × 2 / 1.0 = 120 bpm.
 */
#include "live/TapTempo.h"

namespace host {

double TapTempo::Tap(double seconds) {
  if (count_ > 0 && !(seconds - taps_[count_ - 1] > 0.0 && seconds - taps_[count_ - 1] <= kPause)) count_ = 0;
  if (count_ == kIntervals + 1) {
    for (int i = 0; i < kIntervals; ++i) taps_[i] = taps_[i + 1];
    --count_;
  }
  taps_[count_++] = seconds;
  if (count_ < 2) return 0.0;
  return 60.0 * (count_ - 1) / (taps_[count_ - 1] - taps_[0]);
}

}  // namespace host
