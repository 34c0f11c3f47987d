// A test-only effect on the real binding and framework. It records every FxFrame it gets,
// fills the host's framebuffer with its "Fill" colour, and disturbs GL state the way a real
// pipeline does (blending, several texture units, its own framebuffer and viewport), so
// that host-level tests can see timing, beats, parameters and the frame loop's clean-up.
#include <algorithm>
#include <array>

#include "ProbeFrame.h"
#include "ffgl/CFFGLPluginInfo.h"
#include "ffgl/PlugMain.h"
#include "framework/FxPlugin.h"
#include "framework/PluginFactory.h"
#include "gl/GlFunctions.h"
#include "gl/RenderTarget.h"

namespace {

// Frames beyond this cap are counted but not stored.
constexpr uint32_t kMaxRecordedFrames = 1024;

struct Recorder {
  std::array<QorFXProbeFrame, kMaxRecordedFrames> frames{};
  uint32_t count = 0;
};

// One recorder per process, shared by every probe instance and read through the exports below.
Recorder& Recorded() {
  static Recorder recorder;
  return recorder;
}

class ProbeEffect final : public fx::FxPlugin {
 public:
  // The order of these calls fixes the indices in probe::ParamIndex; the colour takes three of
  // them, read below as fill_, fill_+1 and fill_+2.
  ProbeEffect() : fx::FxPlugin(FF_EFFECT) {
    AddFloatParam("Level", -0.3f, -1.0f, 1.0f, "Probe");
    AddOptionParam("Mode", {"A", "B", "C", "D"}, 1, "Probe");
    AddBoolParam("Enabled", true, "Probe");
    kick_ = AddEventParam("Kick", "Probe");
    AddTextParam("Caption", "hello", "Probe");
    fill_ = AddColorParam("Fill", 0.25f, 0.5f, 0.75f, "Probe");
  }

 protected:
  bool CreateResources() override { return scratch_.Create(4, 4, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE); }
  void ReleaseResources() override { scratch_.Release(); }
  // Forgets the target's names by replacing it with an empty one instead of calling Release.
  void AbandonResources() override { scratch_ = fxgl::RenderTarget{}; }

  bool RenderFrame(const fx::FxFrame& frame) override {
    Recorder& r = Recorded();
    // The trigger is consumed on every frame, even once recording has stopped at the cap.
    const bool fired = ConsumeTrigger(kick_);
    if (r.count < kMaxRecordedFrames) {
      r.frames[r.count] = QorFXProbeFrame{
          frame.inputTexture, frame.maxU,       frame.maxV,     frame.inputWidth, frame.inputHeight, frame.outputWidth,
          frame.outputHeight, frame.time,       frame.timeStep, frame.tempo,      frame.barPhase,    frame.beatPosition,
          frame.beatCrossed,  frame.barCrossed, fired,          frame.frameIndex};
    }
    // Counted past the cap too, so the exports can report every frame seen.
    ++r.count;

    // Blending, texture units 0 and 2, the scratch target and a 2x2 viewport are changed on
    // purpose; BindOutput then rebinds the host's output, so the clear lands there.
    fxgl::DrawContext& draw = GetDrawContext();
    draw.BlendPremultiplied();
    draw.BindTexture(0, frame.inputTexture, GL_TEXTURE_2D);
    draw.BindTexture(2, scratch_.color.name, GL_TEXTURE_2D);
    fxgl::BindTarget(scratch_);
    glViewport(1, 1, 2, 2);
    draw.BindOutput(frame.outputX, frame.outputY, static_cast<int32_t>(frame.outputWidth),
                    static_cast<int32_t>(frame.outputHeight));
    const GLfloat fill[4] = {ParamValue(fill_), ParamValue(fill_ + 1), ParamValue(fill_ + 2), 1.0f};
    fxgl::gl.glClearBufferfv(GL_COLOR, 0, fill);
    return true;
  }

 private:
  fx::ParamId kick_ = -1;
  fx::ParamId fill_ = -1;
  fxgl::RenderTarget scratch_;
};

const ffgl::CFFGLPluginInfo kProbeInfo(fx::CreateInstance<ProbeEffect>, "XQPB", "Qor FX Probe", 2, 1, FF_EFFECT, 1, 0,
                                       "Records what the framework hands an effect.", nullptr, fxgl::LoadGlFunctions);

}  // namespace

// Copies min(count, cap, capacity) frames and returns the full count, e.g. 1030 frames with
// capacity 10 copies 10 and returns 1030; a null buffer only queries the count.
extern "C" FFGL_EXPORT uint32_t QorFXProbeFrames(QorFXProbeFrame* frames, uint32_t capacity) {
  const Recorder& r = Recorded();
  const uint32_t available = std::min(r.count, kMaxRecordedFrames);
  if (frames != nullptr) std::copy_n(r.frames.begin(), std::min(available, capacity), frames);
  return r.count;
}

// Only the count is zeroed; old entries are overwritten as new frames arrive.
extern "C" FFGL_EXPORT void QorFXProbeReset() { Recorded().count = 0; }
