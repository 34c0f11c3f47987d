/*
 * Runs one effect plugin instance inside an OpenGL context. Open loads and initialises the plugin,
 * creates the output framebuffer and instantiates the plugin; Close releases all of that again.
 * For each frame, the built-in performer or the caller's pixels are uploaded into the input
 * textures. Process or ProcessOwnInputs then sets the host time from the frame count, binds the
 * output framebuffer and calls the plugin, and ReadPixels fetches the result. The context is
 * either owned, created on demand as GL 4.1 core, or adopted through UseCurrentContext.
 * PollParameterEvents keeps parameter names and visibility current.
 */
#include "ffglhost/EffectSession.h"

#include <algorithm>
#include <cmath>

#include "ffglhost/HostGlFunctions.h"
#include "ffglhost/PluginLog.h"

namespace host {

EffectSession::~EffectSession() { Close(); }

bool EffectSession::UseCurrentContext(void* (*lookup)(const char* name)) {
  // Close comes first, so an owned context and any loaded plugin are released before the window's
  // context is used.
  Close();
  if (!LoadHostGlFunctions(lookup)) {
    error_ = "the window's context lacks an OpenGL entry point the host needs";
    return false;
  }
  external_ = true;
  return true;
}

bool EffectSession::OpenContext() {
  if (external_) return true;
  if (context_.Valid()) return context_.MakeCurrent();
  if (!context_.Create(4, 1)) {
    error_ = "no OpenGL 4.1 core context: " + context_.Error();
    return false;
  }
  return true;
}

bool EffectSession::Open(const SessionOptions& options) {
  // A context adopted or created by an earlier call is kept only when no plugin, instance or
  // initialisation remains in it; otherwise Close tears everything down first.
  const bool keepContext = (external_ || context_.Valid()) && instance_ == nullptr && !initialised_ && !host_.Loaded();
  if (!keepContext) Close();
  options_ = options;
  // The negated comparison also rejects a NaN frame rate, since NaN fails every comparison.
  if (!(options.fps > 0.0) || !std::isfinite(options.fps) || !std::isfinite(options.startSeconds)) {
    error_ = "the session's frame rate must be above 0 and its start time finite";
    return false;
  }
  if (!OpenContext()) return false;
  if (!host_.Load(options.pluginPath)) {
    error_ = host_.Error();
    return false;
  }
  description_ = PluginDescription();
  const bool described = host_.GetInfo(description_);
  // Before initialising: a plugin may have something to say from then on.
  if (described) InstallPluginLog(host_, description_.name);
  if (!described || !host_.Initialise()) {
    error_ = "the plugin refused information or initialisation";
    return false;
  }
  initialised_ = true;
  framesSent_ = 0;
  host_.InputCounts(description_.type, minInputs_, maxInputs_);
  // One input when the plugin takes any, raised to its minimum: min 0 and max 0 give 0, min 0 and
  // max 4 give 1, min 2 and max 4 give 2.
  inputsUsed_ = std::max(minInputs_, std::min(1u, maxInputs_));
  // Slot 0 is inputTexture_; extraInputs_ holds slots 1 and up, so it needs one texture fewer than
  // the count.
  if (inputsUsed_ > 1) extraInputs_.resize(inputsUsed_ - 1);
  parameters_ = host_.GetParameters();
  const FFGLViewportStruct viewport{0, 0, static_cast<uint32_t>(options.width), static_cast<uint32_t>(options.height)};
  if (!CreateFramebuffer(output_, viewport.width, viewport.height, options.outputFormat)) {
    error_ = "cannot create the host framebuffer";
    return false;
  }
  // The output framebuffer is bound before Instantiate, so it is the current framebuffer while the
  // plugin creates its instance.
  BindFramebuffer(output_, viewport);
  instance_ = host_.Instantiate(viewport);
  if (instance_ == nullptr) {
    error_ = "the plugin refused instantiation";
    return false;
  }
  // An instance may start with names and visibility of its own.
  for (ParameterInfo& p : parameters_) {
    p.displayName = host_.GetDisplayName(instance_, p.index);
    p.visible = host_.GetVisible(instance_, p.index);
  }
  events_.reserve(parameters_.size());
  return true;
}

void EffectSession::Close() {
  // GL objects can be released only with a context, so this part is skipped when there is none;
  // the plugin-side state below is reset either way.
  if (external_ || context_.Valid()) {
    MakeCurrent();
    if (instance_ != nullptr) host_.Deinstantiate(instance_);
    inputTexture_.Release();
    for (HostTexture& t : extraInputs_) t.Release();
    output_.Release();
  }
  extraInputs_.clear();
  instance_ = nullptr;
  // Deinitialise runs only after a successful Initialise, then Unload, the reverse of Open's
  // order.
  if (initialised_) host_.Deinitialise();
  initialised_ = false;
  host_.Unload();
  context_.Destroy();
}

bool EffectSession::PollParameterEvents() {
  if (instance_ == nullptr) return false;
  host_.GetParameterEvents(instance_, events_);
  bool changed = false;
  for (const ParameterEvent& e : events_) {
    auto p = std::find_if(parameters_.begin(), parameters_.end(),
                          [&](const ParameterInfo& q) { return q.index == e.index; });
    // Events for indices missing from the parameter list are ignored and do not count as a change.
    if (p == parameters_.end()) continue;
    if ((e.flags & FF_EVENT_FLAG_DISPLAY_NAME) != 0) p->displayName = host_.GetDisplayName(instance_, e.index);
    if ((e.flags & FF_EVENT_FLAG_VISIBILITY) != 0) p->visible = host_.GetVisible(instance_, e.index);
    changed = true;
  }
  // revision_ grows on each poll that changed something, so a caller can compare revisions to
  // notice new names or visibility.
  if (changed) ++revision_;
  return changed;
}

int EffectSession::IndexOf(const std::string& name) const {
  for (const ParameterInfo& p : parameters_)
    if (p.name == name) return static_cast<int>(p.index);
  return -1;
}

bool EffectSession::Set(const std::string& name, float value) {
  // A text parameter reads its value as a pointer: a float's bits there would be followed.
  for (const ParameterInfo& p : parameters_)
    if (p.name == name) return !IsTextParameterType(p.type) && host_.SetFloat(instance_, p.index, value);
  return false;
}

bool EffectSession::UploadPerformer(double performerSeconds) {
  return RenderPerformer(performerSeconds, options_.width, options_.height, input_, options_.background) &&
         UploadTexture(inputTexture_, PixelFormat::Rgba32F, static_cast<uint32_t>(options_.width),
                       static_cast<uint32_t>(options_.height), input_.data());
}

bool EffectSession::UploadInput(const std::vector<float>& rgba, int width, int height) {
  // The buffer must hold exactly width times height RGBA floats: a 4x2 image needs 32 values.
  return width > 0 && height > 0 && rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4 &&
         UploadTexture(inputTexture_, PixelFormat::Rgba32F, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                       rgba.data());
}

bool EffectSession::RenderPerformerFrame(double performerSeconds, std::vector<float>& output) {
  return UploadPerformer(performerSeconds) && RenderFrame(inputTexture_, output);
}

bool EffectSession::UseInputs(uint32_t count) {
  // Counts outside the plugin's range are refused. extraInputs_ only grows, so the textures of
  // slots that fall out of use are kept.
  if (count < minInputs_ || count > maxInputs_) return false;
  inputsUsed_ = count;
  if (count > 1 && extraInputs_.size() < count - 1) extraInputs_.resize(count - 1);
  return true;
}

bool EffectSession::UploadInputAt(uint32_t slot, const std::vector<float>& rgba, int width, int height) {
  if (slot == 0) return UploadInput(rgba, width, height);
  // Slots at or beyond inputsUsed_ are refused, so UseInputs must raise the count first.
  return slot < inputsUsed_ && width > 0 && height > 0 &&
         rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4 &&
         UploadTexture(extraInputs_[slot - 1], PixelFormat::Rgba32F, static_cast<uint32_t>(width),
                       static_cast<uint32_t>(height), rgba.data());
}

double EffectSession::NextHostTimeMs() const {
  // From the frame count, never by summing steps, so frame n's time is exact at any length
  // (whole milliseconds stay whole: 25 fps gives 0, 40, 80, ...).
  if (nextHostTimeMs_ >= 0.0) return nextHostTimeMs_;
  // Starting at 1.5 s at 30 fps, frame 3 gets 1500 + 1000 * 3 / 30 = 1600 ms.
  return 1000.0 * options_.startSeconds + 1000.0 * static_cast<double>(framesSent_) / options_.fps;
}

bool EffectSession::ProcessInputs(const HostTexture* const* inputs, uint32_t count) {
  // Unused records stay null; a single null input refuses the whole frame before anything is sent
  // to the plugin.
  if (count > kMaxHostInputs) return false;
  const FFGLTextureStruct* records[kMaxHostInputs] = {};
  for (uint32_t i = 0; i < count; ++i) {
    if (inputs[i] == nullptr) return false;
    records[i] = &inputs[i]->record;
  }
  // A plugin that does not take the time refuses it; that is no reason to stop.
  host_.SetTime(instance_, NextHostTimeMs());
  nextHostTimeMs_ = -1.0;
  // The count grows even when the plugin's process fails, so the next frame's time still advances.
  ++framesSent_;
  const FFGLViewportStruct viewport{0, 0, output_.width, output_.height};
  BindFramebuffer(output_, viewport);
  return host_.Process(instance_, records, count, output_.framebuffer) == FF_SUCCESS;
}

bool EffectSession::Process(const HostTexture& input) {
  const HostTexture* inputs[1] = {&input};
  // A plugin that takes no inputs is called with none, and the given texture is ignored.
  return ProcessInputs(inputs, maxInputs_ == 0 ? 0u : 1u);
}

bool EffectSession::ProcessOwnInputs() {
  const HostTexture* inputs[kMaxHostInputs] = {&inputTexture_};
  // A slot is filled only while an extra texture exists for it; an unfilled slot stays null, and
  // ProcessInputs then refuses the frame.
  for (uint32_t i = 1; i < inputsUsed_ && i < kMaxHostInputs && i - 1 < extraInputs_.size(); ++i)
    inputs[i] = &extraInputs_[i - 1];
  return ProcessInputs(inputs, inputsUsed_);
}

bool EffectSession::RenderInputs(std::vector<float>& output) {
  if (!ProcessOwnInputs()) return false;
  // Pixels are read only after processing succeeds; on failure the caller's output is left
  // untouched.
  output = ReadPixels(output_);
  return true;
}

bool EffectSession::RenderFrame(const HostTexture& input, std::vector<float>& output) {
  if (!Process(input)) return false;
  output = ReadPixels(output_);
  return true;
}

}  // namespace host
