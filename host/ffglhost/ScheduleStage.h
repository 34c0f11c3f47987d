// The stage that sends what a run planned for chosen frames: events fired for one frame, values
// set from a frame on, and the beat clock (its tempo and the frame its bar starts on).
#pragma once

#include <cstdint>
#include <vector>

#include "ffglhost/FrameLoop.h"
#include "ffglhost/ParameterSettings.h"

namespace host {

class ScheduleStage : public FrameStage {
 public:
  // `action` at output frame `frame` (a pulse fires for that frame alone).
  void At(long long frame, const ParameterAction& action);
  // Beat info from the input frame `origin` on (bar 0 there); 0: none.
  void SetTempo(double bpm, long long origin);
  double Bpm() const { return bpm_; }

  bool Before(EffectSession& session, FrameState& state, std::string& error) override;

 private:
  struct Planned {
    long long frame = 0;
    ParameterAction action;
  };
  std::vector<Planned> planned_;  // in frame order
  size_t next_ = 0;
  double bpm_ = 0.0;
  long long origin_ = 0;
};

}  // namespace host
