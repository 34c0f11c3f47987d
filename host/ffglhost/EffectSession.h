// EffectSession: one plugin instance on its own headless context, fed with the built-in
// performer and read back frame by frame. The render command, the end-to-end tests and the
// benchmark all drive the plugin through it, exactly as a host would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffglhost/HeadlessContext.h"
#include "ffglhost/HostGl.h"
#include "ffglhost/PluginHost.h"
#include "performer/Performer.h"

namespace host {

// The plugin never advances more than this in one frame, whatever its fixed step asks; a host
// that keeps its own clock equal to the plugin's must cap its step the same way.
constexpr double kPluginMaxStep = 0.1;

struct SessionOptions {
  std::string pluginPath;
  int width = 320;
  int height = 180;
  // Hosts composite in 16-bit float; 8-bit is what a person looks at.
  PixelFormat outputFormat = PixelFormat::Rgba16F;
  PerformerBackground background = PerformerBackground::kTransparent;
};

class EffectSession {
 public:
  EffectSession() = default;
  ~EffectSession();
  EffectSession(const EffectSession&) = delete;
  EffectSession& operator=(const EffectSession&) = delete;

  // Only the context, current on this thread, e.g. to learn its limits before any other work.
  // Open uses it when it is there. False with Error() set.
  bool OpenContext();
  // Drives the plugin on the context current on this thread (a window's), whose entry points
  // `lookup` resolves, instead of a headless context of the session's own. Before Open.
  bool UseCurrentContext(void* (*lookup)(const char* name));
  // Context, load, initialise, parameter panel, instantiate. False with Error() set.
  bool Open(const SessionOptions& options);
  void Close();
  const std::string& Error() const { return error_; }
  // Makes the session's context current on this thread, for a program that drives several.
  bool MakeCurrent() { return external_ || context_.MakeCurrent(); }

  // Sets a parameter by its panel name; false for an unknown name, a text parameter or a
  // refused value.
  bool Set(const std::string& name, float value);
  // The host index of a parameter name, or -1.
  int IndexOf(const std::string& name) const;

  // Uploads the performer at `performerSeconds`, runs one frame and reads the output back
  // (premultiplied RGBA, rows bottom to top). False when the plugin refuses the frame.
  bool RenderPerformerFrame(double performerSeconds, std::vector<float>& output);
  // Runs one frame on an input the caller has uploaded.
  bool RenderFrame(const HostTexture& input, std::vector<float>& output);

  // The two halves of RenderPerformerFrame, for measuring the plugin alone: upload the
  // performer into the session's input texture, and process a frame without reading back.
  bool UploadPerformer(double performerSeconds);
  const HostTexture& PerformerInput() const { return inputTexture_; }
  // Puts a picture of any size (premultiplied float RGBA, rows bottom to top) into the input texture.
  bool UploadInput(const std::vector<float>& rgba, int width, int height);
  bool Process(const HostTexture& input);

  // The last input picture uploaded by RenderPerformerFrame.
  const std::vector<float>& LastInput() const { return input_; }

  PluginHost& Host() { return host_; }
  FFInstanceID Instance() const { return instance_; }
  const std::vector<ParameterInfo>& Parameters() const { return parameters_; }
  const HostFramebuffer& Output() const { return output_; }
  int Width() const { return options_.width; }
  int Height() const { return options_.height; }

 private:
  SessionOptions options_;
  HeadlessContext context_;
  PluginHost host_;
  std::vector<ParameterInfo> parameters_;
  FFInstanceID instance_ = nullptr;
  HostFramebuffer output_;
  HostTexture inputTexture_;
  std::vector<float> input_;
  std::string error_;
  bool initialised_ = false;
  bool external_ = false;  // the caller's context, current on this thread
};

}  // namespace host
