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

struct SessionOptions {
  std::string pluginPath;
  int width = 320;
  int height = 180;
  // Hosts composite in 16-bit float; 8-bit is what a person looks at.
  PixelFormat outputFormat = PixelFormat::Rgba16F;
  PerformerBackground background = PerformerBackground::kTransparent;
  // The host clock: frame n is sent FF_SET_TIME at startSeconds + n / fps (in milliseconds), so
  // a plugin that animates on host time renders the same at any speed.
  double startSeconds = 0.0;
  double fps = 30.0;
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
  // Runs one frame on the session's own input textures, as many as UseInputs chose (none for
  // a source), and reads the output back.
  bool RenderInputs(std::vector<float>& output);
  // The same without the read-back, for a host that shows the output where it is.
  bool ProcessOwnInputs();

  // The plugin's type (FF_EFFECT, FF_SOURCE, FF_MIXER) and how many inputs it takes.
  const PluginDescription& Description() const { return description_; }
  uint32_t MinInputs() const { return minInputs_; }
  uint32_t MaxInputs() const { return maxInputs_; }
  // How many inputs the next frames get, within MinInputs..MaxInputs; false outside.
  bool UseInputs(uint32_t count);
  uint32_t InputsUsed() const { return inputsUsed_; }
  // Puts a picture into input `slot` (0 to InputsUsed() - 1).
  bool UploadInputAt(uint32_t slot, const std::vector<float>& rgba, int width, int height);
  // The host time the next frame is sent, in milliseconds.
  double NextHostTimeMs() const;
  // The next frame is sent this host time instead of its frame count's, for a host on the wall
  // clock; the frames after it go back to the count unless set again.
  void SetNextHostTimeMs(double milliseconds) { nextHostTimeMs_ = milliseconds; }

  // The two halves of RenderPerformerFrame, for measuring the plugin alone: upload the
  // performer into the session's input texture, and process a frame without reading back.
  bool UploadPerformer(double performerSeconds);
  const HostTexture& PerformerInput() const { return inputTexture_; }
  // Puts a picture of any size (premultiplied float RGBA, rows bottom to top) into the input texture.
  bool UploadInput(const std::vector<float>& rgba, int width, int height);
  bool Process(const HostTexture& input);
  // Sends the host time of the next frame and runs it on `count` inputs.
  bool ProcessInputs(const HostTexture* const* inputs, uint32_t count);

  // The last input picture uploaded by RenderPerformerFrame.
  const std::vector<float>& LastInput() const { return input_; }

  PluginHost& Host() { return host_; }
  FFInstanceID Instance() const { return instance_; }
  const std::vector<ParameterInfo>& Parameters() const { return parameters_; }
  // Reads the instance's pending parameter events and follows them in Parameters(): display
  // names and visibility. True when anything a panel shows changed (names, visibility or values);
  // Revision() counts those changes.
  bool PollParameterEvents();
  unsigned Revision() const { return revision_; }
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
  std::vector<HostTexture> extraInputs_;  // inputs after the first, for mixers
  PluginDescription description_;
  uint32_t minInputs_ = 1;
  uint32_t maxInputs_ = 1;
  uint32_t inputsUsed_ = 1;
  long long framesSent_ = 0;
  double nextHostTimeMs_ = -1.0;  // negative: from the frame count
  std::vector<ParameterEvent> events_;
  unsigned revision_ = 0;
  std::string error_;
  bool initialised_ = false;
  bool external_ = false;  // the caller's context, current on this thread
};

}  // namespace host
