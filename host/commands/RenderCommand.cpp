#include "commands/RenderCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ffglhost/CliValues.h"
#include "ffglhost/DefaultPlugin.h"
#include "ffglhost/EffectSession.h"
#include "ffglhost/FrameDriver.h"
#include "ffglhost/HostGl.h"
#include "ffglhost/HostPlatform.h"
#include "ffglhost/ParameterSettings.h"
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

std::string Decimal(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  std::string text = buffer;
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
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
  Progress(long long total, bool show) : total_(total), show_(show), start_(Clock::now()) {}
  void Update(long long done) {
    if (!show_) return;
    const Clock::time_point now = Clock::now();
    if (done < total_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double fps = elapsed > 0.0 ? done / elapsed : 0.0;
    if (total_ > 0)
      std::fprintf(stderr, "\r\033[Kframe %lld/%lld  %.1f fps  %s left", done, total_, fps,
                   Duration(fps > 0.0 ? (total_ - done) / fps : 0.0).c_str());
    else
      std::fprintf(stderr, "\r\033[Kframe %lld  %.1f fps", done, fps);
    std::fflush(stderr);
  }
  void Clear() {
    if (show_) std::fprintf(stderr, "\r\033[K");
  }

 private:
  long long total_;
  bool show_;
  Clock::time_point start_;
  Clock::time_point last_{};
};

}  // namespace

