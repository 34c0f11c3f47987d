/*
 * Output stages that run after each frame. Each of them passes over frames numbered below zero and
 * frames without read-back pixels. PngFramesStage writes one PNG per frame and offers it to its
 * contact sheet. VideoStage turns the frame into 8-bit RGBA once and hands it to the writer one or
 * more times, as the real-time clock asks. LastFrameStage copies each frame's pixels, so it ends
 * up holding the latest for a picture at the end.
 */
#include "media/FrameSinks.h"

#include <cmath>
#include <filesystem>

#include "media/OutputFiles.h"

namespace host {

PngFramesStage::PngFramesStage(std::string folder, long long frames, int width, int height, const PngOptions& png)
    : folder_(std::move(folder)),
      frames_(frames),
      width_(width),
      height_(height),
      png_(png),
      sheet_(frames, width, height) {}

bool PngFramesStage::After(EffectSession&, FrameState& state, std::string& error) {
  // Frames passed over still report success, so they never stop the run.
  if (state.frame < 0 || state.pixels == nullptr) return true;
  const ImageView view(*state.pixels, width_, height_);
  const std::string path = (std::filesystem::path(folder_) / FrameFileName(state.frame, frames_)).string();
  // The file is written before the sheet is offered the frame, so a failed write leaves the sheet
  // without it.
  if (!WriteFileAtomically(RealFiles(), path, EncodePng(view, png_), error)) return false;
  sheet_.Offer(state.frame, view);
  return true;
}

bool PngFramesStage::WriteSheet(std::string& sheetPath, std::string& error) const {
  sheetPath = (std::filesystem::path(folder_) / kContactSheetName).string();
  return WriteFileAtomically(RealFiles(), sheetPath, sheet_.Encode(), error);
}

VideoStage::VideoStage(VideoWriter& writer, VideoKind kind, const PngOptions& png, double fps, bool realTime)
    : writer_(writer), png_(png), fps_(fps), realTime_(realTime) {
  if (kind != VideoKind::kMov && png_.alpha == PngAlphaMode::kStraight) png_.alpha = PngAlphaMode::kBlack;
}

bool VideoStage::After(EffectSession& session, FrameState& state, std::string& error) {
  if (state.frame < 0 || state.pixels == nullptr) return true;
  long long copies = 1;
  if (realTime_) {
    // The frames the file should hold by the end of this frame's time.
    const long long due = static_cast<long long>(std::floor(state.seconds * fps_ + 1e-6)) + 1;
    // More than one copy repeats this frame into slots the run went past. Zero or fewer means the
    // file is already ahead, so the frame is counted as dropped.
    copies = due - writer_.FramesWritten();
    if (copies <= 0) {
      ++dropped_;
      return true;
    }
  }
  const std::vector<uint8_t> rgba = ToRgba8(ImageView(*state.pixels, session.Width(), session.Height()), png_);
  for (long long i = 0; i < copies; ++i)
    if (!writer_.Write(rgba, error)) return false;
  return true;
}

bool LastFrameStage::After(EffectSession&, FrameState& state, std::string&) {
  if (state.pixels != nullptr && state.frame >= 0) pixels_ = *state.pixels;
  return true;
}

bool LastFrameStage::Write(const std::string& path, int width, int height, std::string& error) const {
  return WriteFileAtomically(RealFiles(), path, EncodePng(ImageView(pixels_, width, height)), error);
}

}  // namespace host
