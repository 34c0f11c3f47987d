/*
 * Turns NAME=VALUE settings into plugin calls before the first frame, and drives one frame as a
 * host does. ApplySettings resolves every setting against the panel before sending anything, sends
 * float and text values at once, and hands pulse events back for the first frame. DriveFrame sends
 * beat info, raises that frame's pulses to 1, clears the output, processes the session's own
 * inputs, then drops the pulses to 0.
 */
#include "ffglhost/FrameDriver.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host {

Status ApplySettings(EffectSession& session, const std::vector<std::string>& settings, bool greenScreen,
                     bool opaqueInput, std::vector<uint32_t>& firstFramePulses, bool& keysWholePicture) {
  const std::vector<ParameterInfo>& panel = session.Parameters();
  std::vector<ParameterAction> actions;
  // The first setting that does not fit returns before any value reaches the plugin.
  for (const std::string& s : settings) {
    Status resolved = ResolveSetting(panel, s, actions);
    if (!resolved.Ok()) return resolved;
  }
  const ParameterInfo* key = FindParameter(panel, "Subject Key");
  // A setting that already names the key wins over both defaults below.
  const bool keySet = key != nullptr && std::any_of(actions.begin(), actions.end(),
                                                    [&](const ParameterAction& a) { return a.index == key->index; });
  if (key != nullptr && !keySet && greenScreen) {
    Status resolved = ResolveSetting(panel, "Subject Key=Green Screen", actions);
    // Any failure here comes back as kRefused, keeping its message.
    if (!resolved.Ok()) return Status::Failed(StatusKind::kRefused, std::move(resolved.message));
  } else if (key != nullptr && !keySet && opaqueInput) {
    keysWholePicture = true;
  }
  for (const ParameterAction& a : actions) {
    bool ok = true;
    if (a.kind == ParameterAction::Kind::kFloat) ok = session.Host().SetFloat(session.Instance(), a.index, a.value);
    if (a.kind == ParameterAction::Kind::kText)
      ok = session.Host().SetText(session.Instance(), a.index, a.text.c_str());
    // Pulses are not sent here; `ok` stays true for them.
    if (a.kind == ParameterAction::Kind::kPulse) firstFramePulses.push_back(a.index);
    // Values sent before a refused one stay set.
    if (!ok)
      return Status::Failed(StatusKind::kRefused,
                            "the plugin refused the value for parameter " + std::to_string(a.index));
  }
  return Status();
}

// Bars are beats over four: frames * step * bpm / 60 / 4. Example: 45 frames of 1/30 s at 120 bpm
// is 0.75 bars, so phase 0.75; beatFrame -15 gives -0.25, floored to phase 0.75.
double BarPhase(long long beatFrame, double step, double bpm) {
  const double bars = static_cast<double>(beatFrame) * step * bpm / 240.0;
  return bars - std::floor(bars);
}

bool DriveFrame(EffectSession& session, const FrameCall& call) {
  PluginHost& plugin = session.Host();
  const FFInstanceID instance = session.Instance();
  if (call.bpm > 0.0)
    plugin.SetBeatInfo(instance, static_cast<float>(call.bpm),
                       static_cast<float>(BarPhase(call.beatFrame, call.step, call.bpm)));
  if (call.pulses != nullptr)
    for (uint32_t p : *call.pulses) plugin.SetFloat(instance, p, 1.0f);
  // Hosts hand a plugin a transparent target each frame: one that draws only part of it (or
  // adds to it) must not see its earlier frames there.
  const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  ClearFramebuffer(session.Output(), transparent);
  const bool ok = session.ProcessOwnInputs();
  // Lowered even when the frame failed, so no later frame sees them.
  if (call.pulses != nullptr)
    for (uint32_t p : *call.pulses) plugin.SetFloat(instance, p, 0.0f);
  return ok;
}

}  // namespace host
