// Stages that take the plugin's output frame by frame: numbered PNG files with their contact
// sheet, a video (render's --video, live's --record) and the last frame as a picture.
#pragma once

#include <string>
#include <vector>

#include "ffglhost/FrameLoop.h"
#include "media/ContactSheet.h"
#include "media/ImageIO.h"
#include "media/Video.h"

namespace host {

class PngFramesStage : public FrameStage {
 public:
  // `frames` 0: the length is not known in advance.
  PngFramesStage(std::string folder, long long frames, int width, int height, const PngOptions& png);
  bool WantsPixels(const FrameState& state) const override { return state.frame >= 0; }
  bool After(EffectSession& session, FrameState& state, std::string& error) override;
  // The contact sheet of the frames written, into the folder; false with `error` set.
  bool WriteSheet(std::string& sheetPath, std::string& error) const;

 private:
  std::string folder_;
  long long frames_;
  int width_;
  int height_;
  PngOptions png_;
  ContactSheet sheet_;
};

class VideoStage : public FrameStage {
 public:
  // Straight alpha stays only in a .mov; the other kinds are flattened over black, or over the
  // colour `png` flattens to. `realTime`: the file holds `fps` frames a second of the run's clock,
  // repeating or dropping frames, instead of one per frame.
  VideoStage(VideoWriter& writer, VideoKind kind, const PngOptions& png, double fps, bool realTime);
  bool WantsPixels(const FrameState& state) const override { return state.frame >= 0; }
  bool After(EffectSession& session, FrameState& state, std::string& error) override;
  // Frames made that the file's clock had no place for.
  long long Dropped() const { return dropped_; }

 private:
  VideoWriter& writer_;
  PngOptions png_;
  double fps_;
  bool realTime_;
  long long dropped_ = 0;
};

// Keeps the last output frame, for a picture of it when the run ends.
class LastFrameStage : public FrameStage {
 public:
  bool WantsPixels(const FrameState& state) const override { return state.frame >= 0; }
  bool After(EffectSession& session, FrameState& state, std::string& error) override;
  bool Held() const { return !pixels_.empty(); }
  bool Write(const std::string& path, int width, int height, std::string& error) const;

 private:
  std::vector<float> pixels_;
};

}  // namespace host
