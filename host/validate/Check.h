// What every validation check is handed: the plugin (loaded and initialised, unless the check
// loads it itself), what it says of itself, the seed and strictness, a way to report findings
// as they happen (so a crash keeps what came before), and the host-side GL a check drives a
// plugin with: targets, inputs and calls wrapped as a careful host makes them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ffglhost/GlState.h"
#include "ffglhost/HostGl.h"
#include "ffglhost/PluginHost.h"
#include "validate/Validator.h"

namespace validate {

// Receives a check's findings line by line: 'F' a failure, 'W' a warning, 'S' skipped and why,
// 'I' a note, 'C' the call about to be made (named only when the test crashes or hangs in it),
// 'R' the GL renderer, 'P' plugin facts.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Line(char kind, const std::string& text) = 0;
};

struct Target {
  host::HostFramebuffer framebuffer;
  FFGLViewportStruct viewport{};
};

class Check {
 public:
  Check(Sink& sink, host::PluginHost& plugin, const Options& options)
      : plugin(plugin),
        path(options.pluginPath),
        seed(options.seed),
        repeatSeed(options.repeatSeed),
        strictness(options.strictness),
        sink_(sink) {}
  ~Check();
  Check(const Check&) = delete;
  Check& operator=(const Check&) = delete;

  void Fail(const std::string& what);
  void Warn(const std::string& what) { sink_.Line('W', what); }
  void Skip(const std::string& why) { sink_.Line('S', why); }
  void Note(const std::string& what) { sink_.Line('I', what); }
  // Names what the check does next, for the report of a crash or hang there.
  void Step(const std::string& what) { sink_.Line('C', what); }
  int Failures() const { return failures_; }
  // Reads the plugin's facts (info, input counts, parameters) after a load by the check itself.
  bool ReadFacts();

  host::PluginHost& plugin;
  const std::string path;
  const uint32_t seed;
  const std::string repeatSeed;  // Options::repeatSeed
  const int strictness;
  host::PluginDescription info;
  std::vector<host::ParameterInfo> parameters;
  uint32_t minInputs = 0;
  uint32_t maxInputs = 0;

  // When set, every call made through Call() is checked: the GL state it leaves against what
  // the host set, and GL errors it leaves pending.
  bool watchState = false;
  bool watchErrors = false;

  // A framebuffer with a viewport of `width` x `height` at (x, y) inside it, kept by the check;
  // null (the check failed) when GL refuses.
  Target* MakeTarget(uint32_t width, uint32_t height, host::PixelFormat format = host::PixelFormat::Rgba8,
                     uint32_t x = 0, uint32_t y = 0);
  // The inputs the next frames get: `count` ramps of `width` x `height` in textures of the
  // hardware size (0: the picture size).
  bool MakeInputs(uint32_t count, uint32_t width, uint32_t height, uint32_t hardwareWidth = 0,
                  uint32_t hardwareHeight = 0);
  uint32_t UsualInputs() const { return minInputs > 0 ? minInputs : (maxInputs > 0 ? 1u : 0u); }

  // The plugin call `what` made as a host makes it: the default state and `target` set first,
  // and checked after when watched. Returns the call's answer.
  template <typename F>
  auto Call(const std::string& what, const Target& target, F&& call) -> decltype(call()) {
    host::SetDefaultGlState(target.framebuffer.framebuffer, target.viewport);
    host::TakeGlErrors();  // the host's own are not the plugin's
    const host::GlState before = watchState ? host::CaptureGlState() : host::GlState();
    auto result = call();
    After(what, before);
    return result;
  }

  FFInstanceID Instantiate(const Target& target);  // fails the check on null
  // A target, inputs of its size and an instance on it; null when any of them fails.
  FFInstanceID Open(const Target*& target, uint32_t width, uint32_t height,
                    host::PixelFormat format = host::PixelFormat::Rgba8);
  bool Deinstantiate(FFInstanceID instance, const Target& target);
  // One frame on the inputs made last (as many as the plugin usually takes); the time is sent
  // first when `timeMs` is not negative. `what` says which frame in messages.
  FFResult Frame(FFInstanceID instance, const Target& target, double timeMs = -1.0, const std::string& what = "");
  // A frame that must succeed; fails the check naming `what` otherwise.
  bool FrameOk(FFInstanceID instance, const Target& target, const std::string& what, double timeMs = -1.0);

  // Human names for messages.
  std::string ParameterName(uint32_t index) const;
  static std::string Size(uint32_t width, uint32_t height);

 private:
  void After(const std::string& what, const host::GlState& before);

  Sink& sink_;
  int failures_ = 0;
  std::deque<Target> targets_;
  std::vector<host::HostTexture> inputs_;
};

}  // namespace validate
