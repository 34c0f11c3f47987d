/*
 * Runs the live subcommand: a GLFW window with an ImGui parameter panel beside a plugin's output,
 * drawn frame by frame. RunLive checks the options, then opens the window and its GL context
 * before the plugin session, which draws through that context. It then picks the output size and
 * input and enters the frame loop. Each frame polls keys, applies panel changes and reads an input
 * frame. It then drives the plugin, reads pixels back when recording, a screenshot or the virtual
 * camera needs them, draws the window and sleeps until the next step. Closer tears down the
 * session before the window on every return, and the recorder and virtual camera are finished
 * after the loop.
 */
#include "LiveCommand.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "CameraDevice.h"
#include "ChildProcess.h"
#include "CliValues.h"
#include "DefaultPlugin.h"
#include "EffectSession.h"
#include "FrameDriver.h"
#include "HostGl.h"
#include "HostGlFunctions.h"
#include "HostPlatform.h"
#include "ImageIO.h"
#include "InputSource.h"
#include "OutputFiles.h"
#include "PanelModel.h"
#include "PanelView.h"
#include "TapTempo.h"
#include "Video.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 360;
constexpr float kPanelWidth = 380.0f;
constexpr int kCheckerCell = 12;  // window pixels per checkerboard square

// Exit code 2 marks a mistake in the options; Failure's exit code 1 marks a failure at run time.
int Usage(const std::string& message) {
  std::fprintf(stderr, "qorfx live: %s\n", message.c_str());
  return 2;
}

int Failure(const std::string& message) {
  std::fprintf(stderr, "qorfx live: %s\n", message.c_str());
  return 1;
}

// 17 significant digits let a double survive the round trip through text. A locale's decimal comma
// becomes a point, as ffmpeg and the environment read numbers.
std::string Decimal(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  std::string text = buffer;
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

// Resolves GL functions through GLFW for the session, from the window's current context.
void* WindowLookup(const char* name) { return reinterpret_cast<void*>(glfwGetProcAddress(name)); }

// Keys arrive through GLFW's callback (ImGui chains to it) and are acted on in the frame loop.
struct KeyPresses {
  bool fire = false;
  bool togglePanel = false;
  bool toggleFullScreen = false;
  bool quit = false;
  // Counted rather than flagged, so several T presses between two polls each reach the tap tempo.
  int taps = 0;
};

// Flags set here stay until the frame loop acts on them after glfwPollEvents and clears them. The
// user pointer is LiveWindow::keys.
void OnKey(GLFWwindow* window, int key, int, int action, int) {
  if (action != GLFW_PRESS) return;
  // Keys typed into a text field belong to it.
  if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput) return;
  auto* keys = static_cast<KeyPresses*>(glfwGetWindowUserPointer(window));
  switch (key) {
    case GLFW_KEY_SPACE: keys->fire = true; break;
    case GLFW_KEY_TAB: keys->togglePanel = true; break;
    case GLFW_KEY_F: keys->toggleFullScreen = true; break;
    case GLFW_KEY_ESCAPE: keys->quit = true; break;
    case GLFW_KEY_T: ++keys->taps; break;
    default: break;
  }
}

