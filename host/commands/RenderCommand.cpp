/*
 * Registers the `render` subcommand and runs it. Every option is first checked as text, before any
 * GL work. PluginRun then opens the plugin and its inputs, and a ScheduleStage is filled with the
 * frame-0 pulses from --set, --splash-at and --at. The output folder and the video file are
 * checked, and RunFrameLoop drives the schedule, event, spectrum, PNG, video and progress stages
 * from frame -warmup. Afterwards the contact sheet is written, the video is finished or aborted,
 * and a summary or an interruption report is printed.
 */
#include "commands/RenderCommand.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "commands/CliValues.h"
#include "commands/PluginRun.h"
#include "commands/ProgressStage.h"
#include "ffglhost/FrameLoop.h"
#include "ffglhost/HostPlatform.h"
#include "ffglhost/ParameterEventStage.h"
#include "ffglhost/ParameterSettings.h"
#include "ffglhost/ScheduleStage.h"
#include "ffglhost/ValueText.h"
#include "media/AudioSpectrum.h"
#include "media/FrameSinks.h"
#include "media/ImageIO.h"
#include "media/OutputFiles.h"
#include "media/Video.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr long long kDefaultFrames = 180;  // one loop of the performer at 30 frames a second
const std::string kCommand = "render";

// These bind this command's name, so every message reads "qorfx render: ...".
int Usage(const std::string& message) { return host::Usage(kCommand, message); }
int Failure(const std::string& message) { return host::Failure(kCommand, message); }

// Parses a whole number of at least `minimum`. On failure `error` names the option and quotes the
// text, e.g. --frames 0 gives "--frames wants a whole number from 1, got "0"".
bool WholeOption(const std::string& text, const char* option, long long minimum, long long& value, std::string& error) {
  if (!ParseWholeNumber(text, value) || value < minimum) {
    error = std::string(option) + " wants a whole number from " + std::to_string(minimum) + ", got \"" + text + "\"";
    return false;
  }
  return true;
}

}  // namespace

void RenderCommand::Register(CLI::App& app) {
  RenderOptions& o = options;
  // `command_` is kept so Parsed can ask CLI11 whether this subcommand was the one given.
  command_ = app.add_subcommand("render",
                                "Render a plugin into numbered PNG files (straight alpha), a contact sheet and "
                                "optionally a video");
  command_->add_option("--plugin", o.run.pluginPath, "Plugin library (default: the one beside qorfx)");
  command_->add_option("--input", o.run.inputs,
                       "A PNG, a numbered PNG sequence (take_%04d.png) or a video ffmpeg reads. Give it once per "
                       "input the plugin takes, in order: none for a source, one for an effect (default: the "
                       "built-in performer), two for a two-input mixer");
  command_
      ->add_option("--out", o.outDir,
                   "Output folder for the frames and the contact sheet. With --video and no --out, no PNG frames "
                   "are written, only the video")
      ->capture_default_str()
      ->each([&o](const std::string&) { o.outGiven = true; });
  command_->add_option("--frames", o.frames,
                       "Number of frames (default: the input's length, or 180). An input that ends sooner stops the "
                       "render there, keeping every frame made, unless --loop");
  command_->add_flag("--loop", o.loop, "Play a sequence or video input again from its start when it ends");
  command_->add_option("--fps", o.run.fps,
                       "Frames per second (default: the input video's own rate, else 30): the input's clock, the "
                       "effect's fixed step and the host time sent to the plugin");
  command_->add_option("--start", o.start,
                       "Host time of the first frame in seconds (default 0). Before every frame the plugin is sent "
                       "the host time (FF_SET_TIME) in milliseconds, as Resolume sends it, one frame of --fps apart");
  command_->add_option("--size", o.run.size,
                       "Output size WxH (default: the input's size, or 640x360); a video input is scaled to it");
  command_
      ->add_option("--log-every", o.logEvery,
                   "Seconds between progress lines when the error stream is not a terminal (a log file)")
      ->capture_default_str();
  command_->add_option("--warmup", o.warmup, "Frames run before the first written one")->capture_default_str();
  command_->add_option("--bpm", o.run.bpm, "Tempo sent to the plugin as beat info every frame");
  command_->add_option("--splash-at", o.splashAt,
                       "Fire \"Splash\" at these frames, e.g. 30,90 (short for --at 30 Splash --at 90 Splash)");
  // Each use takes exactly two values, and TakeAll keeps every use, so `o.at` is one flat list:
  // FRAME, NAME, FRAME, NAME and so on.
  command_
      ->add_option("--at", o.at,
                   "FRAME NAME[=VALUE]: set a parameter from that frame on, or fire an event at it, as --set "
                   "takes them; give it as often as needed")
      ->expected(2)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command_->add_option("--set", o.run.settings,
                       "Parameter by name, as qorfx info shows it: Style=Mercury, \"Water Amount=0.9\", "
                       "\"Custom Tint=#ff8800\", Splash. An option takes an entry's name or its index (Style=3: "
                       "the index qorfx info shows before each entry, not its value). A value outside the "
                       "parameter's range is an error.");
  command_->add_flag("--green-screen", o.run.greenScreen,
                     "The performer on a green screen; a keyed input picks the green-screen key unless "
                     "\"Subject Key\" is set");
  command_->add_option("--flatten", o.flatten, "Write frames opaque over this colour (r,g,b or #rrggbb)");
  command_->add_option("--video", o.video,
                       "Also encode FILE.mp4 (H.264), .gif or .mov (ProRes 4444 with alpha). A video input's sound "
                       "is carried into .mp4 and .mov, cut to the frames rendered. Interrupted, the video keeps the "
                       "frames made so far");
  command_->add_option("--audio", o.run.audio, kAudioHelp);
  command_->add_flag("--overwrite", o.overwrite, "Replace the files of an earlier render (and nothing else)");
}

