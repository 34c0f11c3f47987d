/*
 * Implements Check's reporting, target and input making, and the wrapped plugin calls. Each
 * failure is counted and written to the sink at once. Targets and input textures belong to the
 * check and are released when it is destroyed. Instantiate, Deinstantiate and Frame all go through
 * Call, which sets the host's default GL state first and checks what the call left afterwards.
 * Make a target and inputs before calling Frame, which uses the inputs made last.
 */
#include "validate/Check.h"

#include <algorithm>
#include <cstdio>

namespace validate {

Check::~Check() {
  // Releases every framebuffer and input texture the check made, including a target whose
  // framebuffer could not be created.
  for (Target& t : targets_) t.framebuffer.Release();
  for (host::HostTexture& t : inputs_) t.Release();
}

void Check::Fail(const std::string& what) {
  ++failures_;
  sink_.Line('F', what);
}

bool Check::ReadFacts() {
  if (!plugin.GetInfo(info)) {
    Fail("FF_GET_INFO answers no plugin information");
    return false;
  }
  plugin.InputCounts(info.type, minInputs, maxInputs);
  parameters = plugin.GetParameters();
  return true;
}

Target* Check::MakeTarget(uint32_t width, uint32_t height, host::PixelFormat format, uint32_t x, uint32_t y) {
  // Targets live in a deque, so pointers returned earlier stay valid as more targets are added.
  targets_.emplace_back();
  Target& t = targets_.back();
  t.viewport = FFGLViewportStruct{x, y, width, height};
  // The framebuffer is enlarged by the offset so the viewport fits inside it: 61x37 at (3, 5)
  // makes a 64x42 framebuffer.
  if (!host::CreateFramebuffer(t.framebuffer, width + x, height + y, format)) {
    Fail("the host cannot make a " + Size(width + x, height + y) + " framebuffer on this GL");
    // The failed target stays in targets_ and is still released by the destructor.
    return nullptr;
  }
  return &t;
}

bool Check::MakeInputs(uint32_t count, uint32_t width, uint32_t height, uint32_t hardwareWidth,
                       uint32_t hardwareHeight) {
  // Earlier inputs are released before being replaced, so making inputs again for a new size keeps
  // no old textures.
  for (host::HostTexture& t : inputs_) t.Release();
  inputs_.assign(count, host::HostTexture());
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (uint32_t i = 0; i < count; ++i) {
    // A ramp per input, each its own, so a mixer's inputs are told apart.
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        // Red rises from 0 at the left column to 255 at the right, for width 61 and x = 60 it is
        // 255*60/60 = 255. A width of 1 divides by 1, giving 0.
        p[0] = static_cast<uint8_t>(255 * x / (width > 1 ? width - 1 : 1));
        p[1] = static_cast<uint8_t>(255 * y / (height > 1 ? height - 1 : 1));
        // Blue marks the input: 60, 150 and 240 for inputs 0, 1 and 2.
        p[2] = static_cast<uint8_t>(60 + 90 * i);
        p[3] = 255;
      }
    if (!host::UploadTexture(inputs_[i], host::PixelFormat::Rgba8, width, height, pixels.data(), hardwareWidth,
                             hardwareHeight)) {
      Fail("the host cannot make a " + Size(width, height) + " input texture on this GL");
      return false;
    }
  }
  return true;
}

void Check::After(const std::string& what, const host::GlState& before) {
  if (watchState) {
    const std::vector<std::string> changes = host::GlStateChanges(before, host::CaptureGlState());
    if (!changes.empty()) {
      std::string text = what + " changed the GL state:";
      for (const std::string& c : changes) text += "\n  " + c;
      Fail(text);
    }
  }
  // Errors are always drained, even when they are not reported, so they are not blamed on the next
  // call.
  const std::vector<std::string> errors = host::TakeGlErrors();
  if (watchErrors && !errors.empty()) {
    std::string text = what + " left GL error";
    for (const std::string& e : errors) text += " " + e;
    Fail(text);
  }
}

FFInstanceID Check::Instantiate(const Target& target) {
  const FFInstanceID instance = Call("FF_INSTANTIATE_GL", target, [&] { return plugin.Instantiate(target.viewport); });
  if (instance == nullptr)
    Fail("FF_INSTANTIATE_GL at " + Size(target.viewport.width, target.viewport.height) + " failed");
  return instance;
}

FFInstanceID Check::Open(const Target*& target, uint32_t width, uint32_t height, host::PixelFormat format) {
  target = MakeTarget(width, height, format);
  if (target == nullptr || !MakeInputs(UsualInputs(), width, height)) return nullptr;
  return Instantiate(*target);
}

bool Check::Deinstantiate(FFInstanceID instance, const Target& target) {
  const bool ok = Call("FF_DEINSTANTIATE_GL", target, [&] { return plugin.Deinstantiate(instance); });
  if (!ok) Fail("FF_DEINSTANTIATE_GL failed");
  return ok;
}

FFResult Check::Frame(FFInstanceID instance, const Target& target, double timeMs, const std::string& what) {
  // A negative time means the plugin is not sent a time for this frame.
  if (timeMs >= 0.0) plugin.SetTime(instance, timeMs);
  // The count is capped at the number of inputs made. Records past the count stay null.
  const uint32_t count = std::min<uint32_t>(UsualInputs(), static_cast<uint32_t>(inputs_.size()));
  const FFGLTextureStruct* records[host::kMaxHostInputs] = {};
  for (uint32_t i = 0; i < count && i < host::kMaxHostInputs; ++i) records[i] = &inputs_[i].record;
  const std::string call = "FF_PROCESS_OPENGL" + (what.empty() ? "" : " " + what) + " at " +
                           Size(target.viewport.width, target.viewport.height);
  return Call(call, target, [&] { return plugin.Process(instance, records, count, target.framebuffer.framebuffer); });
}

bool Check::FrameOk(FFInstanceID instance, const Target& target, const std::string& what, double timeMs) {
  if (Frame(instance, target, timeMs, what) == FF_SUCCESS) return true;
  Fail("FF_PROCESS_OPENGL failed" + (what.empty() ? "" : " " + what) + " at " +
       Size(target.viewport.width, target.viewport.height));
  return false;
}

std::string Check::ParameterName(uint32_t index) const {
  for (const host::ParameterInfo& p : parameters)
    if (p.index == index) return "parameter " + std::to_string(index) + " \"" + p.name + "\"";
  // Falls back to the bare index when no parameter has that index.
  return "parameter " + std::to_string(index);
}

std::string Check::Size(uint32_t width, uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace validate
