/*
 * Shared setup for commands that run a plugin over frames. PluginRun::Open checks the run options,
 * settles the frame rate and time step, and plans the inputs against the plugin. It then fixes the
 * output size, opens the camera and inputs, opens the EffectSession and applies --set. Each frame,
 * Upload gives the session one picture per input; Describe and InputFiles summarise the inputs.
 * Usage and Failure print a command-prefixed message and return 2 and 1, the exit codes the other
 * helpers here return too.
 */
#include "commands/PluginRun.h"

#include <cstdio>
#include <filesystem>

#include "commands/CliValues.h"
#include "ffglhost/DefaultPlugin.h"
#include "ffglhost/FrameDriver.h"
#include "ffglhost/HostGl.h"
#include "ffglhost/PluginTimeStep.h"
#include "ffglhost/ValueText.h"
#include "media/ImageIO.h"
#include "media/OutputFiles.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 360;

// A file a run reads as a video (neither a PNG nor a numbered sequence).
bool IsVideoInput(const std::string& input) {
  // A numbered sequence is ruled out by its '%', a still by its .png extension, and a missing path
  // by is_regular_file.
  std::error_code ec;
  return !input.empty() && input.find('%') == std::string::npos &&
         !SameName(fs::path(input).extension().string(), ".png") && fs::is_regular_file(input, ec);
}

std::string BeyondLimit(const InputSource& in, const OutputLimit& limit) {
  return "the input " + in.Describe() + " is " + std::to_string(in.Width()) + "x" + std::to_string(in.Height()) +
         ", beyond this OpenGL's limit of " + std::to_string(limit.side) + " (" + limit.name + ")";
}

}  // namespace

int Usage(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "qorfx %s: %s\n", command.c_str(), message.c_str());
  return 2;
}

int Failure(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "qorfx %s: %s\n", command.c_str(), message.c_str());
  return 1;
}

// A missing value is prefixed with "--set ", and a parameter that cannot be set gets " from the
// command line" appended.
std::string SettingError(const Status& status) {
  if (status.kind == StatusKind::kNoValue) return "--set " + status.message;
  if (status.kind == StatusKind::kNotSettable) return status.message + " from the command line";
  return status.message;
}

bool PrepareOutputFolder(const std::string& folder, std::string& error) {
  // An empty folder means the current one, as for "out.png", whose parent_path is empty.
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    if (fs::exists(dir, ec)) {
      error = "cannot write into " + dir.string() + ": it is not a folder";
      return false;
    }
    // create_directories also returns false when the folder appeared in the meantime, so
    // is_directory is asked again before failing.
    if (!fs::create_directories(dir, ec) && !fs::is_directory(dir, ec)) {
      error = "cannot make the folder " + dir.string() + ": " + ec.message();
      return false;
    }
  }
  // Permissions alone do not tell (a read-only mount, an administrator): a file is tried.
  const std::string probe = TemporaryPathFor((dir / "write-check").string());
  std::string reason;
  // The probe is one zero byte, and it is removed on failure too, in case part of it was written.
  const uint8_t byte = 0;
  if (!RealFiles().Write(probe, &byte, 1, reason)) {
    RealFiles().Remove(probe);
    error = "cannot write into " + dir.string() + ": " + reason;
    return false;
  }
  RealFiles().Remove(probe);
  return true;
}

int CheckOutputFile(const std::string& path, const std::string& option, bool overwrite,
                    const std::vector<std::string>& inputs, std::string& error) {
  std::error_code ec;
  // equivalent with an error_code returns false when either path does not exist, so a new output
  // file never matches. Two spellings of the same existing file do match.
  for (const std::string& file : inputs)
    if (fs::equivalent(path, file, ec)) {
      error = option + " would replace the input " + file;
      return 2;
    }
  if (fs::is_directory(path, ec)) {
    error = option + " " + path + " is a folder: give a file name";
    return 2;
  }
  // An existing file without --overwrite is a failure (1), not a usage error (2).
  if (fs::exists(path, ec) && !overwrite) {
    error = path + " exists: choose another name, or give --overwrite to replace it";
    return 1;
  }
  return PrepareOutputFolder(fs::path(path).parent_path().string(), error) ? 0 : 1;
}

