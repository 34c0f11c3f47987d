// The stages `qorfx live` adds to the frame loop: the window with its keys and parameter panel,
// and the virtual camera.
#pragma once

#include <string>

#include "ffglhost/FrameLoop.h"
#include "ffglhost/ScheduleStage.h"
#include "live/LiveWindow.h"
#include "live/PanelModel.h"
#include "live/TapTempo.h"
#include "live/VirtualCamera.h"

namespace host {

class WindowStage : public FrameStage {
 public:
  // Taps set the tempo of `schedule`; the whole window is written to `windowShot` on frame
  // `lastFrame` (-1: none).
  WindowStage(LiveWindow& window, ScheduleStage& schedule, int width, int height, long long lastFrame,
              std::string windowShot);
  PanelModel& Panel() { return panel_; }

  bool Before(EffectSession& session, FrameState& state, std::string& error) override;
  bool After(EffectSession& session, FrameState& state, std::string& error) override;

 private:
  void Follow(EffectSession& session);

  LiveWindow& window_;
  ScheduleStage& schedule_;
  PanelModel panel_;
  TapTempo tapTempo_;
  PanelStatus status_;
  bool showPanel_ = true;
  long long lastFrame_;
  std::string windowShot_;
  bool built_ = false;
  unsigned revision_ = 0;
  double last_ = -1.0;
  double start_;
};

class VirtualCameraStage : public FrameStage {
 public:
  explicit VirtualCameraStage(VirtualCamera& camera) : camera_(camera) {}
  bool WantsPixels(const FrameState& state) const override { return state.frame >= 0; }
  bool After(EffectSession& session, FrameState& state, std::string& error) override;

 private:
  VirtualCamera& camera_;
};

}  // namespace host