// The output is premultiplied: drawn with ONE, not ImGui's SRC_ALPHA.
void PremultipliedBlend(const ImDrawList*, const ImDrawCmd*) { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

// The largest rectangle of the output's aspect inside the area, centred.
void FitRect(float areaX, float areaY, float areaW, float areaH, int w, int h, ImVec2& p0, ImVec2& p1) {
  // Example: for a 644x360 area and a 640x360 output, scale = min(644/640, 360/360) = 1, so dw =
  // 640 and dh = 360. p0 then sits 2 pixels right of the area's left edge, at its top.
  const float scale = std::min(areaW / static_cast<float>(w), areaH / static_cast<float>(h));
  const float dw = static_cast<float>(w) * scale;
  const float dh = static_cast<float>(h) * scale;
  p0 = ImVec2(areaX + 0.5f * (areaW - dw), areaY + 0.5f * (areaH - dh));
  p1 = ImVec2(p0.x + dw, p0.y + dh);
}

// Streams the output as raw frames to a v4l2loopback device, or to a file or pipe elsewhere.
class VirtualCamera {
 public:
  bool Open(const std::string& target, int width, int height, double fps, std::string& error) {
    std::error_code ec;
    // Only a character file is treated as a v4l2 device. Anything else, including a path that does
    // not exist yet, is written as a raw file and replaced through -y.
    const bool device = fs::is_character_file(target, ec);
    // ffmpeg reads raw RGBA frames of width x height at fps from its standard input and converts
    // them to yuv420p.
    std::vector<std::string> args = {"ffmpeg",
                                     "-nostdin",
                                     "-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "rgba",
                                     "-s",
                                     std::to_string(width) + "x" + std::to_string(height),
                                     "-r",
                                     Decimal(fps),
                                     "-i",
                                     "pipe:0",
                                     "-pix_fmt",
                                     "yuv420p"};
    if (device) {
      args.insert(args.end(), {"-f", "v4l2", target});
    } else {
      args.insert(args.end(), {"-y", "-f", "rawvideo", "file:" + target});
    }
    // Kept for the messages that Write and Finish give.
    target_ = target;
    if (!ffmpeg_.Start(args, true, false, error)) {
      error = "cannot write to the virtual camera " + target + ": " + error;
      return false;
    }
    return true;
  }
  // Each buffer must be one frame of width*height*4 bytes, the size Open told ffmpeg.
  bool Write(const std::vector<uint8_t>& rgba8, std::string& error) {
    if (ffmpeg_.WriteAll(rgba8.data(), rgba8.size())) return true;
    error = "cannot write to the virtual camera " + target_ + ": ffmpeg stopped taking frames";
    return false;
  }
  // Closing ffmpeg's input ends its stream. Wait then returns its exit code, and only 0 counts as
  // success.
  bool Finish(std::string& error) {
    ffmpeg_.CloseInput();
    const int code = ffmpeg_.Wait();
    if (code == 0) return true;
    error = "cannot write to the virtual camera " + target_ + ": ffmpeg failed (exit " + std::to_string(code) + ")";
    return false;
  }
  bool Running() const { return ffmpeg_.Running(); }

 private:
  ChildProcess ffmpeg_;
  std::string target_;
};

// Everything the window owns; released in Close while its context is current.
struct LiveWindow {
  GLFWwindow* window = nullptr;
  bool imgui = false;
  // Checkerboard texture drawn behind the output so that its transparent parts show.
  GLuint checker = 0;
  KeyPresses keys;
  // Windowed position and size, saved on entering full screen and restored on leaving it.
  int windowedX = 0, windowedY = 0, windowedW = 0, windowedH = 0;

  // The context must be current before the texture is made and before ImGui's OpenGL backend
  // starts. A failure partway leaves whatever was made for Close to release.
  bool Open(int width, int height, std::string& error) {
    glfwSetErrorCallback([](int, const char* text) { std::fprintf(stderr, "qorfx live: GLFW: %s\n", text); });
    if (!glfwInit()) {
      error = "no window system (is DISPLAY set? headless runs go through xvfb-run)";
      return false;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // Shown by Show once the output's size, which needs the context's limits, is known.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(width, height, "qorfx live", nullptr, nullptr);
    if (window == nullptr) {
      error = "cannot open a window with an OpenGL 4.1 core context";
      return false;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);  // the loop keeps its own pace
    // OnKey finds the flags through this pointer.
    glfwSetWindowUserPointer(window, &keys);
    // Installed before ImGui's, which chains to it.
    glfwSetKeyCallback(window, OnKey);
    // A two-by-two texture with nearest filtering and repeat wrapping. Texture coordinates past 1
    // tile it, so each texel draws one square.
    const unsigned char texels[16] = {150, 150, 150, 255, 100, 100, 100, 255, 100, 100, 100, 255, 150, 150, 150, 255};
    glGenTextures(1, &checker);
    glBindTexture(GL_TEXTURE_2D, checker);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing written where the user happens to be
    ImGui::StyleColorsDark();
    // The GLSL version string matches the 4.1 core context requested above.
    imgui = ImGui_ImplGlfw_InitForOpenGL(window, true) && ImGui_ImplOpenGL3_Init("#version 410 core");
    if (!imgui) {
      error = "cannot start the parameter panel's drawing";
      return false;
    }
    return true;
  }

  // Room for the panel beside the output at its own size (at least a comfortable view), within
  // the screen.
  void Show(int outputWidth, int outputHeight) {
    // Example: a 640x360 output asks for 380+720 = 1100 by 860. On a 1920x1056 work area that
    // stays within the caps of nine tenths, 1728 and 950.
    int w = static_cast<int>(kPanelWidth) + std::max(outputWidth, 720);
    int h = std::max(outputHeight, 860);
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
      int x = 0, y = 0, areaW = 0, areaH = 0;
      glfwGetMonitorWorkarea(monitor, &x, &y, &areaW, &areaH);
      if (areaW > 0 && areaH > 0) {
        w = std::min(w, areaW * 9 / 10);
        h = std::min(h, areaH * 9 / 10);
      }
    }
    glfwSetWindowSize(window, w, h);
    glfwShowWindow(window);
  }

  void ToggleFullScreen() {
    // Already on a monitor, so the window returns to its saved windowed position and size.
    if (glfwGetWindowMonitor(window) != nullptr) {
      glfwSetWindowMonitor(window, nullptr, windowedX, windowedY, windowedW, windowedH, 0);
      return;
    }
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    // Without a primary monitor or its video mode, the window stays windowed.
    if (mode == nullptr) return;
    glfwGetWindowPos(window, &windowedX, &windowedY);
    glfwGetWindowSize(window, &windowedW, &windowedH);
    glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
  }

  // Works after a partial Open because each resource is released only if it was made. Resetting
  // the fields means a second call does nothing but terminate GLFW.
  void Close() {
    if (window != nullptr) {
      glfwMakeContextCurrent(window);
      if (imgui) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
      }
      if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
      if (checker != 0) glDeleteTextures(1, &checker);
      glfwDestroyWindow(window);
    }
    checker = 0;
    imgui = false;
    window = nullptr;
    glfwTerminate();
  }
};

