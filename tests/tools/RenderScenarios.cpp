// Renders a few fixed scenarios through the host and writes what the host read back: every
// frame's floats as they came out of the framebuffer (`NAME.f32`), the last frame as a PNG, and
// every parameter's display text after it (`NAME.txt`, one a line).
// Built for each platform, so two builds' outputs can be compared byte for byte. The time step
// must be fixed in the environment (FXQOR_FIXED_DT) before the program starts: the plugin reads
// it once, and on Windows its C runtime takes its copy of the environment at start.
//
// usage: qorfx_render_scenarios PLUGIN OUTDIR [FRAMES [WIDTHxHEIGHT]]
// (fewer frames and a smaller picture for emulated runs; 12 frames at 160x90 by default)
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ffglhost/EffectSession.h"
#include "media/ImageIO.h"

namespace {

struct Size {
  int frames = 12;
  int width = 160;
  int height = 90;
};
constexpr double kFps = 30.0;

struct Scenario {
  const char* name;
  host::PerformerBackground input;
  std::vector<std::pair<const char*, float>> settings;
  int splashFrame;  // -1: none
};

const Scenario kScenarios[] = {
    {"defaults", host::PerformerBackground::kTransparent, {}, -1},
    {"mercury-on-black",
     host::PerformerBackground::kTransparent,
     {{"Style", 3.0f}, {"Background", 2.0f}, {"Turbulence", 1.5f}, {"Refraction", 1.0f}},
     -1},
    {"splash-transparent", host::PerformerBackground::kTransparent, {{"Background", 1.0f}, {"Style", 7.0f}}, 4},
    {"green-screen-high",
     host::PerformerBackground::kGreenScreen,
     {{"Subject Key", 3.0f}, {"Quality", 2.0f}, {"Background", 3.0f}, {"Style", 8.0f}},
     -1},
};

bool WriteFloats(const std::string& path, const std::vector<std::vector<float>>& frames) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = true;
  for (const std::vector<float>& frame : frames)
    ok = ok && std::fwrite(frame.data(), sizeof(float), frame.size(), file) == frame.size();
  return std::fclose(file) == 0 && ok;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && ok;
}

bool Render(const Scenario& scenario, const Size& size, const std::string& plugin, const std::string& folder) {
  host::EffectSession session;
  host::SessionOptions options;
  options.pluginPath = plugin;
  options.width = size.width;
  options.height = size.height;
  options.background = scenario.input;
  if (!session.Open(options)) {
    std::fprintf(stderr, "%s: %s\n", scenario.name, session.Error().c_str());
    return false;
  }
  for (const auto& [name, value] : scenario.settings) {
    if (!session.Set(name, value)) {
      std::fprintf(stderr, "%s: cannot set %s\n", scenario.name, name);
      return false;
    }
  }
  std::vector<std::vector<float>> frames(size.frames);
  for (int i = 0; i < size.frames; ++i) {
    if (i == scenario.splashFrame) {
      session.Set("Splash", 1.0f);
      session.Set("Splash", 0.0f);
    }
    if (!session.RenderPerformerFrame(i / kFps, frames[i])) {
      std::fprintf(stderr, "%s: frame %d refused\n", scenario.name, i);
      return false;
    }
  }
  std::string displays;
  for (uint32_t i = 0, count = session.Host().NumParameters(); i < count; ++i) {
    const std::optional<std::string> text = session.Host().GetDisplay(session.Instance(), i);
    displays += std::to_string(i) + " " + text.value_or("(none)") + "\n";
  }
  const std::string base = folder + "/" + scenario.name;
  if (!WriteFloats(base + ".f32", frames) ||
      !host::WritePng(base + ".png", host::ImageView(frames.back(), size.width, size.height)) ||
      !WriteText(base + ".txt", displays)) {
    std::fprintf(stderr, "%s: cannot write %s.*\n", scenario.name, base.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Size size;
  if (argc < 3 || argc > 5 || (argc > 3 && (size.frames = std::atoi(argv[3])) <= 0) ||
      (argc > 4 &&
       (std::sscanf(argv[4], "%dx%d", &size.width, &size.height) != 2 || size.width <= 0 || size.height <= 0))) {
    std::fprintf(stderr, "usage: %s PLUGIN OUTDIR [FRAMES [WIDTHxHEIGHT]]\n", argv[0]);
    return 2;
  }
  const char* step = std::getenv("FXQOR_FIXED_DT");
  if (step == nullptr || std::atof(step) <= 0.0) {
    std::fprintf(stderr, "set FXQOR_FIXED_DT before starting: without a fixed step no two runs agree\n");
    return 2;
  }
  int failures = 0;
  for (const Scenario& scenario : kScenarios) {
    if (Render(scenario, size, argv[1], argv[2]))
      std::printf("%s: %d frames\n", scenario.name, size.frames);
    else
      ++failures;
  }
  return failures == 0 ? 0 : 1;
}
