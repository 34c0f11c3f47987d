/*
 * Runs the `live` command. RunLive checks the options, opens a LiveWindow whose GL context the
 * EffectSession adopts, and opens the plugin and its inputs through PluginRun. It then drives
 * RunFrameLoop over a list of frame stages: parameter events, the window and a schedule, plus an
 * audio spectrum, a recording, a virtual-camera stream or a held last frame when asked for. After
 * the loop it writes the screenshot, finishes the recording and the stream, and reports. A Closer
 * tears down session, window and run on every return, with the window's context current first.
 */
#include "commands/LiveCommand.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "commands/CliValues.h"
#include "commands/PluginRun.h"
#include "ffglhost/FrameLoop.h"
#include "ffglhost/HostGlFunctions.h"
#include "ffglhost/HostPlatform.h"
#include "ffglhost/ParameterEventStage.h"
#include "ffglhost/ParameterSettings.h"
#include "ffglhost/PluginLog.h"
#include "ffglhost/PluginTimeStep.h"
#include "ffglhost/ScheduleStage.h"
#include "ffglhost/ValueText.h"
#include "live/CameraDevice.h"
#include "live/LiveStages.h"
#include "live/LiveWindow.h"
#include "live/VirtualCamera.h"
#include "media/AudioSpectrum.h"
#include "media/FrameSinks.h"
#include "media/Video.h"

