#include "ffglhost/EffectSession.h"

#include "ffglhost/HostGlFunctions.h"

namespace host {

EffectSession::~EffectSession() { Close(); }

bool EffectSession::UseCurrentContext(void* (*lookup)(const char* name)) {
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
  const bool keepContext = (external_ || context_.Valid()) && instance_ == nullptr && !initialised_ && !host_.Loaded();
  if (!keepContext) Close();
  options_ = options;
  if (!OpenContext()) return false;
  if (!host_.Load(options.pluginPath)) {
    error_ = host_.Error();
    return false;
  }
  PluginDescription description;
  if (!host_.GetInfo(description) || !host_.Initialise()) {
    error_ = "the plugin refused information or initialisation";
    return false;
  }
  initialised_ = true;
  parameters_ = host_.GetParameters();
  const FFGLViewportStruct viewport{0, 0, static_cast<uint32_t>(options.width), static_cast<uint32_t>(options.height)};
  if (!CreateFramebuffer(output_, viewport.width, viewport.height, options.outputFormat)) {
    error_ = "cannot create the host framebuffer";
    return false;
  }
  BindFramebuffer(output_, viewport);
  instance_ = host_.Instantiate(viewport);
  if (instance_ == nullptr) {
    error_ = "the plugin refused instantiation";
    return false;
  }
  return true;
}

void EffectSession::Close() {
  if (external_ || context_.Valid()) {
    MakeCurrent();
    if (instance_ != nullptr) host_.Deinstantiate(instance_);
    inputTexture_.Release();
    output_.Release();
  }
  instance_ = nullptr;
  if (initialised_) host_.Deinitialise();
  initialised_ = false;
  host_.Unload();
  context_.Destroy();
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
  return width > 0 && height > 0 && rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4 &&
         UploadTexture(inputTexture_, PixelFormat::Rgba32F, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                       rgba.data());
}

bool EffectSession::RenderPerformerFrame(double performerSeconds, std::vector<float>& output) {
  return UploadPerformer(performerSeconds) && RenderFrame(inputTexture_, output);
}

bool EffectSession::Process(const HostTexture& input) {
  const FFGLViewportStruct viewport{0, 0, output_.width, output_.height};
  BindFramebuffer(output_, viewport);
  return host_.Process(instance_, &input.record, output_.framebuffer) == FF_SUCCESS;
}

bool EffectSession::RenderFrame(const HostTexture& input, std::vector<float>& output) {
  if (!Process(input)) return false;
  output = ReadPixels(output_);
  return true;
}

}  // namespace host