// The window's pixels as they will be shown (rows bottom to top), written as an opaque PNG.
bool WriteWindowShot(const std::string& path, int width, int height, std::string& error) {
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
  // Rows are read tightly packed, then the default alignment of 4 is restored.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  std::vector<float> rgba(bytes.size());
  // Alpha is forced to 1, so the PNG is opaque whatever the back buffer holds. Colour channels
  // scale from 0..255 to 0..1.
  for (size_t i = 0; i < bytes.size(); ++i) rgba[i] = (i % 4 == 3) ? 1.0f : bytes[i] / 255.0f;
  return WriteFileAtomically(RealFiles(), path, EncodePng(ImageView(rgba, width, height)), error);
}

// Values that CheckOptions fills in from the text of LiveOptions, for one run.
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
  // The negated comparison also refuses NaN, and the upper bound is inclusive, so 1000 passes.
  if (!ParseNumber(o.fps, run.fps) || !(run.fps > 0.0) || run.fps > 1000.0)
    return Usage("--fps wants a number above 0 and at most 1000, got \"" + o.fps + "\"");
  if (!o.bpm.empty() && (!ParseNumber(o.bpm, run.bpm) || !(run.bpm > 1.0) || !(run.bpm < 1000.0)))
    return Usage("--bpm wants a tempo above 1 and below 1000, got \"" + o.bpm + "\"");
  // quitAfter stays 0 when not given, which the frame loop reads as running until the window
  // closes.
  if (!o.quitAfter.empty() && (!ParseWholeNumber(o.quitAfter, run.quitAfter) || run.quitAfter < 1))
    return Usage("--quit-after wants a whole number from 1, got \"" + o.quitAfter + "\"");
  if (!o.record.empty() && !VideoKindFor(o.record, run.recordKind))
    return Usage("--record wants a file name ending in .mp4, .gif or .mov, got \"" + o.record + "\"");
  if (!o.camera.empty() && !o.input.empty()) return Usage("--camera and --input are two inputs: give one");
  if (!o.camera.empty() && !CameraExists(o.camera)) return Usage("--camera: there is no camera " + o.camera);
  if (!o.screenshot.empty() && !SameName(fs::path(o.screenshot).extension().string(), ".png"))
    return Usage("--screenshot wants a file name ending in .png, got \"" + o.screenshot + "\"");
  std::error_code ec;
  // An existing record or screenshot file stops the run before anything opens, unless --overwrite
  // is given.
  for (const std::string* file : {&o.record, &o.screenshot})
    if (!file->empty() && fs::exists(*file, ec) && !o.overwrite)
      return Failure(*file + " exists: choose another name, or give --overwrite to replace it");
  // Example: --fps 30 gives a step of 1/30 s. A step longer than kPluginMaxStep is cut to it, so
  // very low rates advance the plugin by that cap.
  run.step = 1.0 / run.fps;
  if (run.step > kPluginMaxStep) run.step = kPluginMaxStep;
  (void)error;
  return 0;
}

}  // namespace