namespace host {
namespace {

namespace fs = std::filesystem;
const std::string kCommand = "live";

// Both print the message prefixed with "live". Usage returns exit code 2 and Failure returns 1, as
// PluginRun.cpp defines them.
int Usage(const std::string& message) { return host::Usage(kCommand, message); }
int Failure(const std::string& message) { return host::Failure(kCommand, message); }

// Values parsed while checking that RunLive needs afterwards.
struct LiveChecks {
  // Stays 0 when --quit-after is not given; otherwise it is at least 1.
  long long quitAfter = 0;
  // Stays .mp4 until VideoKindFor reads the kind from the --record file name.
  VideoKind recordKind = VideoKind::kMp4;
};

// What can be checked before any window opens.
int CheckOptions(const LiveOptions& o, LiveChecks& checks) {
  std::string error;
  double number = 0.0;
  // number is only scratch: the values are parsed here just to fail early, and PluginRun::Open
  // parses fps and bpm again into its own fields.
  if (!ParseFps(o.run.fps, number, error)) return Usage(error);
  if (!o.run.bpm.empty() && !ParseBpm(o.run.bpm, number, error)) return Usage(error);
  if (!o.quitAfter.empty() && (!ParseWholeNumber(o.quitAfter, checks.quitAfter) || checks.quitAfter < 1))
    return Usage("--quit-after wants a whole number from 1, got \"" + o.quitAfter + "\"");
  if (!o.record.empty() && !VideoKindFor(o.record, checks.recordKind))
    return Usage("--record wants a file name ending in .mp4, .gif or .mov, got \"" + o.record + "\"");
  if (!o.run.camera.empty() && !CameraExists(o.run.camera))
    return Usage("--camera: there is no camera " + o.run.camera);
  if (!o.screenshot.empty() && !SameName(fs::path(o.screenshot).extension().string(), ".png"))
    return Usage("--screenshot wants a file name ending in .png, got \"" + o.screenshot + "\"");
  // Each output file is checked against the inputs, against folders and against existing files. A
  // code of 2 becomes a usage error and any other nonzero code a failure; for example,
  // --screenshot naming an --input gives 2.
  for (const auto& [file, option] :
       {std::pair{&o.record, "--record"}, {&o.screenshot, "--screenshot"}, {&o.windowShot, "--window-shot"}})
    if (!file->empty())
      if (const int code = CheckOutputFile(*file, option, o.overwrite, o.run.inputs, error))
        return code == 2 ? Usage(error) : Failure(error);
  if (!o.virtualCamera.empty() && !VirtualCamera::CheckTarget(o.virtualCamera, error))
    return Usage("--virtual-camera " + error);
  // A device or a pipe is a stream's target; an existing file would be written over.
  std::error_code ec;
  if (!o.virtualCamera.empty() && fs::is_regular_file(o.virtualCamera, ec) && !o.overwrite)
    return Failure(o.virtualCamera + " exists: choose another name, or give --overwrite to replace it");
  return 0;
}

}  // namespace

void LiveCommand::Register(CLI::App& app) {
  LiveOptions& o = options;
  // The default is set before add_option so that capture_default_str shows 30 in the help. Because
  // fps is never 0, PluginRun::Open also never takes a video input's own rate here.
  o.run.fps = "30";  // the window's pace is its own, whatever an input's rate
  command_ = app.add_subcommand("live", "Show a plugin's output in a window, with its parameters at hand");
  command_->add_option("--plugin", o.run.pluginPath, "Plugin library (default: the one beside qorfx)");
  command_->add_option("--input", o.run.inputs,
                       "A PNG, a numbered PNG sequence (take_%04d.png) or a video ffmpeg reads, looped; once per "
                       "input of a mixer, in order (default: the built-in performer)");
  command_->add_option("--camera", o.run.camera,
                       "A camera, e.g. /dev/video0, read through ffmpeg; the first input, before any --input");
  command_->add_option("--size", o.run.size, "Output size WxH (default: the input's size, or 640x360)");
  command_->add_option("--fps", o.run.fps, "Frames per second: the window's pace and the input's clock")
      ->capture_default_str();
  command_->add_option("--bpm", o.run.bpm, "Tempo sent to the plugin as beat info every frame (T taps a new one)");
  command_->add_option("--set", o.run.settings, "Parameter by name before the first frame, as `render --set` takes it");
  command_->add_flag("--green-screen", o.run.greenScreen, "The performer on a green screen, keyed green");
  command_->add_option("--audio", o.run.audio, kAudioHelp);
  command_->add_option("--record", o.record,
                       "Record the plugin's output at its own size into FILE.mp4 (H.264), .gif or .mov (ProRes "
                       "4444 with alpha)");
  command_->add_option("--quit-after", o.quitAfter, "Quit after this many frames");
  command_->add_option("--screenshot", o.screenshot,
                       "Write the plugin's output of the last frame as a PNG (straight alpha, as render writes "
                       "frames)");
  command_->add_option("--virtual-camera", o.virtualCamera,
                       "Also stream the output to a v4l2loopback device (/dev/videoN), or as raw yuv420p to a file");
  // group("") hides these two options from the help text.
  command_->add_option("--window-shot", o.windowShot, "Write the whole window of the last frame as a PNG")->group("");
  command_->add_option("--keys", o.keys, "Timed key events for the window, SECONDS:KEY,...")->group("");
  command_->add_flag("--overwrite", o.overwrite, "Replace an existing --record, --screenshot or --virtual-camera file");
}

bool LiveCommand::Parsed() const { return command_ != nullptr && command_->parsed(); }

int LiveCommand::Run() { return RunLive(options); }

int RunLive(const LiveOptions& o) {
  LiveChecks checks;
  // A nonzero result is already an exit code and is returned as is.
  if (const int code = CheckOptions(o, checks)) return code;
  std::string scriptError;
  std::vector<KeyEvent> scriptedKeys;
  // Key scripts are parsed before any window opens, so a bad --keys costs no GL setup.
  if (!ParseKeyScript(o.keys, scriptedKeys, scriptError)) return Usage("--keys: " + scriptError);
  // A reproducible run when the environment asks for one, with the same step render uses;
  // otherwise the plugin keeps its own clock, as under any host.
  const bool fixedStep = TimeStepFixedByEnvironment();

  std::string error;
  LiveWindow window;
  EffectSession session;
  PluginRun run;
  // The window goes last: the plugin's GL objects are released on its context.
  struct Closer {
    LiveWindow& window;
    EffectSession& session;
    PluginRun& run;
    ~Closer() {
      window.MakeCurrent();
      session.Close();
      window.Close();
      run.Close();
    }
  } closer{window, session, run};
  if (!window.Open(error)) return Failure(error);
  window.Script(scriptedKeys);
  // The session takes the context the window made current and resolves GL functions through
  // LiveWindow::Lookup.
  if (!session.UseCurrentContext(&LiveWindow::Lookup)) return Failure(session.Error());
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  std::printf("qorfx live: OpenGL %d.%d %s on %s\n", major, minor,
              (profile & GL_CONTEXT_CORE_PROFILE_BIT) ? "core" : "compatibility",
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  // A copy of the shared run options with the live specifics added: the camera's input format,
  // looped inputs and the chosen step mode.
  RunOptions runOptions = o.run;
  runOptions.command = kCommand;
  runOptions.cameraFormat = CameraInputFormat();
  runOptions.loop = true;
  runOptions.fixedStep = fixedStep;
  // run.Open already reports its own message and returns 1 or 2.
  if (const int code = run.Open(runOptions, session)) return code;
  const int width = run.width;
  const int height = run.height;
  // The window is shown only once the output size is settled by run.Open.
  window.Show(width, height);

  ScheduleStage schedule;
  schedule.SetTempo(run.bpm, 0);
  // Pulses that --set asked for are scheduled at time 0, so they fire on the first frame.
  for (uint32_t index : run.firstPulses)
    schedule.At(0, ParameterAction{ParameterAction::Kind::kPulse, index, 0.0f, {}});
  WindowStage windowStage(window, schedule, width, height, checks.quitAfter - 1, o.windowShot);
  // The plugin's messages go to the panel from here on (the loop's thread; the sink is ours).
  SetPluginLogSink([&windowStage](const std::string& line) { windowStage.Panel().AddLog(line); });
  // sinkReset is declared after windowStage, so it is destroyed first and clears the sink before
  // the panel the lambda points to goes away.
  struct SinkReset {
    ~SinkReset() { SetPluginLogSink(nullptr); }
  } sinkReset;

  // ---- outputs ----
  VideoWriter video;
  // An input's sound is carried into the take as render carries it; it plays once, not looped.
  std::string soundFrom;
  std::string soundNote;
  // Only the first video input with sound decides; later inputs are not looked at.
  for (const InputSource& in : run.inputs)
    if (in.IsVideo() && in.Facts().hasAudio) {
      if (CarriesAudio(checks.recordKind)) {
        soundFrom = in.Files().front();
        soundNote = "with the sound of " + soundFrom + " (once, not looped)";
      } else {
        soundNote = "the input's sound was dropped (a GIF holds no sound)";
      }
      break;
    }
  // The recorder is opened only for --record. An empty soundFrom gives a silent take.
  if (!o.record.empty() && !video.Open(o.record, checks.recordKind, width, height, run.fps, error, soundFrom))
    return Failure(error);
  // Without a fixed step the take keeps real time: `--fps` frames a second, repeated or dropped.
  VideoStage record(video, checks.recordKind, PngOptions(), run.fps, !fixedStep);
  VirtualCamera virtualCamera;
  if (!o.virtualCamera.empty() && !virtualCamera.Open(o.virtualCamera, width, height, run.fps, error))
    return Failure(error);
  VirtualCameraStage stream(virtualCamera);
  LastFrameStage lastFrame;

  // ---- frames ----
  ParameterEventStage events;
  AudioStream sound;
  // The spectrum is given a stream only when run.audioFrom is set, and the file is opened only
  // when the stage is active.
  AudioSpectrumStage spectrum(session, run.audioFrom.empty() ? nullptr : &sound);
  if (spectrum.Active() && !run.audioFrom.empty() && !sound.Open(run.audioFrom, error)) return Failure(error);
  // The first three stages always run. Optional stages are appended in a fixed order and only when
  // their option is given, so unused outputs never run.
  std::vector<FrameStage*> stages = {&events, &windowStage, &schedule};
  if (spectrum.Active()) stages.push_back(&spectrum);
  if (!o.record.empty()) stages.push_back(&record);
  if (!o.virtualCamera.empty()) stages.push_back(&stream);
  if (!o.screenshot.empty()) stages.push_back(&lastFrame);
  // A fixed step plays one step a frame, as render does; otherwise the wall clock leads, so a
  // slow plugin drops input frames instead of playing in slow motion.
  StepPacing stepPacing(run.step, true);
  WallClockPacing wallClock(run.step, 0.0);
  Pacing& pacing = fixedStep ? static_cast<Pacing&>(stepPacing) : wallClock;
  // The window waits on its events, so keys pressed between frames keep their own times.
  pacing.SetWaiter([&window](double seconds) {
    window.WaitUntil(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds))));
  });
  CatchStopRequests();
  const LoopResult loop = RunFrameLoop(session, run, stages, pacing, 0, checks.quitAfter);
  // A failure or an ended input still returns 1 with the loop's error. Finish is tried only when
  // some frames were written, and its own error is not reported.
  if (loop.end == LoopResult::End::kFailed || loop.end == LoopResult::End::kInputEnded) {
    // The take so far is kept, as an interrupted one is.
    if (!o.record.empty() && video.FramesWritten() > 0 && video.Finish(error))
      std::fprintf(stderr, "qorfx live: the recording %s keeps the %lld frame(s) made\n", o.record.c_str(),
                   video.FramesWritten());
    return Failure(loop.error);
  }
  const bool interrupted = loop.end == LoopResult::End::kStopped;

  bool ok = true;
  // fail reports and goes on, so each later output is still written or finished before the exit
  // code is chosen.
  const auto fail = [&](const std::string& message) {
    Failure(message);
    ok = false;
  };
  if (!o.screenshot.empty()) {
    if (!lastFrame.Held())
      fail("no frame was shown, so there is no screenshot");
    else if (!lastFrame.Write(o.screenshot, width, height, error))
      fail(error);
  }
  bool recorded = false;
  if (!o.record.empty()) {
    // A take with no frames is aborted instead of finished.
    if (video.FramesWritten() == 0)
      video.Abort();
    else if (!video.Finish(error))
      fail(error);
    else
      recorded = true;
  }
  // A virtual-camera finish error counts only when the run was not interrupted.
  if (!o.virtualCamera.empty() && !virtualCamera.Finish(error) && !interrupted) fail(error);
  // An interrupted run reports how far it got and exits with StopExitCode, whatever the outputs
  // did.
  if (interrupted) {
    std::fprintf(stderr, "qorfx live: interrupted after %lld frame(s)\n", loop.made);
    if (!o.record.empty())
      std::fprintf(stderr,
                   recorded ? "qorfx live: the recording %s holds %lld frame(s)\n"
                            : "qorfx live: no recording was kept (%s, %lld frames)\n",
                   o.record.c_str(), video.FramesWritten());
    return StopExitCode();
  }
  if (!ok) return 1;
  std::printf("qorfx live: %s of %dx%d", Counted(loop.made, "frame").c_str(), width, height);
  // The tempo is reported only when positive, to four significant figures through CNumber.
  if (schedule.Bpm() > 0.0) std::printf(", %s bpm", CNumber(schedule.Bpm(), 4).c_str());
  if (wallClock.Dropped() > 0) std::printf(", %lld input frames dropped", wallClock.Dropped());
  if (record.Dropped() > 0) std::printf(", %lld frames left out of the recording", record.Dropped());
  std::printf("\n");
  // The sound note is printed only for a recording that was kept.
  if (recorded && !soundNote.empty()) std::printf("  recording %s, %s\n", o.record.c_str(), soundNote.c_str());
  return 0;
}

}  // namespace host
