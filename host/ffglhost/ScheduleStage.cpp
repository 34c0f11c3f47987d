#include "ffglhost/ScheduleStage.h"

#include <algorithm>

namespace host {

void ScheduleStage::At(long long frame, const ParameterAction& action) {
  Planned p{frame, action};
  // Stable: actions of one frame keep the order they were given in.
  const auto at = std::upper_bound(planned_.begin(), planned_.end(), frame,
                                   [](long long f, const Planned& q) { return f < q.frame; });
  planned_.insert(at, p);
}

void ScheduleStage::SetTempo(double bpm, long long origin) {
  bpm_ = bpm;
  origin_ = origin;
}

bool ScheduleStage::Before(EffectSession& session, FrameState& state, std::string& error) {
  state.bpm = bpm_;
  state.beatFrame = state.inputFrame - origin_;
  // A frame the pacing skipped still gets what was planned for it, late rather than never.
  for (; next_ < planned_.size() && planned_[next_].frame <= state.frame; ++next_) {
    const ParameterAction& a = planned_[next_].action;
    bool ok = true;
    if (a.kind == ParameterAction::Kind::kPulse) state.pulses.push_back(a.index);
    if (a.kind == ParameterAction::Kind::kFloat) ok = session.Host().SetFloat(session.Instance(), a.index, a.value);
    if (a.kind == ParameterAction::Kind::kText)
      ok = session.Host().SetText(session.Instance(), a.index, a.text.c_str());
    if (!ok) {
      error = "the plugin refused the value for parameter " + std::to_string(a.index) + " at frame " +
              std::to_string(state.frame);
      return false;
    }
  }
  return true;
}

}  // namespace host
