/*
 * Renders the effect frame by frame at fixed times and writes each frame, plus an optional contact
 * sheet, as PNG files. It checks the options, sets a fixed time step, creates the output folder,
 * opens an EffectSession for 16-bit float output and applies the parameter settings before the
 * first frame. Exit code 2 marks bad options or settings, 1 a failure while running, 0 success.
 */
#include "RenderCommand.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "EffectSession.h"
#include "ImageIO.h"

namespace host {

int RunRender(const RenderOptions& options) {
  if (options.width <= 0 || options.height <= 0 || options.frames <= 0 || !(options.fps > 0.0)) {
    std::fprintf(stderr, "qorfx render: size, frame count and frame rate must be positive\n");
    return 2;
  }
  // A fixed step makes the render reproducible and independent of how fast this machine is.
  const std::string step = std::to_string(1.0 / options.fps);
  // Set before the session opens; the 0 keeps any value already in the environment.
  setenv("FXQOR_FIXED_DT", step.c_str(), 0);

  std::error_code ec;
  // Already existing folders are no error; the error_code form reports failures instead of
  // throwing.
  std::filesystem::create_directories(options.outDir, ec);
  if (ec) {
    std::fprintf(stderr, "qorfx render: cannot create %s: %s\n", options.outDir.c_str(), ec.message().c_str());
    return 1;
  }

  EffectSession session;
  SessionOptions sessionOptions;
  sessionOptions.pluginPath = options.pluginPath;
  sessionOptions.width = options.width;
  sessionOptions.height = options.height;
  sessionOptions.outputFormat = PixelFormat::Rgba16F;
  sessionOptions.background =
      options.greenScreen ? PerformerBackground::kGreenScreen : PerformerBackground::kTransparent;
  if (!session.Open(sessionOptions)) {
    std::fprintf(stderr, "qorfx render: %s\n", session.Error().c_str());
    return 1;
  }
  for (const auto& [name, value] : options.settings) {
    if (!session.Set(name, value)) {
      std::fprintf(stderr, "qorfx render: no parameter \"%s\" takes %g\n", name.c_str(), value);
      return 2;
    }
  }

  std::vector<std::vector<float>> sheetFrames;
  std::vector<float> output;
  PngOptions png;
  png.alpha = PngAlphaMode::kCheckerboard;
  for (int i = 0; i < options.frames; ++i) {
    // Frame i is asked for at i / fps seconds: at 30 fps, frame 45 is at 1.5 s.
    if (!session.RenderPerformerFrame(i / options.fps, output)) {
      std::fprintf(stderr, "qorfx render: the plugin refused frame %d\n", i);
      return 1;
    }
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", i);
    const std::string path = (std::filesystem::path(options.outDir) / name).string();
    if (!WritePng(path, ImageView(output, options.width, options.height), png)) {
      std::fprintf(stderr, "qorfx render: cannot write %s\n", path.c_str());
      return 1;
    }
    // Frame 0 always qualifies. With 180 frames and sheetEvery 15 this keeps frames 0, 15, …, 165:
    // 12 copies of the buffer, since output is reused each frame.
    if (options.sheetEvery > 0 && i % options.sheetEvery == 0) sheetFrames.push_back(output);
  }
  if (!sheetFrames.empty()) {
    std::vector<ImageView> views;
    for (const auto& f : sheetFrames) views.emplace_back(f, options.width, options.height);
    const std::string sheet = (std::filesystem::path(options.outDir) / "contact_sheet.png").string();
    // Column count 0 lets the sheet go about square: those 12 frames at 640×360 make 4 × 3 tiles,
    // 4·640 + 3·2 = 2566 pixels wide.
    if (!WriteContactSheet(sheet, views, 0, png)) {
      std::fprintf(stderr, "qorfx render: cannot write %s\n", sheet.c_str());
      return 1;
    }
  }
  std::printf("wrote %d frames of %dx%d to %s\n", options.frames, options.width, options.height,
              options.outDir.c_str());
  return 0;
}

}  // namespace host
