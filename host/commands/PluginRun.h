// The opening every command that runs a plugin over frames shares (`render`, `live`): the rate
// and tempo checked, the plugin asked its inputs, the inputs opened at one output size, the
// session opened and the `--set` values sent; and the checks of the files a run writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/PluginInputs.h"
#include "ffglhost/EffectSession.h"
#include "ffglhost/FrameLoop.h"
#include "ffglhost/Status.h"
#include "media/InputSource.h"
#include "media/Video.h"

namespace host {

// "qorfx COMMAND: MESSAGE" on standard error, and the exit code: 2 bad usage, 1 failure.
int Usage(const std::string& command, const std::string& message);
int Failure(const std::string& command, const std::string& message);

// A setting ResolveSetting refused, as the command line words it: --set and --at take the same
// NAME=VALUE, and both name --set when the value is missing.
std::string SettingError(const Status& status);

// A file a run will write, checked before its first frame: never one of `inputs`, an existing
// file only with `overwrite`, and its folder made and taking a file. 0, or the exit code with
// `error` set.
int CheckOutputFile(const std::string& path, const std::string& option, bool overwrite,
                    const std::vector<std::string>& inputs, std::string& error);
// The folder made when missing and checked to take a file. False with `error` set.
bool PrepareOutputFolder(const std::string& folder, std::string& error);

constexpr const char* kAudioHelp =
    "Sound for the plugin's audio parameters, which get its spectrum at each frame's time (any file ffmpeg "
    "reads; default: the input's own sound). Without sound they get silence";

struct RunOptions {
  std::string command;  // in messages: "qorfx COMMAND: ..."
  std::string pluginPath;
  std::vector<std::string> inputs;  // one per plugin input, in order; none: the built-in performer
  std::string camera;               // the first input, before any of `inputs`
  std::string cameraFormat;         // ffmpeg's device input that reads it
  std::string size;                 // empty: the first input's size, or 640x360
  std::string fps;                  // empty: the first input video's own rate, or 30
  std::string bpm;
  std::vector<std::string> settings;
  std::string audio;  // the sound for audio parameters; empty: the first input's sound, if any
  bool greenScreen = false;
  bool loop = false;       // inputs play again from their start when they end
  bool fixedStep = false;  // the plugin takes the run's step as its fixed step (FixTimeStep)
  double startSeconds = 0.0;
};

class PluginRun : public InputFeed {
 public:
  // On the context current on this thread (the caller's OpenContext or UseCurrentContext).
  // 0, or the exit code with the message printed.
  int Open(const RunOptions& options, EffectSession& session);
  bool Upload(EffectSession& session, long long inputFrame, bool& ended, std::string& error) override;

  std::string pluginName;
  int width = 0;
  int height = 0;
  double fps = 0.0;
  double step = 0.0;  // the plugin's and the inputs' step: PluginStep(fps)
  double bpm = 0.0;
  std::vector<InputSource> inputs;    // one per plugin input; the camera's slot is left unopened
  std::vector<uint32_t> firstPulses;  // events `--set` fires on the first frame
  std::string audioFrom;              // the file whose sound the audio parameters get; empty: silence
  // The files the inputs read, and a description of what the plugin is run on.
  std::vector<std::string> InputFiles() const;
  std::string Describe() const;
  bool UsesCamera() const { return !camera_.empty(); }
  void Close() { cameraReader_.Close(); }

 private:
  std::string command_;
  std::string camera_;
  VideoReader cameraReader_;
  std::vector<bool> shrink_;  // inputs beyond the GL limit, scaled down to the output before upload
  std::vector<float> picture_;
};

}  // namespace host