void LiveCommand::Register(CLI::App& app) {
  LiveOptions& o = options;
  // Only registers the options into LiveOptions; they are checked in CheckOptions when Run starts.
  command_ = app.add_subcommand("live", "Show a plugin's output in a window, with its parameters at hand");
  command_->add_option("--plugin", o.pluginPath, "Plugin library (default: the one beside qorfx)");
  command_->add_option("--input", o.input,
                       "A PNG, a numbered PNG sequence (take_%04d.png) or a video ffmpeg reads, looped (default: "
                       "the built-in performer)");
  command_->add_option("--camera", o.camera, "A camera, e.g. /dev/video0, read through ffmpeg");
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
  // An empty group hides this option from CLI11's help.
  command_->add_option("--window-shot", o.windowShot, "Write the whole window of the last frame as a PNG")->group("");
  command_->add_flag("--overwrite", o.overwrite, "Replace an existing --record or --screenshot file");
}

// True once CLI11 has parsed the live subcommand from the command line.
bool LiveCommand::Parsed() const { return command_ != nullptr && command_->parsed(); }

int LiveCommand::Run() { return RunLive(options); }

int RunLive(const LiveOptions& o) {
  std::string error;
  LiveRun run{o};
  if (const int code = CheckOptions(run, error)) return code;
  const double step = run.step;

  // A reproducible run when the environment asks for one, with the same step render uses;
  // otherwise the plugin keeps its own clock, as under any host.
  const bool fixedStep = std::getenv("FXQOR_FIXED_DT") != nullptr;
  if (fixedStep) SetEnvironment("FXQOR_FIXED_DT", Decimal(step));

  LiveWindow window;
  EffectSession session;
  // The window goes last: the plugin's GL objects are released on its context.
  struct Closer {
    LiveWindow& window;
    EffectSession& session;
    // Runs on every return path, so each early Failure still closes the session on the window's
    // context before the window goes.
    ~Closer() {
      if (window.window != nullptr) glfwMakeContextCurrent(window.window);
      session.Close();
      window.Close();
    }
  } closer{window, session};
  // The initial 1024x640 is a placeholder that Show replaces once the output's size is known.
  if (!window.Open(1024, 640, error)) return Failure(error);
  // The session makes its GL calls on this window's context, so the window must exist before the
  // plugin opens.
  if (!session.UseCurrentContext(&WindowLookup)) return Failure(session.Error());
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
  // A message that mentions the limit gets the limit's name appended, as MaxOutputSide reports it.
  if (!o.size.empty() && !ParseSize(o.size, limit.side, width, height, error))
    return Usage("--size: " + error +
                 (error.find("limit") != std::string::npos ? std::string(" (") + limit.name + ")" : std::string()));

  // ---- the input ----
  const PerformerBackground background =
      o.greenScreen ? PerformerBackground::kGreenScreen : PerformerBackground::kTransparent;
  InputSource input;
  VideoReader camera;
  const bool useCamera = !o.camera.empty();
  // A camera, or the built-in performer when --input is absent, gets 640x360 unless --size is
  // given. A file input instead reports its own size after opening.
  if ((o.input.empty() || useCamera) && width == 0) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  if (useCamera) {
    if (!camera.OpenDevice(CameraInputFormat(), o.camera, width, height, error))
      return Failure("cannot read the camera " + o.camera + ": " + error);
  } else if (!input.Open(o.input, background, 1.0 / step, width, height, error)) {
    return Failure(error);
  }
  if (width == 0) {
    width = input.Width();
    height = input.Height();
  }
  // A camera is read at the output size. A file input keeps its own size, which may differ from
  // --size.
  const int inputWidth = useCamera ? width : input.Width();
  const int inputHeight = useCamera ? height : input.Height();
  // Both the output and the input must fit the limit. The message names the input's size even when
  // the output is the side that is too large.
  for (const int side : {width, height, inputWidth, inputHeight})
    if (side > limit.side)
      return Failure("the input is " + std::to_string(inputWidth) + "x" + std::to_string(inputHeight) +
                     ", beyond this OpenGL's limit of " + std::to_string(limit.side) + " (" + limit.name +
                     "); give a smaller --size");

  SessionOptions sessionOptions;
  sessionOptions.pluginPath = o.pluginPath.empty() ? DefaultPluginPath() : o.pluginPath;
  sessionOptions.width = width;
  sessionOptions.height = height;
  sessionOptions.outputFormat = PixelFormat::Rgba16F;
  sessionOptions.background = background;
  if (!session.Open(sessionOptions)) return Failure(session.Error());
  std::vector<uint32_t> firstPulses;
  std::string note;
  // ApplySettings returning 2 means a bad --set and is reported as a usage error; any other
  // non-zero code is a failure. Pulses it asks for are held for frame 0.
  if (const int code =
          ApplySettings(session, o.settings, o.greenScreen, !useCamera && input.Opaque(), firstPulses, error, note))
    return code == 2 ? Usage(error) : Failure(error);
  if (!note.empty()) std::fprintf(stderr, "qorfx live: note: %s\n", note.c_str());

  window.Show(width, height);
  PanelModel panel;
  panel.Build(session.Parameters());
  // The panel starts from the plugin's values as they stand after the settings.
  panel.Refresh(session.Host(), session.Instance());

  // ---- outputs ----
  VideoWriter video;
  PngOptions videoPng;
  if (!o.record.empty()) {
    // MP4 and GIF frames are converted with the kBlack alpha mode, while MOV keeps the default
    // options and so its alpha.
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
  // Pixels are read back only when one of these outputs needs them. output then also holds the
  // last frame for the screenshot.
  const bool readBack = !o.record.empty() || !o.screenshot.empty() || !o.virtualCamera.empty();
  std::vector<float> picture;
  std::vector<float> output;
  std::vector<uint32_t> pulses;
  TapTempo tapTempo;
  double bpm = run.bpm;
  long long beatOrigin = 0;
  long long inputOrigin = 0;  // the frame a looped input started again
  bool showPanel = true;
  // start anchors both the tap times and the pacing deadline of every frame.
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  PanelStatus status;
  status.outputWidth = width;
  status.outputHeight = height;
  long long frame = 0;
  // With quitAfter 0 the loop runs until the window closes, Esc quits, or a stop is requested.
  for (; run.quitAfter == 0 || frame < run.quitAfter; ++frame) {
    glfwPollEvents();
    KeyPresses& keys = window.keys;
    // Checked right after polling, so a quit pressed in this poll stops the run before another
    // frame is drawn.
    if (glfwWindowShouldClose(window.window) || keys.quit || StopRequested()) break;
    if (keys.togglePanel) showPanel = !showPanel;
    if (keys.toggleFullScreen) window.ToggleFullScreen();
    // Each tap is timed now, after polling, not when its key went down. A tempo outside 1 to 1000
    // bpm is ignored.
    for (int t = 0; t < keys.taps; ++t) {
      const double tapped = tapTempo.Tap(std::chrono::duration<double>(Clock::now() - start).count());
      if (tapped > 1.0 && tapped < 1000.0) {
        bpm = tapped;
        beatOrigin = frame;  // the tap lands on the beat
      }
    }
    if (keys.fire && panel.FirstEvent() >= 0) panel.Fire(static_cast<size_t>(panel.FirstEvent()));
    // Cleared once acted on, so each press acts only once.
    keys = KeyPresses{};

    pulses.clear();
    // Pulses from --set go out with frame 0 only.
    if (frame == 0) pulses = firstPulses;
    if (!panel.Apply(session.Host(), session.Instance(), pulses, error)) return Failure(error);

    if (useCamera) {
      if (!camera.Read(picture)) return Failure("the camera " + o.camera + " stopped giving pictures");
    } else {
      // Example: for a 100-frame input, frame 100 gives index 100. The input is reopened,
      // inputOrigin becomes 100 and index 0 is read, so frame 150 then reads index 50.
      long long index = frame - inputOrigin;
      // With Length 0 this restart never happens, and only a failed read below starts the input
      // again.
      if (input.Length() > 0 && index >= input.Length()) {
        index = 0;
        inputOrigin = frame;
        if (!input.Open(o.input, background, 1.0 / step, width, height, error)) return Failure(error);
      }
      if (!input.Frame(index, step, picture, error)) {
        // A video read to its end starts again.
        if (!input.IsVideo() || index == 0 || !input.Open(o.input, background, 1.0 / step, width, height, error) ||
            !input.Frame(0, step, picture, error))
          return Failure(error);
        inputOrigin = frame;
      }
    }
    // Uploaded at the input's own size, which may differ from the output's.
    if (!session.UploadInput(picture, inputWidth, inputHeight)) return Failure("cannot upload the input picture");

    FrameCall call;
    call.step = step;
    call.bpm = bpm;
    // Example: a tap accepted at frame 300 sets beatOrigin to 300, so frame 330 is sent as beat
    // frame 30.
    call.beatFrame = frame - beatOrigin;
    call.pulses = &pulses;
    const Clock::time_point before = Clock::now();
    if (!DriveFrame(session, session.PerformerInput(), call))
      return Failure("the plugin refused frame " + std::to_string(frame));
    // Times only the plugin's frame, not the input read or the window's drawing.
    status.pluginMs = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    // Reread after the frame so the panel shows the plugin's current values.
    panel.Refresh(session.Host(), session.Instance());

    if (readBack) {
      output = ReadPixels(session.Output());
      const ImageView view(output, width, height);
      if (!o.record.empty() && !video.Write(ToRgba8(view, videoPng), error)) return Failure(error);
      if (!o.virtualCamera.empty() && !virtualCamera.Write(ToRgba8(view, virtualPng), error)) return Failure(error);
    }

    // ---- the window ----
    int fbWidth = 0, fbHeight = 0;
    glfwGetFramebufferSize(window.window, &fbWidth, &fbHeight);
    // Draws into the window's default framebuffer, whatever the frame left bound.
    hostGl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbWidth, fbHeight);
    glClearColor(0.08f, 0.08f, 0.09f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);  // the plugin is handed GL's default state
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float left = showPanel ? kPanelWidth : 0.0f;
    ImVec2 p0, p1;
    // The max with 1 keeps the area positive when the window is minimised or narrower than the
    // panel.
    FitRect(left, 0.0f, std::max(display.x - left, 1.0f), std::max(display.y, 1.0f), width, height, p0, p1);
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    // Texture coordinates run to the rectangle's size divided by two cells, and the two-texel
    // texture repeats, so each texel covers kCheckerCell pixels. A 240-pixel-wide rectangle spans
    // 10 repeats, which is 20 squares of 12.
    const float cells = 2.0f * kCheckerCell;
    back->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(window.checker)), p0, p1, ImVec2(0, 0),
                   ImVec2((p1.x - p0.x) / cells, (p1.y - p0.y) / cells));
    // Switches blending for the output image alone. The reset callback after it gives the panel
    // back ImGui's own render state.
    back->AddCallback(PremultipliedBlend, nullptr);
    // GL rows run bottom to top.
    back->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(session.Output().texture)), p0, p1, ImVec2(0, 1),
                   ImVec2(1, 0));
    back->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    if (showPanel) DrawPanel(panel, status, kPanelWidth, display.y);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Only a run with --quit-after has a last frame, so --window-shot is written only then.
    const bool lastFrame = run.quitAfter != 0 && frame + 1 == run.quitAfter;
    // Read before the swap, while the back buffer still holds this frame's drawing.
    if (lastFrame && !o.windowShot.empty() && !WriteWindowShot(o.windowShot, fbWidth, fbHeight, error))
      return Failure(error);
    glfwSwapBuffers(window.window);

    // The window keeps the input's clock: a frame every step, or as fast as the plugin allows.
    const Clock::time_point now = Clock::now();
    const double frameSeconds = std::chrono::duration<double>(now - last).count();
    status.frameMs = 1000.0 * frameSeconds;
    // Taken from the time between consecutive frames, sleep included.
    status.fps = frameSeconds > 0.0 ? 1.0 / frameSeconds : 0.0;
    status.hostSeconds = static_cast<double>(frame + 1) * step;
    status.bpm = bpm;
    last = now;
    // Sleeping to an absolute deadline counted from start keeps the pace from drifting. A frame
    // that overran returns at once, and later frames catch up. Example: at 30 fps, frame 9 waits
    // until 10/30 s after start.
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(static_cast<double>(frame + 1) * step)));
  }

  if (!o.screenshot.empty()) {
    // frame counts completed frames, so 0 means the loop stopped before the first frame finished.
    if (frame == 0) return Failure("no frame was shown, so there is no screenshot");
    if (!WriteFileAtomically(RealFiles(), o.screenshot, EncodePng(ImageView(output, width, height)), error))
      return Failure(error);
  }
  // Finished after the loop, so both ffmpeg processes get every shown frame before their input
  // closes.
  if (!o.record.empty() && !video.Finish(error)) return Failure(error);
  if (!o.virtualCamera.empty() && !virtualCamera.Finish(error)) return Failure(error);
  camera.Close();
  std::printf("qorfx live: %lld frames of %dx%d\n", frame, width, height);
  return 0;
}

}  // namespace host