bool RenderCommand::Parsed() const { return command_ != nullptr && command_->parsed(); }

int RenderCommand::Run() { return RunRender(options); }

int RunRender(const RenderOptions& o) {
  // ---- every option checked before any work ----
  std::string error;
  long long frames = 0;
  // An empty --frames leaves frames at 0, so the count is settled once the inputs are open.
  if (!o.frames.empty() && !WholeOption(o.frames, "--frames", 1, frames, error)) return Usage(error);
  double fps = 0.0;
  if (!o.run.fps.empty() && !ParseFps(o.run.fps, fps, error)) return Usage(error);
  double startSeconds = 0.0;
  if (!o.start.empty() && (!ParseNumber(o.start, startSeconds) || startSeconds < 0.0 || startSeconds > 1e9))
    return Usage("--start wants seconds from 0, got \"" + o.start + "\"");
  long long warmup = 0;
  if (!WholeOption(o.warmup, "--warmup", 0, warmup, error)) return Usage(error);
  double logSeconds = 0.0;
  // --log-every has the default "5", so it is always parsed, even when not given.
  if (!ParseNumber(o.logEvery, logSeconds) || logSeconds < 0.0 || logSeconds > 86400.0)
    return Usage("--log-every wants seconds from 0 to 86400, got \"" + o.logEvery + "\"");
  double bpm = 0.0;
  if (!o.run.bpm.empty() && !ParseBpm(o.run.bpm, bpm, error)) return Usage(error);
  std::vector<long long> splashFrames;
  if (!o.splashAt.empty() && !ParseFrameList(o.splashAt, splashFrames, error)) return Usage("--splash-at " + error);
  // Each --at adds two entries, so an odd count means a frame without its setting.
  if (o.at.size() % 2 != 0) return Usage("--at wants a frame and a NAME[=VALUE] each time, e.g. --at 30 Splash");
  PngOptions framePng;
  if (!o.flatten.empty()) {
    if (!ParseColour(o.flatten, framePng.flattenRgb, error)) return Usage("--flatten " + error);
    framePng.alpha = PngAlphaMode::kFlatten;
  }
  VideoKind videoKind = VideoKind::kMp4;
  if (!o.video.empty() && !VideoKindFor(o.video, videoKind))
    return Usage("--video wants a file name ending in .mp4, .gif or .mov, got \"" + o.video + "\"");
  // PNG frames are skipped only when --video is given without --out.
  const bool writeFrames = o.video.empty() || o.outGiven;

  // ---- the plugin, its inputs and its settings ----
  EffectSession session;
  if (!session.OpenContext()) return Failure(session.Error());
  RunOptions runOptions = o.run;
  runOptions.command = kCommand;
  // Render always fixes the plugin's step to the run's step, so the effect advances one --fps
  // frame per frame however long each one takes to render.
  runOptions.fixedStep = true;
  runOptions.startSeconds = startSeconds;
  PluginRun run;
  if (const int code = run.Open(runOptions, session)) return code;
  const int width = run.width;
  const int height = run.height;
  // Open may have taken fps from the first input video or the default of 30, so its value is used
  // from here on.
  fps = run.fps;
  if (o.frames.empty()) {
    // A sequence has its length, a video is read to its end, the rest have no end of their own.
    bool anyVideo = false;
    for (const InputSource& in : run.inputs) {
      // The shortest input with a length of its own sets the count: a 120-frame sequence beside a
      // 200-frame one gives 120. A Length() of 0 counts as no length.
      if (in.Length() > 0 && (frames == 0 || in.Length() < frames)) frames = in.Length();
      anyVideo = anyVideo || in.IsVideo();
    }
    // The default of 180 applies only when no input has a length and none is a video. With a video
    // and no count, frames stays 0 and the video's end stops the run.
    if (frames == 0 && !anyVideo) frames = kDefaultFrames;
  }
  // Looping needs a count to stop at; without one, an input plays once.
  for (InputSource& in : run.inputs) in.SetLoop(o.loop && frames > 0);
  // The progress total: the count asked, or what the shortest video holds.
  long long expected = frames;
  if (expected == 0)
    for (const InputSource& in : run.inputs)
      if (in.IsVideo() && in.Facts().seconds > 0.0) {
        // The video's duration times fps, rounded: 10.0 s at 30 fps gives 300. This sets only the
        // progress total and time left, not where the loop stops.
        const long long n = static_cast<long long>(std::llround(in.Facts().seconds * fps));
        if (expected == 0 || n < expected) expected = n;
      }

  ScheduleStage schedule;
  // bpm is still 0 here when --bpm was not given.
  schedule.SetTempo(bpm, 0);
  const ParameterInfo* splash = FindParameter(session.Parameters(), "Splash");
  // This is checked before `splash->name` is read below, where a missing Splash would be a null
  // dereference.
  if (!splashFrames.empty() && (splash == nullptr || splash->type != FF_TYPE_EVENT))
    return Usage("--splash-at needs an event parameter named \"Splash\", which this plugin lacks");
  // Events named bare in --set fire once, on frame 0.
  for (uint32_t index : run.firstPulses)
    schedule.At(0, ParameterAction{ParameterAction::Kind::kPulse, index, 0.0f, {}});
  // --splash-at entries come first, then --at in command-line order. Both are resolved the same
  // way, so --splash-at 30 behaves exactly as --at 30 Splash.
  std::vector<std::pair<long long, std::string>> planned;
  for (long long frame : splashFrames) planned.emplace_back(frame, splash->name);
  for (size_t i = 0; i + 1 < o.at.size(); i += 2) {
    long long frame = 0;
    // The frame of each --at is parsed here, as a whole number from 0.
    if (!WholeOption(o.at[i], "--at", 0, frame, error)) return Usage(error);
    planned.emplace_back(frame, o.at[i + 1]);
  }
  for (const auto& [frame, setting] : planned) {
    std::vector<ParameterAction> actions;
    // One setting can resolve to several actions; each is scheduled at that setting's frame.
    const Status resolved = ResolveSetting(session.Parameters(), setting, actions);
    if (!resolved.Ok()) return Usage("--at: " + SettingError(resolved));
    for (const ParameterAction& a : actions) schedule.At(frame, a);
    // A frame the render never reaches is most likely a slip.
    if (frames > 0 && frame >= frames)
      std::fprintf(stderr, "qorfx render: note: \"%s\" at frame %lld is past the last frame (%lld): it never happens\n",
                   setting.c_str(), frame, frames - 1);
  }

  // ---- outputs ----
  const std::vector<std::string> inputFiles = run.InputFiles();
  std::error_code ec;
  // This is read before PrepareRenderFolder can create the folder, so cleanUp removes a folder
  // only if this render made it.
  const bool folderExisted = writeFrames && fs::exists(o.outDir, ec);
  if (writeFrames) {
    // Frames are known by their names; the record lists the rest, so its size never grows
    // with the frame count.
    std::vector<std::string> names = {kContactSheetName};
    // A video inside the folder belongs to the render, so --overwrite clears it next time.
    const auto folderOf = [](const fs::path& p) { return (fs::absolute(p) / "").lexically_normal(); };
    // Both sides are made absolute, ended with a separator and normalised, so "out" and "./out/"
    // compare equal.
    if (!o.video.empty() && folderOf(o.outDir) == folderOf(fs::absolute(o.video).parent_path()))
      names.push_back(fs::path(o.video).filename().string());
    // --overwrite must never take the footage being rendered with it.
    for (const std::string& earlier : EarlierRenderFiles(o.outDir))
      for (const std::string& file : inputFiles)
        if (fs::equivalent(fs::path(o.outDir) / earlier, file, ec))
          return Usage("the input " + file + " is a file of the earlier render in " + o.outDir +
                       "; render into another --out");
    const Status folder = PrepareRenderFolder(RealFiles(), o.outDir, names, o.overwrite);
    // kEarlierOutput gets its own hint, because replacing those files needs --overwrite or another
    // folder.
    if (folder.kind == StatusKind::kEarlierOutput)
      return Failure(folder.message + ": choose another --out, or give --overwrite to replace them");
    if (!folder.Ok()) return Failure(folder.message);
  }
  // This stays 0 until the loop reports its count, so any failure before then makes cleanUp remove
  // the record.
  long long written = 0;
  // A render that fails before its first frame leaves nothing behind: not its record, nor a
  // folder it made.
  const auto cleanUp = [&]() {
    if (writeFrames && written == 0) {
      std::error_code ignored;
      // Only the record and a folder left empty are removed; no frames exist to delete, because
      // `written` is 0.
      fs::remove(fs::path(o.outDir) / kManifestName, ignored);
      if (!folderExisted && fs::is_empty(o.outDir, ignored)) fs::remove(o.outDir, ignored);
    }
  };
  const auto fail = [&](const std::string& message) {
    cleanUp();
    return Failure(message);
  };
  VideoWriter video;
  std::string audioNote;
  if (!o.video.empty()) {
    // CheckOutputFile returns 2 for bad usage and 1 for failure. Each is passed back through this
    // command's Usage or Failure, so the message names "render".
    if (const int code = CheckOutputFile(o.video, "--video", o.overwrite, inputFiles, error)) {
      cleanUp();
      return code == 2 ? Usage(error) : Failure(error);
    }
    std::string audioFrom;
    // Only the first input video that has sound is looked at. Its sound is carried only into a
    // kind that holds sound, and only without --loop.
    for (const InputSource& in : run.inputs)
      if (in.IsVideo() && in.Facts().hasAudio) {
        if (!CarriesAudio(videoKind))
          audioNote = "the input's sound was dropped (a GIF holds no sound)";
        else if (o.loop)
          audioNote = "the input's sound was dropped (it does not loop with --loop)";
        else
          audioFrom = in.Files().front();
        break;
      }
    // The video is opened after the file checks and before any frame, so a bad path fails with
    // nothing rendered.
    if (!video.Open(o.video, videoKind, width, height, fps, error, audioFrom)) return fail(error);
    if (!audioFrom.empty()) audioNote = "with the sound of " + audioFrom;
  }

  // ---- frames ----
  PngFramesStage pngFrames(o.outDir, frames, width, height, framePng);
  VideoStage videoStage(video, videoKind, framePng, fps, false);
  ProgressStage progress(kCommand, expected, StandardErrorIsTerminal(), logSeconds);
  ParameterEventStage events;
  AudioStream sound;
  AudioSpectrumStage spectrum(session, run.audioFrom.empty() ? nullptr : &sound);
  // The sound file is opened only when the spectrum stage is active and there is a file for it.
  if (spectrum.Active() && !run.audioFrom.empty() && !sound.Open(run.audioFrom, error)) return fail(error);
  // The schedule and events stages come first, so parameters are set before the frame writers run.
  // Progress comes last, so a frame is counted only after the writers have taken it.
  std::vector<FrameStage*> stages = {&schedule, &events};
  if (spectrum.Active()) stages.push_back(&spectrum);
  if (writeFrames) stages.push_back(&pngFrames);
  if (!o.video.empty()) stages.push_back(&videoStage);
  stages.push_back(&progress);
  StepPacing pacing(run.step, false);
  // After this, an interrupt ends the loop as kStopped rather than killing the process, so the
  // frames made so far are kept.
  CatchStopRequests();
  const double start = MonotonicSeconds();
  // Numbering starts at -warmup, so the warm-up frames come before frame 0 and are never written.
  // A `frames` of 0 leaves the end to the inputs.
  const LoopResult loop = RunFrameLoop(session, run, stages, pacing, -warmup, frames);
  progress.Clear();
  const double seconds = MonotonicSeconds() - start;
  // `written` is set before any `fail` call below, so cleanUp keeps the record once a frame
  // exists.
  written = loop.made;
  if (loop.end == LoopResult::End::kFailed) return fail(loop.error);
  const bool interrupted = loop.end == LoopResult::End::kStopped;
  std::string endedNote;
  // Everything made so far is kept; a count asked for beyond the input says so.
  if (loop.end == LoopResult::End::kInputEnded && frames > 0)
    endedNote = loop.error + ", before the " + std::to_string(frames) + " asked for (--loop repeats it)";

  std::string sheetPath;
  // The contact sheet is made only from frames that were actually written.
  if (writeFrames && written > 0 && !pngFrames.WriteSheet(sheetPath, error)) return fail(error);
  bool videoKept = false;
  if (!o.video.empty()) {
    if (written == 0) {
      // With no frame made, the video is aborted rather than finished.
      video.Abort();
    } else if (!video.Finish(error)) {
      // When an interrupted run fails to finish the video, the error is printed and the run still
      // ends with the stop code, so the frames already written are kept.
      if (!interrupted) return fail(error);
      std::fprintf(stderr, "qorfx render: %s\n", error.c_str());
    } else {
      videoKept = true;
    }
  }
  if (interrupted) {
    std::string where = writeFrames ? " to " + o.outDir : std::string();
    std::fprintf(stderr, "qorfx render: interrupted; %s written%s\n", Counted(written, "complete frame").c_str(),
                 where.c_str());
    if (!o.video.empty())
      std::fprintf(
          stderr,
          videoKept ? "qorfx render: the video %s holds those %s\n" : "qorfx render: no video was kept (%s, %s)\n",
          o.video.c_str(), Counted(written, "frame").c_str());
    return StopExitCode();
  }
  if (written == 0) return fail("no frame was rendered");

  std::printf("rendered %s of %dx%d from %s in %.1f s (%.1f ms a frame)\n", Counted(written, "frame").c_str(), width,
              height, run.Describe().c_str(), seconds, 1000.0 * seconds / static_cast<double>(written + warmup));
  if (!endedNote.empty()) std::printf("  note    %s\n", endedNote.c_str());
  if (writeFrames) {
    std::printf("  frames  %s (PNG, %s)\n", (fs::path(o.outDir) / FrameFileName(0, frames)).string().c_str(),
                framePng.alpha == PngAlphaMode::kFlatten ? "flattened" : "straight alpha");
    std::printf("  sheet   %s\n", sheetPath.c_str());
  }
  if (!o.video.empty())
    std::printf("  video   %s%s%s\n", o.video.c_str(), audioNote.empty() ? "" : ", ", audioNote.c_str());
  return 0;
}

}  // namespace host
