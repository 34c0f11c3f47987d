#include "commands/RenderCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "commands/PluginInputs.h"
#include "ffglhost/CliValues.h"
#include "ffglhost/DefaultPlugin.h"
#include "ffglhost/EffectSession.h"
#include "ffglhost/FrameDriver.h"
#include "ffglhost/HostGl.h"
#include "ffglhost/HostPlatform.h"
#include "ffglhost/ParameterSettings.h"
#include "ffglhost/PluginHost.h"
#include "media/ContactSheet.h"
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
constexpr long long kDefaultFrames = 180;  // one loop of the performer at 30 frames a second

int Usage(const std::string& message) {
  std::fprintf(stderr, "qorfx render: %s\n", message.c_str());
  return 2;
}

int Failure(const std::string& message) {
  std::fprintf(stderr, "qorfx render: %s\n", message.c_str());
  return 1;
}

bool WholeOption(const std::string& text, const char* option, long long minimum, long long& value, std::string& error) {
  if (!ParseWholeNumber(text, value) || value < minimum) {
    error = std::string(option) + " wants a whole number from " + std::to_string(minimum) + ", got \"" + text + "\"";
    return false;
  }
  return true;
}

std::string Duration(double seconds) {
  const long long s = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld", s / 60, s % 60);
  return buffer;
}

class Progress {
 public:
  // On a terminal the line is redrawn in place; elsewhere (a log file) a plain line is added
  // every few seconds, so a long render still shows it is alive and how far it has come.
  Progress(long long total, bool terminal, double logSeconds)
      : total_(total), terminal_(terminal), logSeconds_(logSeconds), start_(Clock::now()), last_(start_) {}
  void Update(long long done) {
    const Clock::time_point now = Clock::now();
    const double every = terminal_ ? 0.2 : logSeconds_;
    if (std::chrono::duration<double>(now - last_).count() < every && (!terminal_ || done < total_)) return;
    last_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double fps = elapsed > 0.0 ? done / elapsed : 0.0;
    const char* begin = terminal_ ? "\r\033[K" : "qorfx render: ";
    const char* end = terminal_ ? "" : "\n";
    if (total_ > 0)
      std::fprintf(stderr, "%sframe %lld/%lld  %.1f fps  %s left%s", begin, done, total_, fps,
                   Duration(fps > 0.0 ? (total_ - std::min(done, total_)) / fps : 0.0).c_str(), end);
    else
      std::fprintf(stderr, "%sframe %lld  %.1f fps%s", begin, done, fps, end);
    std::fflush(stderr);
  }
  void Clear() {
    if (terminal_) std::fprintf(stderr, "\r\033[K");
  }

 private:
  long long total_;
  bool terminal_;
  double logSeconds_;
  Clock::time_point start_;
  Clock::time_point last_;
};

// A file a render reads as a video (neither a PNG nor a numbered sequence).
bool IsVideoInput(const std::string& input) {
  std::error_code ec;
  return !input.empty() && input.find('%') == std::string::npos &&
         !SameName(fs::path(input).extension().string(), ".png") && fs::is_regular_file(input, ec);
}

}  // namespace