int PluginRun::Open(const RunOptions& o, EffectSession& session) {
  command_ = o.command;
  camera_ = o.camera;
  const std::string& c = command_;
  std::string error;
  // An empty --fps leaves fps untouched; when it is 0 the block below picks a rate.
  if (!o.fps.empty() && !ParseFps(o.fps, fps, error)) return Usage(c, error);
  if (!o.bpm.empty() && !ParseBpm(o.bpm, bpm, error)) return Usage(c, error);
  std::error_code ec;
  if (!o.audio.empty() && !fs::is_regular_file(o.audio, ec)) return Usage(c, "--audio: there is no file " + o.audio);
  const OutputLimit limit = MaxOutputSide();
  if (!o.size.empty()) {
    const Status size = ParseSize(o.size, limit.side, width, height);
    // Only a size beyond the GL limit names which limit it hit.
    if (size.kind == StatusKind::kBeyondLimit) return Usage(c, "--size: " + size.message + " (" + limit.name + ")");
    if (!size.Ok()) return Usage(c, "--size: " + size.message);
  }

  // The output follows a video input's own rate unless --fps says otherwise.
  if (fps == 0.0) {
    VideoFacts facts;
    std::string ignored;
    if (camera_.empty() && !o.inputs.empty() && IsVideoInput(o.inputs[0]) && ProbeVideo(o.inputs[0], facts, ignored) &&
        facts.fps > 0.0 && facts.fps <= kMaxFps)
      fps = facts.fps;
    else
      fps = 30.0;
  }
  // One clock: the plugin's fixed step and the input's both follow the frame rate.
  step = PluginStep(fps);
  // At 5 fps, 1/fps is 0.2 s. A step capped below that makes the effect and the inputs both run
  // slower than real time, and the note says so.
  if (step < 1.0 / fps)
    std::fprintf(stderr,
                 "qorfx %s: note: the plugin advances at most %g s a frame, so below 10 fps the effect and the "
                 "input both advance %g s a frame (the result plays slower than life)\n",
                 c.c_str(), step, step);
  // The step is fixed only when the caller asks for it.
  if (o.fixedStep) FixTimeStep(step);

  // The plugin first: how many inputs it takes decides what --input means, and the output size
  // can still come from the inputs.
  SessionOptions sessionOptions;
  sessionOptions.pluginPath = o.pluginPath.empty() ? DefaultPluginPath() : o.pluginPath;
  sessionOptions.outputFormat = PixelFormat::Rgba16F;
  const PerformerBackground background =
      o.greenScreen ? PerformerBackground::kGreenScreen : PerformerBackground::kTransparent;
  sessionOptions.background = background;
  sessionOptions.startSeconds = o.startSeconds;
  sessionOptions.fps = fps;
  // A camera counts as one input, ahead of the --input files.
  const size_t given = o.inputs.size() + (camera_.empty() ? 0 : 1);
  PluginInputs plan;
  if (const int code = PlanPluginInputs(sessionOptions.pluginPath, given,
                                        camera_.empty() ? "--input" : "--input (or --camera)", plan, error))
    return code == 2 ? Usage(c, error) : Failure(c, error);
  pluginName = plan.pluginName;

  // A source, the performer and a camera have no size of their own.
  const size_t count = plan.count;
  // A width of 0 means no --size. A source, a camera, or an effect given no files gets 640x360;
  // with picture inputs the size comes from the first picture opened below.
  if (width == 0 && (count == 0 || o.inputs.empty() || !camera_.empty())) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  // The camera is opened at the size already settled, since it has none of its own.
  if (!camera_.empty() && !cameraReader_.OpenDevice(o.cameraFormat, camera_, width, height, error))
    return Failure(c, "cannot read the camera " + camera_ + ": " + error);
  inputs = std::vector<InputSource>(count);
  shrink_.assign(count, false);
  // With a camera, slot 0 belongs to it and is not opened here; --input file 0 goes to slot 1.
  const size_t firstFile = camera_.empty() ? 0 : 1;
  for (size_t k = firstFile; k < count; ++k) {
    const size_t file = k - firstFile;
    // A later input is read at the output's size when it is a video.
    if (!inputs[k].Open(file < o.inputs.size() ? o.inputs[file] : std::string(), background, 1.0 / step, width, height,
                        error))
      return Failure(c, error);
    // Only the first opened input sets the size, and it is refused if beyond the limit unless
    // --size was given.
    if (width == 0) {
      width = inputs[k].Width();
      height = inputs[k].Height();
      if (width > limit.side || height > limit.side)
        return Failure(c, BeyondLimit(inputs[k], limit) + "; give --size to scale it down");
    }
    // A picture beyond the limit is scaled down to the output size before it is uploaded.
    if (inputs[k].Width() > limit.side || inputs[k].Height() > limit.side) {
      // Pictures are only ever shrunk. An output larger than the picture on either side cannot be
      // reached and is refused.
      if (width > inputs[k].Width() || height > inputs[k].Height())
        return Failure(c, BeyondLimit(inputs[k], limit) + ", and --size does not fit inside it");
      shrink_[k] = true;
    }
  }

  sessionOptions.width = width;
  sessionOptions.height = height;
  if (!session.Open(sessionOptions)) return Failure(c, session.Error());
  if (!session.UseInputs(static_cast<uint32_t>(count)))
    return Failure(c, pluginName + " refused " + std::to_string(count) + " input(s)");

  // The first input's opacity is passed on only when it is a picture input, not the camera.
  const bool opaqueFirst = camera_.empty() && count > 0 && inputs[0].Opaque();
  bool keysWholePicture = false;
  const Status applied = ApplySettings(session, o.settings, o.greenScreen, opaqueFirst, firstPulses, keysWholePicture);
  // A refusal from the plugin is a failure (1); any other settings error is a usage error (2).
  if (applied.kind == StatusKind::kRefused) return Failure(c, applied.message);
  if (!applied.Ok()) return Usage(c, "--set: " + SettingError(applied));
  if (keysWholePicture)
    std::fprintf(stderr,
                 "qorfx %s: note: the input has no transparency, so \"Subject Key\" (Input Alpha) keys the whole "
                 "picture; --green-screen or --set \"Subject Key=...\" picks a key\n",
                 c.c_str());
  for (InputSource& in : inputs) in.SetLoop(o.loop);
  audioFrom = o.audio;
  // --audio wins. Otherwise the first video input with sound gives the audio file.
  for (size_t k = 0; k < inputs.size() && audioFrom.empty(); ++k)
    if (inputs[k].IsVideo() && inputs[k].Facts().hasAudio) audioFrom = inputs[k].Files().front();
  return 0;
}

