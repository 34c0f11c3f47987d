/*
 * Two frame stages for the live command. WindowStage turns each frame's window input into actions
 * before the plugin runs: closing the window, toggling the panel or full screen, tapping a tempo
 * into the schedule, firing an event, and applying the panel's values. After the plugin runs, it
 * refreshes and draws the panel, writes the window shot on the chosen frame, and updates the
 * timing and tempo figures it shows. VirtualCameraStage sends each frame's read-back pixels to the
 * camera as 8-bit RGBA.
 */
#include "live/LiveStages.h"

#include "ffgl/QorfxConventions.h"
#include "media/ImageIO.h"

namespace host {

WindowStage::WindowStage(LiveWindow& window, ScheduleStage& schedule, int width, int height, long long lastFrame,
                         std::string windowShot)
    : window_(window),
      schedule_(schedule),
      lastFrame_(lastFrame),
      windowShot_(std::move(windowShot)),
      start_(MonotonicSeconds()) {
  status_.outputWidth = width;
  status_.outputHeight = height;
}

void WindowStage::Follow(EffectSession& session) {
  // Built once, and again when the plugin renamed, hid or showed parameters.
  if (built_ && revision_ == session.Revision()) return;
  built_ = true;
  revision_ = session.Revision();
  panel_.Build(session.Parameters());
  panel_.Refresh(session.Host(), session.Instance());
}

bool WindowStage::Before(EffectSession& session, FrameState& state, std::string& error) {
  if (!window_.Poll()) {
    // A closed window or a quit key ends the loop through `state.end`. It returns true because
    // stopping here is not an error.
    state.end = true;
    return true;
  }
  KeyPresses& keys = window_.Keys();
  if (keys.togglePanel) showPanel_ = !showPanel_;
  if (keys.toggleFullScreen) window_.ToggleFullScreen();
  // Each tap is timed at its key event, not at this frame.
  for (const double tappedAt : keys.taps) {
    // The tap's return value goes to the schedule only when `IsBeatTempo` accepts it.
    const double tapped = tapTempo_.Tap(tappedAt);
    // The tap lands on the beat.
    if (ffgl::IsBeatTempo(tapped)) schedule_.SetTempo(tapped, state.inputFrame);
  }
  // A negative FirstEvent means the panel has no event to fire.
  if (keys.fire && panel_.FirstEvent() >= 0) panel_.Fire(static_cast<size_t>(panel_.FirstEvent()));
  Follow(session);
  // The panel's values reach the plugin before it processes this frame. A failure stops the loop
  // with `error` set.
  if (!panel_.Apply(session.Host(), session.Instance(), state.pulses, error)) return false;
  status_.hostSeconds = session.NextHostTimeMs() / 1000.0;
  return true;
}

bool WindowStage::After(EffectSession& session, FrameState& state, std::string& error) {
  status_.pluginMs = state.processMs;
  Follow(session);
  panel_.Refresh(session.Host(), session.Instance());
  // The shot is requested only on the frame equal to `lastFrame_`. Every other frame passes an
  // empty path, so Draw writes nothing.
  const bool shot = state.frame == lastFrame_;
  if (!window_.Draw(session.Output(), showPanel_ ? &panel_ : nullptr, status_, shot ? windowShot_ : std::string(),
                    error))
    return false;
  const double drawn = MonotonicSeconds();
  // `last_` starts at -1, so the first drawn frame reports no frame time. For example, drawing at
  // 10.020 s after 10.000 s gives frameMs 20 and fps 50.
  if (last_ >= 0.0) {
    const double frameSeconds = drawn - last_;
    status_.frameMs = 1000.0 * frameSeconds;
    status_.fps = frameSeconds > 0.0 ? 1.0 / frameSeconds : 0.0;
  }
  status_.bpm = schedule_.Bpm();
  status_.dropped = state.dropped;
  last_ = drawn;
  return true;
}

bool VirtualCameraStage::After(EffectSession& session, FrameState& state, std::string& error) {
  // There is nothing to send on frames without read-back pixels.
  if (state.pixels == nullptr) return true;
  PngOptions png;
  png.alpha = PngAlphaMode::kBlack;
  return camera_.Write(ToRgba8(ImageView(*state.pixels, session.Width(), session.Height()), png), error);
}

}  // namespace host
