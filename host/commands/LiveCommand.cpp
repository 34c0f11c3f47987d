#include "commands/LiveCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "commands/PluginInputs.h"
#include "ffglhost/CliValues.h"
#include "ffglhost/DefaultPlugin.h"
#include "ffglhost/EffectSession.h"
#include "ffglhost/FrameDriver.h"
#include "ffglhost/HostGl.h"
#include "ffglhost/HostGlFunctions.h"
#include "ffglhost/HostPlatform.h"
#include "live/CameraDevice.h"
#include "live/LiveWindow.h"
#include "live/PanelModel.h"
#include "live/TapTempo.h"
#include "live/VirtualCamera.h"
#include "media/ImageIO.h"
#include "media/InputSource.h"
#include "media/OutputFiles.h"
#include "media/Video.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 360;

int Usage(const std::string& message) {
  std::fprintf(stderr, "qorfx live: %s\n", message.c_str());
  return 2;
}

int Failure(const std::string& message) {
  std::fprintf(stderr, "qorfx live: %s\n", message.c_str());
  return 1;
}

struct LiveRun {
  const LiveOptions& o;
  double fps = 0.0;
  double step = 0.0;
  double bpm = 0.0;
  long long quitAfter = 0;
  VideoKind recordKind = VideoKind::kMp4;
};

int CheckOptions(LiveRun& run, std::string& error) {
  const LiveOptions& o = run.o;
  if (!ParseNumber(o.fps, run.fps) || !(run.fps > 0.0) || run.fps > 1000.0)
    return Usage("--fps wants a number above 0 and at most 1000, got \"" + o.fps + "\"");
  if (!o.bpm.empty() && (!ParseNumber(o.bpm, run.bpm) || !(run.bpm > 1.0) || !(run.bpm < 1000.0)))
    return Usage("--bpm wants a tempo above 1 and below 1000, got \"" + o.bpm + "\"");
  if (!o.quitAfter.empty() && (!ParseWholeNumber(o.quitAfter, run.quitAfter) || run.quitAfter < 1))
    return Usage("--quit-after wants a whole number from 1, got \"" + o.quitAfter + "\"");
  if (!o.record.empty() && !VideoKindFor(o.record, run.recordKind))
    return Usage("--record wants a file name ending in .mp4, .gif or .mov, got \"" + o.record + "\"");
  if (!o.camera.empty() && !CameraExists(o.camera)) return Usage("--camera: there is no camera " + o.camera);
  if (!o.screenshot.empty() && !SameName(fs::path(o.screenshot).extension().string(), ".png"))
    return Usage("--screenshot wants a file name ending in .png, got \"" + o.screenshot + "\"");
  std::error_code ec;
  for (const std::string* file : {&o.record, &o.screenshot})
    if (!file->empty() && fs::exists(*file, ec) && !o.overwrite)
      return Failure(*file + " exists: choose another name, or give --overwrite to replace it");
  // A device or a pipe is a stream's target; an existing file would be written over.
  if (!o.virtualCamera.empty() && fs::is_regular_file(o.virtualCamera, ec) && !o.overwrite)
    return Failure(o.virtualCamera + " exists: choose another name, or give --overwrite to replace it");
  run.step = 1.0 / run.fps;
  if (run.step > kPluginMaxStep) run.step = kPluginMaxStep;
  (void)error;
  return 0;
}

}  // namespace

