// fx::FxPlugin: the base class of an effect. It turns the host's calls into three hooks
// (CreateResources, ReleaseResources, RenderFrame), keeps the frame clock and the beat, and
// owns the parameter registry and the draw context of the instance.
//
// Frame order: check the context and the input, advance time and beat, fill the FxFrame,
// BeginFrame on the host's framebuffer, RenderFrame, EndFrame, restore the host's viewport.
// The host gets its framebuffer and viewport back and the GL defaults it expects, whatever
// the effect bound (see DrawContext.h for the state a frame sets and gives back).
// A frame that cannot be made (sizes past the context's limits, an input that is no texture
// or no 2D texture, a buffer the driver refuses, no context current) answers FF_FAIL with
// nothing drawn, and is reported once until a frame succeeds again.
//
// The instance remembers the context its GL objects were made in and never uses or deletes
// them with another one current: a frame on another context (a host that re-created its
// context, or calls from a second one) makes them again there, forgetting the old names; a
// DeInitGL on another context deletes nothing and says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/CFFGLPlugin.h"
#include "framework/BeatTracking.h"
#include "framework/FxFrame.h"
#include "framework/ParamRegistry.h"
#include "gl/DrawContext.h"
#include "gl/GlLimits.h"

namespace fx {

class FxPlugin : public ffgl::CFFGLPlugin {
 public:
  // Makes no GL call: the prototype instance never sees a context.
  // `pluginType` is FF_EFFECT (one input) or FF_SOURCE (none).
  explicit FxPlugin(uint32_t pluginType);
  ~FxPlugin() override;

  FFResult InitGL(const FFGLViewportStruct& viewport) override;
  FFResult DeInitGL() override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* pGL) override;
  FFResult SetTime(double time) override;
  void SetBeatInfo(float tempo, float barPhase) override;
  FFResult SetFloatParameter(uint32_t index, float value) override;
  FFResult SetTextParameter(uint32_t index, const char* text) override;
  float GetFloatParameter(uint32_t index) override;
  const char* GetTextParameter(uint32_t index) override;
  const char* GetParameterDisplay(uint32_t index) override;

 protected:
  // The effect's hooks, all on the host's thread with its context current.
  virtual bool CreateResources() = 0;
  virtual void ReleaseResources() = 0;
  // Forgets every GL name without a GL call: they belong to a context that is not current.
  virtual void AbandonResources() = 0;
  // False when the frame cannot be made; it must then return before drawing anything.
  virtual bool RenderFrame(const FxFrame& frame) = 0;
  // After the host set a parameter's value (the instance's defaults included), with or without
  // a context current.
  virtual void ParamChanged(ParamId) {}

  // Declaration, from the effect's constructor only: one record in the binding's parameter
  // list, which the registry reads too. A null group leaves the parameter ungrouped. Each
  // returns the new id (a colour: the id of its red component).
  ParamId AddFloatParam(const char* name, float defaultValue, float minimum, float maximum,
                        const char* group = nullptr);
  ParamId AddColorParam(const char* name, float red, float green, float blue, const char* group = nullptr);
  ParamId AddEventParam(const char* name, const char* group = nullptr);
  ParamId AddBoolParam(const char* name, bool on, const char* group = nullptr);
  ParamId AddTextParam(const char* name, const char* defaultText, const char* group = nullptr);
  ParamId AddOptionParam(const char* name, const std::vector<std::string>& optionNames, int32_t defaultIndex,
                         const char* group = nullptr);
  // `elements` zeros that the host fills for `usage` (FF_USAGE_FFT: its audio spectrum).
  ParamId AddBufferParam(const char* name, uint32_t elements, uint32_t usage, const char* group = nullptr);

  float ParamValue(ParamId id) const { return registry_.Value(static_cast<uint32_t>(id)); }
  bool ConsumeTrigger(ParamId id) { return registry_.ConsumeTrigger(id); }
  // Copies a buffer parameter's elements into `out` when they fit in `capacity`; returns how many
  // it copied (0 when they do not fit, or `id` is no buffer).
  std::size_t BufferValues(ParamId id, float* out, std::size_t capacity) const;
  // Shows or hides a control in the host's panel; its value stays as it is. `notifyHost` raises
  // the event hosts poll for a change after they have read the panel.
  void ShowParam(ParamId id, bool visible, bool notifyHost) {
    SetParamVisibility(static_cast<uint32_t>(id), visible, notifyHost);
  }
  // The audio sample rate the host sent (code 40), 0 before it sends one.
  uint32_t SampleRate() const { return sampleRate; }
  fxgl::DrawContext& GetDrawContext() { return drawContext_; }

 private:
  void SetGroup(uint32_t index, const char* group);
  // Why this frame cannot be made, or null.
  const char* Refusal(const FFGLTextureStruct& input, uint32_t outputWidth, uint32_t outputHeight) const;
  FFResult Fail(const char* why, uint32_t outputWidth, uint32_t outputHeight);
  // The GL objects made on the current context, limits read there; false when that fails.
  bool CreateGl();
  // On a context other than the instance's: its objects made again on the current one.
  bool MoveToCurrentContext(void* current);

  fxgl::DrawContext drawContext_;
  ParamRegistry registry_;
  uint32_t pluginType_;
  bool glReady_ = false;
  void* context_ = nullptr;  // the context the GL objects live in (null: unknown to the platform)
  fxgl::GlLimits limits_;    // of that context
  bool failing_ = false;     // the last frame failed and was reported
  double time_ = 0.0;
  double lastClock_ = -1.0;
  BeatState beat_;
  uint32_t frameCounter_ = 0;
};

}  // namespace fx
