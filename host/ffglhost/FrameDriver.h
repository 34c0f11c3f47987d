// What every command that runs a plugin over frames shares, so a window shows exactly what a
// render writes: the settings (NAME=VALUE) applied before the first frame, and one frame driven
// as a host drives it (beat info, events pulsed for that frame alone, the process call).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffglhost/EffectSession.h"
#include "ffglhost/ParameterSettings.h"
#include "ffglhost/Status.h"

namespace host {

// The settings resolved (as ResolveSetting reads them) and sent to the plugin. A green-screen
// input picks the "Green Screen" key unless the settings name one; events fired by a setting come
// back in `firstFramePulses`. A setting that does not fit the plugin's panel fails with
// ResolveSetting's status; kRefused: the plugin refused a value, or has no green-screen key.
// `keysWholePicture` is set when the input is opaque and left to the key that takes its alpha,
// which then keys the whole picture.
Status ApplySettings(EffectSession& session, const std::vector<std::string>& settings, bool greenScreen,
                     bool opaqueInput, std::vector<uint32_t>& firstFramePulses, bool& keysWholePicture);

struct FrameCall {
  double step = 0.0;                              // seconds a frame
  double bpm = 0.0;                               // 0: no beat info
  long long beatFrame = 0;                        // frames since the beat's bar 0
  const std::vector<uint32_t>* pulses = nullptr;  // events set to 1 for this frame only
};

// Where in its bar a beat at `bpm` is, `beatFrame` frames of `step` seconds after bar 0.
double BarPhase(long long beatFrame, double step, double bpm);

// One frame on the session's own inputs (as many as it uses; none for a source) into its
// output, cleared to transparent first; the session sends the host time. False when the plugin refuses the frame.
bool DriveFrame(EffectSession& session, const FrameCall& call);

}  // namespace host