void LiveCommand::Register(CLI::App& app) {
  LiveOptions& o = options;
  command_ = app.add_subcommand("live", "Show a plugin's output in a window, with its parameters at hand");
  command_->add_option("--plugin", o.pluginPath, "Plugin library (default: the one beside qorfx)");
  command_->add_option("--input", o.inputs,
                       "A PNG, a numbered PNG sequence (take_%04d.png) or a video ffmpeg reads, looped; once per "
                       "input of a mixer, in order (default: the built-in performer)");
  command_->add_option("--camera", o.camera,
                       "A camera, e.g. /dev/video0, read through ffmpeg; the first input, before any --input");
  command_->add_option("--size", o.size, "Output size WxH (default: the input's size, or 640x360)");
  command_->add_option("--fps", o.fps, "Frames per second: the window's pace and the input's clock")
      ->capture_default_str();
  command_->add_option("--bpm", o.bpm, "Tempo sent to the plugin as beat info every frame (T taps a new one)");
  command_->add_option("--set", o.settings, "Parameter by name before the first frame, as `render --set` takes it");
  command_->add_flag("--green-screen", o.greenScreen, "The performer on a green screen, keyed green");
  command_->add_option("--record", o.record,
                       "Record the plugin's output at its own size into FILE.mp4 (H.264), .gif or .mov (ProRes "
                       "4444 with alpha)");
  command_->add_option("--quit-after", o.quitAfter, "Quit after this many frames");
  command_->add_option("--screenshot", o.screenshot,
                       "Write the plugin's output of the last frame as a PNG (straight alpha, as render writes "
                       "frames)");
  command_->add_option("--virtual-camera", o.virtualCamera,
                       "Also stream the output to a v4l2loopback device (/dev/videoN), or as raw yuv420p to a file");
  command_->add_option("--window-shot", o.windowShot, "Write the whole window of the last frame as a PNG")->group("");
  command_->add_option("--keys", o.keys, "Timed key events for the window, SECONDS:KEY,...")->group("");
  command_->add_flag("--overwrite", o.overwrite, "Replace an existing --record, --screenshot or --virtual-camera file");
}

bool LiveCommand::Parsed() const { return command_ != nullptr && command_->parsed(); }

int LiveCommand::Run() { return RunLive(options); }

