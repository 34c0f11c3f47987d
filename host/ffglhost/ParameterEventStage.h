// The stage that reads a plugin's parameter events after each frame, as hosts poll them, so
// renamed, hidden and changed parameters are followed wherever the session's list is read.
#pragma once

#include "ffglhost/FrameLoop.h"

namespace host {

class ParameterEventStage : public FrameStage {
 public:
  bool After(EffectSession& session, FrameState&, std::string&) override {
    session.PollParameterEvents();
    return true;
  }
};

}  // namespace host