bool PluginRun::Upload(EffectSession& session, long long inputFrame, bool& ended, std::string& error) {
  for (size_t k = 0; k < inputs.size(); ++k) {
    int w = width;
    int h = height;
    // Slot 0 reads from the camera when one is open; every other slot reads from its InputSource.
    if (k == 0 && !camera_.empty()) {
      if (!cameraReader_.Read(picture_)) {
        // A read that fails on frame 0 means the camera never worked, and a later one means it
        // stopped.
        error = inputFrame <= 0 ? "cannot read the camera " + camera_ + " (ffmpeg says why above)"
                                : "the camera " + camera_ + " stopped giving pictures";
        return false;
      }
    } else {
      if (!inputs[k].Frame(inputFrame, step, picture_, error)) {
        // ended is set only when an input ran out after frame 0. Any other read error leaves it
        // false and keeps the InputSource's error.
        if (inputs[k].Ended() && inputFrame > 0) {
          ended = true;
          error = "the input " + inputs[k].Describe() + " ended after " + std::to_string(inputFrame) + " frames";
        }
        return false;
      }
      w = inputs[k].Width();
      h = inputs[k].Height();
      // A shrunk input is uploaded at the output size instead of its own.
      if (shrink_[k]) {
        picture_ = Downscale(ImageView(picture_, w, h), width, height);
        w = width;
        h = height;
      }
    }
    if (!session.UploadInputAt(static_cast<uint32_t>(k), picture_, w, h)) {
      error = "cannot upload the input picture";
      return false;
    }
  }
  return true;
}

std::vector<std::string> PluginRun::InputFiles() const {
  std::vector<std::string> files;
  for (const InputSource& in : inputs)
    for (const std::string& file : in.Files()) files.push_back(file);
  return files;
}

// A camera is described on its own, and a plugin with no inputs as the source itself.
std::string PluginRun::Describe() const {
  if (!camera_.empty()) return "the camera " + camera_;
  if (inputs.empty()) return "the source " + pluginName;
  // A mixer's summary names every input.
  std::vector<std::string> described;
  for (const InputSource& input : inputs) described.push_back(input.Describe());
  return Listed(described);
}

}  // namespace host