int RunLive(const LiveOptions& o) {
  std::string error;
  LiveRun run{o};
  if (const int code = CheckOptions(run, error)) return code;
  std::vector<KeyEvent> scriptedKeys;
  if (!ParseKeyScript(o.keys, scriptedKeys, error)) return Usage("--keys: " + error);
  const double step = run.step;

  // A reproducible run when the environment asks for one, with the same step render uses;
  // otherwise the plugin keeps its own clock, as under any host.
  const bool fixedStep = std::getenv("FXQOR_FIXED_DT") != nullptr;
  if (fixedStep) SetEnvironment("FXQOR_FIXED_DT", CNumber(step, 17));

  LiveWindow window;
  EffectSession session;
  // The window goes last: the plugin's GL objects are released on its context.
  struct Closer {
    LiveWindow& window;
    EffectSession& session;
    ~Closer() {
      window.MakeCurrent();
      session.Close();
      window.Close();
    }
  } closer{window, session};
  if (!window.Open(error)) return Failure(error);
  window.Script(scriptedKeys);
  if (!session.UseCurrentContext(&LiveWindow::Lookup)) return Failure(session.Error());
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  std::printf("qorfx live: OpenGL %d.%d %s on %s\n", major, minor,
              (profile & GL_CONTEXT_CORE_PROFILE_BIT) ? "core" : "compatibility",
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  const OutputLimit limit = MaxOutputSide();
  int width = 0;
  int height = 0;
  if (!o.size.empty() && !ParseSize(o.size, limit.side, width, height, error))
    return Usage("--size: " + error +
                 (error.find("limit") != std::string::npos ? std::string(" (") + limit.name + ")" : std::string()));

  // ---- the plugin's input count decides what --input means, as in render ----
  const PerformerBackground background =
      o.greenScreen ? PerformerBackground::kGreenScreen : PerformerBackground::kTransparent;
  SessionOptions sessionOptions;
  sessionOptions.pluginPath = o.pluginPath.empty() ? DefaultPluginPath() : o.pluginPath;
  sessionOptions.outputFormat = PixelFormat::Rgba16F;
  sessionOptions.background = background;
  sessionOptions.fps = run.fps;
  const bool useCamera = !o.camera.empty();
  // The camera takes the first input's place.
  const size_t given = o.inputs.size() + (useCamera ? 1 : 0);
  PluginInputs plan;
  if (const int code = PlanPluginInputs(sessionOptions.pluginPath, given, "--input (or --camera)", plan, error))
    return code == 2 ? Usage(error) : Failure(error);
  const std::string& pluginName = plan.pluginName;
  const size_t inputCount = plan.count;
  if (width == 0 && (inputCount == 0 || useCamera || o.inputs.empty())) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  VideoReader camera;
  if (useCamera && !camera.OpenDevice(CameraInputFormat(), o.camera, width, height, error))
    return Failure("cannot read the camera " + o.camera + ": " + error);
  // Slot k reads file inputs[k]; slot 0 is the camera when there is one.
  std::vector<InputSource> inputs(inputCount);
  const size_t firstFile = useCamera ? 1 : 0;
  for (size_t k = firstFile; k < inputCount; ++k) {
    const size_t file = k - firstFile;
    if (!inputs[k].Open(file < o.inputs.size() ? o.inputs[file] : std::string(), background, 1.0 / step, width, height,
                        error))
      return Failure(error);
    inputs[k].SetLoop(true);
    if (width == 0) {
      width = inputs[k].Width();
      height = inputs[k].Height();
    }
    if (inputs[k].Width() > limit.side || inputs[k].Height() > limit.side)
      return Failure("the input " + inputs[k].Describe() + " is " + std::to_string(inputs[k].Width()) + "x" +
                     std::to_string(inputs[k].Height()) + ", beyond this OpenGL's limit of " +
                     std::to_string(limit.side) + " (" + limit.name + "); give a smaller --size");
  }

  sessionOptions.width = width;
  sessionOptions.height = height;
  if (!session.Open(sessionOptions)) return Failure(session.Error());
  if (!session.UseInputs(static_cast<uint32_t>(inputCount)))
    return Failure(pluginName + " refused " + std::to_string(inputCount) + " input(s)");
  const bool opaqueFirst = !useCamera && inputCount > 0 && inputs[0].Opaque();
  std::vector<uint32_t> firstPulses;
  std::string note;
  if (const int code = ApplySettings(session, o.settings, o.greenScreen, opaqueFirst, firstPulses, error, note))
    return code == 2 ? Usage(error) : Failure(error);
  if (!note.empty()) std::fprintf(stderr, "qorfx live: note: %s\n", note.c_str());

  window.Show(width, height);
  PanelModel panel;
  panel.Build(session.Parameters());
  panel.Refresh(session.Host(), session.Instance());

  // ---- outputs ----
  VideoWriter video;
  PngOptions videoPng;
  if (!o.record.empty()) {
    if (run.recordKind != VideoKind::kMov) videoPng.alpha = PngAlphaMode::kBlack;
    if (!video.Open(o.record, run.recordKind, width, height, run.fps, error)) return Failure(error);
  }
  VirtualCamera virtualCamera;
  PngOptions virtualPng;
  virtualPng.alpha = PngAlphaMode::kBlack;
  if (!o.virtualCamera.empty() && !virtualCamera.Open(o.virtualCamera, width, height, run.fps, error))
    return Failure(error);

  // ---- frames ----
  CatchStopRequests();
  const bool readBack = !o.record.empty() || !o.screenshot.empty() || !o.virtualCamera.empty();
  std::vector<float> picture;
  std::vector<float> output;
  std::vector<uint32_t> pulses;
  TapTempo tapTempo;
  double bpm = run.bpm;
  long long beatOrigin = 0;
  bool showPanel = true;
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  PanelStatus status;
  status.outputWidth = width;
  status.outputHeight = height;
  long long frame = 0;
  for (; run.quitAfter == 0 || frame < run.quitAfter; ++frame) {
    if (!window.Poll() || StopRequested()) break;
    KeyPresses& keys = window.Keys();
    if (keys.togglePanel) showPanel = !showPanel;
    if (keys.toggleFullScreen) window.ToggleFullScreen();
    for (const double tappedAt : keys.taps) {
      const double tapped = tapTempo.Tap(tappedAt);
      if (tapped > 1.0 && tapped < 1000.0) {
        bpm = tapped;
        beatOrigin = frame;  // the tap lands on the beat
      }
    }
    if (keys.fire && panel.FirstEvent() >= 0) panel.Fire(static_cast<size_t>(panel.FirstEvent()));

    pulses.clear();
    if (frame == 0) pulses = firstPulses;
    if (!panel.Apply(session.Host(), session.Instance(), pulses, error)) return Failure(error);

    for (size_t k = 0; k < inputCount; ++k) {
      int w = width;
      int h = height;
      if (useCamera && k == 0) {
        if (!camera.Read(picture))
          return Failure(frame == 0 ? "cannot read the camera " + o.camera + " (ffmpeg says why above)"
                                    : "the camera " + o.camera + " stopped giving pictures");
      } else {
        if (!inputs[k].Frame(frame, step, picture, error)) return Failure(error);
        w = inputs[k].Width();
        h = inputs[k].Height();
      }
      if (!session.UploadInputAt(static_cast<uint32_t>(k), picture, w, h))
        return Failure("cannot upload the input picture");
    }

    FrameCall call;
    call.step = step;
    call.bpm = bpm;
    call.beatFrame = frame - beatOrigin;
    call.pulses = &pulses;
    const Clock::time_point before = Clock::now();
    status.hostSeconds = session.NextHostTimeMs() / 1000.0;
    if (!DriveFrame(session, call)) return Failure("the plugin refused frame " + std::to_string(frame));
    status.pluginMs = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    panel.Refresh(session.Host(), session.Instance());

    if (readBack) {
      output = ReadPixels(session.Output());
      const ImageView view(output, width, height);
      if (!o.record.empty() && !video.Write(ToRgba8(view, videoPng), error)) return Failure(error);
      if (!o.virtualCamera.empty() && !virtualCamera.Write(ToRgba8(view, virtualPng), error)) return Failure(error);
    }

    // ---- the window ----
    const bool lastFrame = run.quitAfter != 0 && frame + 1 == run.quitAfter;
    if (!window.Draw(session.Output(), showPanel ? &panel : nullptr, status, lastFrame ? o.windowShot : std::string(),
                     error))
      return Failure(error);
    // The window keeps the input's clock: a frame every step, or as fast as the plugin allows.
    const Clock::time_point now = Clock::now();
    const double frameSeconds = std::chrono::duration<double>(now - last).count();
    status.frameMs = 1000.0 * frameSeconds;
    status.fps = frameSeconds > 0.0 ? 1.0 / frameSeconds : 0.0;
    status.bpm = bpm;
    last = now;
    window.WaitUntil(start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(static_cast<double>(frame + 1) * step)));
  }

  if (!o.screenshot.empty()) {
    if (frame == 0) return Failure("no frame was shown, so there is no screenshot");
    if (!WriteFileAtomically(RealFiles(), o.screenshot, EncodePng(ImageView(output, width, height)), error))
      return Failure(error);
  }
  if (!o.record.empty() && !video.Finish(error)) return Failure(error);
  if (!o.virtualCamera.empty() && !virtualCamera.Finish(error)) return Failure(error);
  camera.Close();
  const std::string tempo = bpm > 0.0 ? ", " + CNumber(bpm, 4) + " bpm" : std::string();
  std::printf("qorfx live: %s of %dx%d%s\n", Counted(frame, "frame").c_str(), width, height, tempo.c_str());
  return 0;
}

}  // namespace host