void RenderCommand::Register(CLI::App& app) {
  RenderOptions& o = options;
  command_ = app.add_subcommand("render",
                                "Render the effect into numbered PNG files (straight alpha), a contact "
                                "sheet and optionally a video");
  command_->add_option("--plugin", o.pluginPath, "Plugin library (default: the one beside qorfx)");
  command_->add_option("--input", o.input,
                       "A PNG, a numbered PNG sequence (take_%04d.png) or a video ffmpeg reads (default: the "
                       "built-in performer)");
  command_->add_option("--out", o.outDir, "Output folder for the frames and the contact sheet")
      ->capture_default_str()
      ->each([&o](const std::string&) { o.outGiven = true; });
  command_->add_option("--frames", o.frames, "Number of frames (default: the input's length, or 180)");
  command_->add_option("--fps", o.fps, "Frames per second: the effect's fixed step and the input's clock")
      ->capture_default_str();
  command_->add_option("--size", o.size, "Output size WxH (default: the input's size, or 640x360)");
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
  command_->add_option("--video", o.video, "Also encode FILE.mp4 (H.264), .gif or .mov (ProRes 4444 with alpha)");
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
  if (!ParseNumber(o.fps, fps) || !(fps > 0.0) || fps > 1000.0)
    return Usage("--fps wants a number above 0 and at most 1000, got \"" + o.fps + "\"");
  long long warmup = 0;
  if (!WholeOption(o.warmup, "--warmup", 0, warmup, error)) return Usage(error);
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

  // One clock: the plugin's fixed step and the input's both follow --fps.
  double step = 1.0 / fps;
  if (step > kPluginMaxStep) {
    step = kPluginMaxStep;
    std::fprintf(stderr,
                 "qorfx render: note: the plugin advances at most %g s a frame, so below 10 fps the effect and the "
                 "input both advance %g s a frame (the result plays slower than life)\n",
                 kPluginMaxStep, kPluginMaxStep);
  }
  SetEnvironment("FXQOR_FIXED_DT", Decimal(step));

  InputSource input;
  const PerformerBackground background =
      o.greenScreen ? PerformerBackground::kGreenScreen : PerformerBackground::kTransparent;
  if (o.input.empty() && width == 0) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  if (!input.Open(o.input, background, 1.0 / step, width, height, error)) return Failure(error);
  if (width == 0) {
    width = input.Width();
    height = input.Height();
  }
  for (const int side : {width, height, input.Width(), input.Height()})
    if (side > limit.side)
      return Failure("the input " + input.Describe() + " is " + std::to_string(input.Width()) + "x" +
                     std::to_string(input.Height()) + ", beyond this OpenGL's limit of " + std::to_string(limit.side) +
                     " (" + limit.name + "); give a smaller --size");
  if (o.frames.empty()) {
    // A sequence has its length, a video is read to its end, the rest have no end of their own.
    frames = input.Length() > 0 ? input.Length() : input.IsVideo() ? 0 : kDefaultFrames;
  }

  SessionOptions sessionOptions;
  sessionOptions.pluginPath = o.pluginPath.empty() ? DefaultPluginPath() : o.pluginPath;
  sessionOptions.width = width;
  sessionOptions.height = height;
  sessionOptions.outputFormat = PixelFormat::Rgba16F;
  sessionOptions.background = background;
  if (!session.Open(sessionOptions)) return Failure(session.Error());

  // ---- parameters, by what the user sees ----
  std::vector<uint32_t> pulses;
  std::string note;
  if (const int code = ApplySettings(session, o.settings, o.greenScreen, input.Opaque(), pulses, error, note))
    return code == 2 ? Usage(error) : Failure(error);
  if (!note.empty()) std::fprintf(stderr, "qorfx render: note: %s\n", note.c_str());
  const std::vector<ParameterInfo>& panel = session.Parameters();
  const ParameterInfo* splash = FindParameter(panel, "Splash");
  if (!splashFrames.empty() && (splash == nullptr || splash->type != FF_TYPE_EVENT))
    return Usage("--splash-at needs an event parameter named \"Splash\", which this plugin lacks");

  // ---- outputs ----
  std::vector<std::string> names;
  if (writeFrames) {
    for (long long i = 0; i < frames; ++i) names.push_back(FrameFileName(i, frames));
    names.push_back(kContactSheetName);
    // A video inside the folder belongs to the render, so --overwrite clears it next time.
    const auto folderOf = [](const fs::path& p) { return (fs::absolute(p) / "").lexically_normal(); };
    if (!o.video.empty() && folderOf(o.outDir) == folderOf(fs::absolute(o.video).parent_path()))
      names.push_back(fs::path(o.video).filename().string());
    // --overwrite must never take the footage being rendered with it.
    std::error_code ec;
    for (const std::string& earlier : EarlierRenderFiles(o.outDir))
      for (const std::string& file : input.Files())
        if (fs::equivalent(fs::path(o.outDir) / earlier, file, ec))
          return Usage("the input " + file + " is a file of the earlier render in " + o.outDir +
                       "; render into another --out");
    if (!PrepareRenderFolder(RealFiles(), o.outDir, names, o.overwrite, error)) return Failure(error);
  }
  VideoWriter video;
  PngOptions videoPng = framePng;
  if (!o.video.empty()) {
    std::error_code ec;
    for (const std::string& file : input.Files())
      if (fs::equivalent(o.video, file, ec)) return Usage("--video would replace the input " + file);
    if (fs::exists(o.video, ec) && !o.overwrite)
      return Failure(o.video + " exists: choose another name, or give --overwrite to replace it");
    if (videoKind != VideoKind::kMov && videoPng.alpha == PngAlphaMode::kStraight)
      videoPng.alpha = PngAlphaMode::kBlack;
    if (!video.Open(o.video, videoKind, width, height, fps, error)) return Failure(error);
  }

  // ---- frames ----
  CatchStopRequests();
  ContactSheet sheet(frames, width, height);
  Progress progress(frames, StandardErrorIsTerminal());
  std::vector<float> picture;
  std::vector<float> output;
  std::vector<uint32_t> framePulses;
  long long written = 0;
  const Clock::time_point start = Clock::now();
  bool interrupted = false;
  for (long long i = -warmup; frames == 0 || i < frames; ++i) {
    if (!input.Frame(i, step, picture, error)) {
      if (frames == 0 && i > 0) break;  // a video read to its end
      progress.Clear();
      return Failure(error);
    }
    if (!session.UploadInput(picture, input.Width(), input.Height())) return Failure("cannot upload the input picture");
    framePulses.clear();
    if (std::binary_search(splashFrames.begin(), splashFrames.end(), i)) framePulses.push_back(splash->index);
    if (i == 0) framePulses.insert(framePulses.end(), pulses.begin(), pulses.end());
    FrameCall call;
    call.step = step;
    call.bpm = bpm;
    call.beatFrame = i;
    call.pulses = &framePulses;
    if (!DriveFrame(session, session.PerformerInput(), call)) {
      progress.Clear();
      return Failure("the plugin refused frame " + std::to_string(i));
    }
    output = ReadPixels(session.Output());
    if (i >= 0) {
      const ImageView view(output, width, height);
      if (writeFrames) {
        const std::string path = (fs::path(o.outDir) / FrameFileName(i, frames)).string();
        if (!WriteFileAtomically(RealFiles(), path, EncodePng(view, framePng), error)) {
          progress.Clear();
          return Failure(error);
        }
        sheet.Offer(i, view);
      }
      if (!o.video.empty() && !video.Write(ToRgba8(view, videoPng), error)) {
        progress.Clear();
        return Failure(error);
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
  if (interrupted) {
    video.Abort();
    std::fprintf(stderr, "qorfx render: interrupted; %lld complete frame(s) written%s%s\n", written,
                 writeFrames ? " to " : "", writeFrames ? o.outDir.c_str() : "");
    return 1;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::string sheetPath;
  if (writeFrames && written > 0) {
    sheetPath = (fs::path(o.outDir) / kContactSheetName).string();
    if (!WriteFileAtomically(RealFiles(), sheetPath, sheet.Encode(), error)) return Failure(error);
  }
  if (!o.video.empty() && !video.Finish(error)) return Failure(error);

  std::printf("rendered %lld frames of %dx%d from %s in %.1f s (%.1f ms a frame)\n", written, width, height,
              input.Describe().c_str(), seconds, written > 0 ? 1000.0 * seconds / (written + warmup) : 0.0);
  if (writeFrames) {
    std::printf("  frames  %s (PNG, %s)\n", (fs::path(o.outDir) / FrameFileName(0, frames)).string().c_str(),
                framePng.alpha == PngAlphaMode::kFlatten ? "flattened" : "straight alpha");
    std::printf("  sheet   %s\n", sheetPath.c_str());
  }
  if (!o.video.empty()) std::printf("  video   %s\n", o.video.c_str());
  return 0;
}

}  // namespace host