void RenderCommand::Register(CLI::App& app) {
  RenderOptions& o = options;
  command_ = app.add_subcommand("render",
                                "Render a plugin into numbered PNG files (straight alpha), a contact sheet and "
                                "optionally a video");
  command_->add_option("--plugin", o.pluginPath, "Plugin library (default: the one beside qorfx)");
  command_->add_option("--input", o.inputs,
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
  command_->add_option("--fps", o.fps,
                       "Frames per second (default: the input video's own rate, else 30): the input's clock, the "
                       "effect's fixed step and the host time sent to the plugin");
  command_->add_option("--start", o.start,
                       "Host time of the first frame in seconds (default 0). Before every frame the plugin is sent "
                       "the host time (FF_SET_TIME) in milliseconds, as Resolume sends it, one frame of --fps apart");
  command_->add_option("--size", o.size,
                       "Output size WxH (default: the input's size, or 640x360); a video input is scaled to it");
  command_
      ->add_option("--log-every", o.logEvery,
                   "Seconds between progress lines when the error stream is not a terminal (a log file)")
      ->capture_default_str();
  command_->add_option("--warmup", o.warmup, "Frames run before the first written one")->capture_default_str();
  command_->add_option("--bpm", o.bpm, "Tempo sent to the plugin as beat info every frame");
  command_->add_option("--splash-at", o.splashAt, "Fire \"Splash\" at these frames, e.g. 30,90");
  command_->add_option("--set", o.settings,
                       "Parameter by name, as qorfx info shows it: Style=Mercury, \"Water Amount=0.9\", "
                       "\"Custom Tint=#ff8800\", Splash. A value outside the parameter's range is an error.");
  command_->add_flag("--green-screen", o.greenScreen,
                     "The performer on a green screen; a keyed input picks the green-screen key unless "
                     "\"Subject Key\" is set");
  command_->add_option("--flatten", o.flatten, "Write frames opaque over this colour (r,g,b or #rrggbb)");
  command_->add_option("--video", o.video,
                       "Also encode FILE.mp4 (H.264), .gif or .mov (ProRes 4444 with alpha). A video input's sound "
                       "is carried into .mp4 and .mov, cut to the frames rendered. Interrupted, the video keeps the "
                       "frames made so far");
  command_->add_flag("--overwrite", o.overwrite, "Replace the files of an earlier render (and nothing else)");
}

bool RenderCommand::Parsed() const { return command_ != nullptr && command_->parsed(); }

int RenderCommand::Run() { return RunRender(options); }

int RunRender(const RenderOptions& o) {
  // ---- every option checked before any work ----
  std::string error;
  long long frames = 0;
  if (!o.frames.empty() && !WholeOption(o.frames, "--frames", 1, frames, error)) return Usage(error);
  double fps = 0.0;
  if (!o.fps.empty() && (!ParseNumber(o.fps, fps) || !(fps > 0.0) || fps > 1000.0))
    return Usage("--fps wants a number above 0 and at most 1000, got \"" + o.fps + "\"");
  double startSeconds = 0.0;
  if (!o.start.empty() && (!ParseNumber(o.start, startSeconds) || startSeconds < 0.0 || startSeconds > 1e9))
    return Usage("--start wants seconds from 0, got \"" + o.start + "\"");
  long long warmup = 0;
  if (!WholeOption(o.warmup, "--warmup", 0, warmup, error)) return Usage(error);
  double logSeconds = 0.0;
  if (!ParseNumber(o.logEvery, logSeconds) || logSeconds < 0.0 || logSeconds > 86400.0)
    return Usage("--log-every wants seconds from 0 to 86400, got \"" + o.logEvery + "\"");
  double bpm = 0.0;
  if (!o.bpm.empty() && (!ParseNumber(o.bpm, bpm) || !(bpm > 1.0) || !(bpm < 1000.0)))
    return Usage("--bpm wants a tempo above 1 and below 1000, got \"" + o.bpm + "\"");
  std::vector<long long> splashFrames;
  if (!o.splashAt.empty() && !ParseFrameList(o.splashAt, splashFrames, error)) return Usage("--splash-at " + error);
  PngOptions framePng;
  if (!o.flatten.empty()) {
    if (!ParseColour(o.flatten, framePng.flattenRgb, error)) return Usage("--flatten " + error);
    framePng.alpha = PngAlphaMode::kFlatten;
  }
  VideoKind videoKind = VideoKind::kMp4;
  if (!o.video.empty() && !VideoKindFor(o.video, videoKind))
    return Usage("--video wants a file name ending in .mp4, .gif or .mov, got \"" + o.video + "\"");
  const bool writeFrames = o.video.empty() || o.outGiven;

  EffectSession session;
  if (!session.OpenContext()) return Failure(session.Error());
  const OutputLimit limit = MaxOutputSide();
  int width = 0;
  int height = 0;
  if (!o.size.empty() && !ParseSize(o.size, limit.side, width, height, error))
    return Usage("--size: " + error +
                 (error.find("limit") != std::string::npos ? std::string(" (") + limit.name + ")" : std::string()));

  // The output follows a video input's own rate unless --fps says otherwise.
  if (fps == 0.0) {
    VideoFacts facts;
    std::string ignored;
    if (!o.inputs.empty() && IsVideoInput(o.inputs[0]) && ProbeVideo(o.inputs[0], facts, ignored) && facts.fps > 0.0 &&
        facts.fps <= 1000.0)
      fps = facts.fps;
    else
      fps = 30.0;
  }
  // One clock: the plugin's fixed step and the input's both follow the frame rate.
  double step = 1.0 / fps;
  if (step > kPluginMaxStep) {
    step = kPluginMaxStep;
    std::fprintf(stderr,
                 "qorfx render: note: the plugin advances at most %g s a frame, so below 10 fps the effect and the "
                 "input both advance %g s a frame (the result plays slower than life)\n",
                 kPluginMaxStep, kPluginMaxStep);
  }
  SetEnvironment("FXQOR_FIXED_DT", CNumber(step, 17));

  // ---- the plugin first: how many inputs it takes decides what --input means ----
  SessionOptions sessionOptions;
  sessionOptions.pluginPath = o.pluginPath.empty() ? DefaultPluginPath() : o.pluginPath;
  sessionOptions.width = width > 0 ? width : kDefaultWidth;
  sessionOptions.height = height > 0 ? height : kDefaultHeight;
  sessionOptions.outputFormat = PixelFormat::Rgba16F;
  const PerformerBackground background =
      o.greenScreen ? PerformerBackground::kGreenScreen : PerformerBackground::kTransparent;
  sessionOptions.background = background;
  sessionOptions.startSeconds = startSeconds;
  sessionOptions.fps = fps;

  // The plugin is asked its counts before the session opens, so that the output size can still
  // come from the inputs.
  PluginInputs plan;
  if (const int code = PlanPluginInputs(sessionOptions.pluginPath, o.inputs.size(), "--input", plan, error))
    return code == 2 ? Usage(error) : Failure(error);
  const std::string& pluginName = plan.pluginName;
  const size_t given = o.inputs.size();

  // ---- inputs: the files given, or the performer for a one-input effect ----
  const size_t inputCount = plan.count;
  std::vector<InputSource> inputs(inputCount);
  if (inputCount > 0 && given == 0 && width == 0) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  if (inputCount == 0 && width == 0) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  std::vector<bool> shrink(inputCount, false);
  for (size_t k = 0; k < inputCount; ++k) {
    const std::string name = k < given ? o.inputs[k] : std::string();
    // A later input is read at the output's size when it is a video.
    if (!inputs[k].Open(name, background, 1.0 / step, width, height, error)) return Failure(error);
    if (width == 0) {
      width = inputs[k].Width();
      height = inputs[k].Height();
      if (width > limit.side || height > limit.side)
        return Failure("the input " + inputs[k].Describe() + " is " + std::to_string(inputs[k].Width()) + "x" +
                       std::to_string(inputs[k].Height()) + ", beyond this OpenGL's limit of " +
                       std::to_string(limit.side) + " (" + limit.name + "); give --size to scale it down");
    }
    // A picture beyond the limit is scaled down to the output size before it is uploaded.
    if (inputs[k].Width() > limit.side || inputs[k].Height() > limit.side) {
      if (width > inputs[k].Width() || height > inputs[k].Height())
        return Failure("the input " + inputs[k].Describe() + " is " + std::to_string(inputs[k].Width()) + "x" +
                       std::to_string(inputs[k].Height()) + ", beyond this OpenGL's limit of " +
                       std::to_string(limit.side) + " (" + limit.name + "), and --size does not fit inside it");
      shrink[k] = true;
    }
  }
  if (o.frames.empty()) {
    // A sequence has its length, a video is read to its end, the rest have no end of their own.
    bool anyVideo = false;
    for (const InputSource& in : inputs) {
      if (in.Length() > 0 && (frames == 0 || in.Length() < frames)) frames = in.Length();
      anyVideo = anyVideo || in.IsVideo();
    }
    if (frames == 0 && !anyVideo) frames = kDefaultFrames;
  }
  // Looping needs a count to stop at; without one, an input plays once.
  for (InputSource& in : inputs) in.SetLoop(o.loop && frames > 0);
  // The progress total: the count asked, or what the shortest video holds.
  long long expected = frames;
  if (expected == 0)
    for (const InputSource& in : inputs)
      if (in.IsVideo() && in.Facts().seconds > 0.0) {
        const long long n = static_cast<long long>(std::llround(in.Facts().seconds * fps));
        if (expected == 0 || n < expected) expected = n;
      }

  sessionOptions.width = width;
  sessionOptions.height = height;
  if (!session.Open(sessionOptions)) return Failure(session.Error());
  if (!session.UseInputs(static_cast<uint32_t>(inputCount)))
    return Failure(pluginName + " refused " + std::to_string(inputCount) + " input(s)");

  // ---- parameters, by what the user sees ----
  std::vector<uint32_t> pulses;
  std::string note;
  if (const int code =
          ApplySettings(session, o.settings, o.greenScreen, !inputs.empty() && inputs[0].Opaque(), pulses, error, note))
    return code == 2 ? Usage(error) : Failure(error);
  if (!note.empty()) std::fprintf(stderr, "qorfx render: note: %s\n", note.c_str());
  const std::vector<ParameterInfo>& panel = session.Parameters();
  const ParameterInfo* splash = FindParameter(panel, "Splash");
  if (!splashFrames.empty() && (splash == nullptr || splash->type != FF_TYPE_EVENT))
    return Usage("--splash-at needs an event parameter named \"Splash\", which this plugin lacks");

  // ---- outputs ----
  std::vector<std::string> inputFiles;
  for (const InputSource& in : inputs)
    for (const std::string& file : in.Files()) inputFiles.push_back(file);
  std::error_code ec;
  const bool folderExisted = writeFrames && fs::exists(o.outDir, ec);
  if (writeFrames) {
    // Frames are known by their names; the record lists the rest, so its size never grows
    // with the frame count.
    std::vector<std::string> names = {kContactSheetName};
    // A video inside the folder belongs to the render, so --overwrite clears it next time.
    const auto folderOf = [](const fs::path& p) { return (fs::absolute(p) / "").lexically_normal(); };
    if (!o.video.empty() && folderOf(o.outDir) == folderOf(fs::absolute(o.video).parent_path()))
      names.push_back(fs::path(o.video).filename().string());
    // --overwrite must never take the footage being rendered with it.
    for (const std::string& earlier : EarlierRenderFiles(o.outDir))
      for (const std::string& file : inputFiles)
        if (fs::equivalent(fs::path(o.outDir) / earlier, file, ec))
          return Usage("the input " + file + " is a file of the earlier render in " + o.outDir +
                       "; render into another --out");
    if (!PrepareRenderFolder(RealFiles(), o.outDir, names, o.overwrite, error)) return Failure(error);
  }
  long long written = 0;
  // A render that fails before its first frame leaves nothing behind: not its record, nor a
  // folder it made.
  const auto cleanUp = [&]() {
    if (writeFrames && written == 0) {
      std::error_code ignored;
      fs::remove(fs::path(o.outDir) / kManifestName, ignored);
      if (!folderExisted && fs::is_empty(o.outDir, ignored)) fs::remove(o.outDir, ignored);
    }
  };
  const auto fail = [&](const std::string& message) {
    cleanUp();
    return Failure(message);
  };
  VideoWriter video;
  PngOptions videoPng = framePng;
  std::string audioNote;
  if (!o.video.empty()) {
    for (const std::string& file : inputFiles)
      if (fs::equivalent(o.video, file, ec)) {
        cleanUp();
        return Usage("--video would replace the input " + file);
      }
    if (fs::exists(o.video, ec) && !o.overwrite)
      return fail(o.video + " exists: choose another name, or give --overwrite to replace it");
    if (videoKind != VideoKind::kMov && videoPng.alpha == PngAlphaMode::kStraight)
      videoPng.alpha = PngAlphaMode::kBlack;
    std::string audioFrom;
    for (const InputSource& in : inputs)
      if (in.IsVideo() && in.Facts().hasAudio) {
        if (!CarriesAudio(videoKind))
          audioNote = "the input's sound was dropped (a GIF holds no sound)";
        else if (o.loop)
          audioNote = "the input's sound was dropped (it does not loop with --loop)";
        else
          audioFrom = in.Files().front();
        break;
      }
    if (!video.Open(o.video, videoKind, width, height, fps, error, audioFrom)) return fail(error);
    if (!audioFrom.empty()) audioNote = "with the sound of " + audioFrom;
  }

  // ---- frames ----
  CatchStopRequests();
  ContactSheet sheet(frames, width, height);
  Progress progress(expected, StandardErrorIsTerminal(), logSeconds);
  std::vector<float> picture;
  std::vector<float> output;
  std::vector<uint32_t> framePulses;
  const Clock::time_point start = Clock::now();
  bool interrupted = false;
  std::string endedNote;
  for (long long i = -warmup; frames == 0 || i < frames; ++i) {
    bool ended = false;
    for (size_t k = 0; k < inputs.size() && !ended; ++k) {
      if (!inputs[k].Frame(i, step, picture, error)) {
        if (inputs[k].Ended() && i > 0) {
          // Everything made so far is kept; a count asked for beyond the input says so.
          if (frames > 0)
            endedNote = "the input " + inputs[k].Describe() + " ended after " + std::to_string(i) +
                        " frames, before the " + std::to_string(frames) + " asked for (--loop repeats it)";
          ended = true;
          break;
        }
        progress.Clear();
        return fail(error);
      }
      int w = inputs[k].Width();
      int h = inputs[k].Height();
      if (shrink[k]) {
        picture = Downscale(ImageView(picture, w, h), width, height);
        w = width;
        h = height;
      }
      if (!session.UploadInputAt(static_cast<uint32_t>(k), picture, w, h))
        return fail("cannot upload the input picture");
    }
    if (ended) break;
    framePulses.clear();
    if (std::binary_search(splashFrames.begin(), splashFrames.end(), i)) framePulses.push_back(splash->index);
    if (i == 0) framePulses.insert(framePulses.end(), pulses.begin(), pulses.end());
    FrameCall call;
    call.step = step;
    call.bpm = bpm;
    call.beatFrame = i;
    call.pulses = &framePulses;
    if (!DriveFrame(session, call)) {
      progress.Clear();
      return fail("the plugin refused frame " + std::to_string(i));
    }
    output = ReadPixels(session.Output());
    if (i >= 0) {
      const ImageView view(output, width, height);
      if (writeFrames) {
        const std::string path = (fs::path(o.outDir) / FrameFileName(i, frames)).string();
        if (!WriteFileAtomically(RealFiles(), path, EncodePng(view, framePng), error)) {
          progress.Clear();
          return fail(error);
        }
        sheet.Offer(i, view);
      }
      if (!o.video.empty() && !video.Write(ToRgba8(view, videoPng), error)) {
        progress.Clear();
        return fail(error);
      }
      ++written;
      progress.Update(written);
    }
    if (StopRequested()) {
      interrupted = true;
      break;
    }
  }
  progress.Clear();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::string sheetPath;
  if (writeFrames && written > 0) {
    sheetPath = (fs::path(o.outDir) / kContactSheetName).string();
    if (!WriteFileAtomically(RealFiles(), sheetPath, sheet.Encode(), error)) return fail(error);
  }
  bool videoKept = false;
  if (!o.video.empty()) {
    if (written == 0) {
      video.Abort();
    } else if (!video.Finish(error)) {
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

  std::vector<std::string> described;
  for (const InputSource& input : inputs) described.push_back(input.Describe());
  std::printf("rendered %s of %dx%d from %s in %.1f s (%.1f ms a frame)\n", Counted(written, "frame").c_str(), width,
              height, inputs.empty() ? ("the source " + pluginName).c_str() : Listed(described).c_str(), seconds,
              1000.0 * seconds / static_cast<double>(written + warmup));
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
