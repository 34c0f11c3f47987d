// The GL contract: what a plugin leaves of the host's context after each call, the errors it
// leaves pending, the objects it makes and keeps, and the memory it holds.
#include <cstdio>

#include "ffglhost/HostGlFunctions.h"
#include "validate/Isolation.h"
#include "validate/Tests.h"

namespace validate {

namespace {

// The calls of a host's session: instantiate, parameters, frames through every option entry,
// resize, deinstantiate; into a framebuffer of the host's own with the viewport off its origin.
void HostSession(Check& c) {
  const Target* target = c.MakeTarget(61, 37, host::PixelFormat::Rgba8, 3, 5);
  const Target* resized = c.MakeTarget(45, 29, host::PixelFormat::Rgba8, 2, 1);
  if (target == nullptr || resized == nullptr || !c.MakeInputs(c.UsualInputs(), 61, 37)) return;
  c.Step("FF_INSTANTIATE_GL");
  const FFInstanceID instance = c.Instantiate(*target);
  if (instance == nullptr) return;
  double time = 0.0;
  for (int frame = 0; frame < 3; ++frame, time += 40.0) c.FrameOk(instance, *target, "at defaults", time);
  for (const host::ParameterInfo& p : c.parameters) {
    if (IsTextParameterType(p.type) || p.type == FF_TYPE_BUFFER) continue;
    std::vector<float> values;
    if (p.type == FF_TYPE_OPTION) {
      for (const host::OptionEntry& e : p.options) values.push_back(e.value);
    } else {
      values = {p.maximum, p.minimum};
    }
    for (float v : values) {
      char text[64];
      std::snprintf(text, sizeof text, "%g", v);
      const std::string what = "with " + c.ParameterName(p.index) + " at " + text;
      c.Step("FF_SET_PARAMETER " + what);
      c.Call("FF_SET_PARAMETER", *target, [&] { return c.plugin.SetFloat(instance, p.index, v); });
      c.Step("a frame " + what);
      c.FrameOk(instance, *target, what, time);
      time += 40.0;
    }
    c.plugin.SetFloat(instance, p.index, p.defaultValue);
  }
  c.Step("FF_RESIZE");
  c.Call("FF_RESIZE", *resized, [&] { return c.plugin.Resize(instance, resized->viewport); });
  c.MakeInputs(c.UsualInputs(), 45, 29);
  c.FrameOk(instance, *resized, "after FF_RESIZE", time);
  c.Step("FF_DEINSTANTIATE_GL");
  c.Deinstantiate(instance, *resized);
}

// Live GL objects of each kind on the current context, by probing the names GL hands out.
struct ObjectCounts {
  static constexpr int kKinds = 8;
  int count[kKinds] = {};
  static const char* Name(int kind) {
    static const char* const names[kKinds] = {"textures", "buffers", "framebuffers",  "renderbuffers",
                                              "programs", "shaders", "vertex arrays", "samplers"};
    return names[kind];
  }
  static ObjectCounts Take() {
    // Names come small and dense from every driver seen; a plugin that makes a few thousand
    // objects is reported long before it passes this.
    constexpr GLuint kHighestName = 8192;
    ObjectCounts n;
    const host::HostGlFunctions& gl = host::hostGl;
    for (GLuint name = 1; name <= kHighestName; ++name) {
      n.count[0] += glIsTexture(name) == GL_TRUE;
      n.count[1] += gl.glIsBuffer(name) == GL_TRUE;
      n.count[2] += gl.glIsFramebuffer(name) == GL_TRUE;
      n.count[3] += gl.glIsRenderbuffer(name) == GL_TRUE;
      n.count[4] += gl.glIsProgram(name) == GL_TRUE;
      n.count[5] += gl.glIsShader(name) == GL_TRUE;
      n.count[6] += gl.glIsVertexArray(name) == GL_TRUE;
      n.count[7] += gl.glIsSampler(name) == GL_TRUE;
    }
    host::TakeGlErrors();
    return n;
  }
  std::string Growth(const ObjectCounts& later) const {
    std::string text;
    for (int k = 0; k < kKinds; ++k)
      if (later.count[k] > count[k])
        text += (text.empty() ? "" : ", ") + std::to_string(later.count[k] - count[k]) + " " + Name(k);
    return text;
  }
};

}  // namespace

void CheckGlState(Check& c) {
  c.watchState = true;
  HostSession(c);
}

void CheckGlErrors(Check& c) {
  c.watchErrors = true;
  HostSession(c);
}

void CheckGlObjects(Check& c) {
  const Target* target = c.MakeTarget(64, 36);
  if (target == nullptr || !c.MakeInputs(c.UsualInputs(), 64, 36)) return;
  const ObjectCounts before = ObjectCounts::Take();
  const FFInstanceID instance = c.Instantiate(*target);
  if (instance == nullptr) return;
  double time = 0.0;
  // Warm-up: a plugin may make its objects lazily, or spread work such as shader compiles over
  // its first frames so that no frame stalls. It is warm once ten frames make nothing; one that
  // is still making objects after kLongestWarmUp frames keeps making them.
  constexpr int kLongestWarmUp = 200;
  ObjectCounts warm = ObjectCounts::Take();
  for (int frame = 0; frame < kLongestWarmUp; frame += 10) {
    for (int i = 0; i < 10; ++i, time += 40.0) c.FrameOk(instance, *target, "warming up", time);
    const ObjectCounts now = ObjectCounts::Take();
    const bool settled = frame >= 5 && warm.Growth(now).empty();
    warm = now;
    if (settled) break;
  }
  for (int frame = 0; frame < 30; ++frame, time += 40.0) c.FrameOk(instance, *target, "in a steady run", time);
  const ObjectCounts steady = ObjectCounts::Take();
  const std::string made = warm.Growth(steady);
  if (!made.empty()) c.Fail("30 steady frames made " + made + " and kept them");
  c.Deinstantiate(instance, *target);
  const std::string left = before.Growth(ObjectCounts::Take());
  if (!left.empty()) c.Fail("FF_DEINSTANTIATE_GL left " + left + " behind");
}

void CheckMemory(Check& c) {
  if (ResidentBytes() == 0) return c.Skip("this system does not tell a process's memory");
  const Target* target = nullptr;
  const FFInstanceID instance = c.Open(target, 96, 54);
  if (instance == nullptr) return;
  double time = 0.0;
  auto run = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame, time += 40.0) {
      if (!c.FrameOk(instance, *target, "while measuring memory", time)) return false;
      // A host shows every frame; unfinished work queued in the driver is not the plugin's.
      glFinish();
    }
    return true;
  };
  constexpr int kFrames = 150;
  // Allocators and drivers settle over the first frames; growth that goes on after is the plugin's.
  if (!run(kFrames)) return;
  const long long settled = ResidentBytes();
  if (!run(kFrames)) return;
  const long long middle = ResidentBytes();
  if (!run(kFrames)) return;
  const long long last = ResidentBytes();
  constexpr long long kSlack = 2 << 20;
  char text[200];
  std::snprintf(text, sizeof text, "resident memory %.1f -> %.1f -> %.1f MiB over two runs of %d frames",
                settled / 1048576.0, middle / 1048576.0, last / 1048576.0, kFrames);
  if (middle > settled && last > middle && last - settled > kSlack) {
    char rate[64];
    std::snprintf(rate, sizeof rate, " (%lld bytes a frame)", (last - settled) / (2 * kFrames));
    c.Fail(std::string("memory grows frame after frame: ") + text + rate);
  }
  c.Deinstantiate(instance, *target);
}

}  // namespace validate
