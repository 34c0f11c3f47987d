// Pictures of two builds of the plugin side by side on the performer: every frame of a run is
// rendered by both and compared (mean |difference| per channel, share of pixels off by more
// than 8/255 in any channel, on the 8-bit values a person sees). Style and background change
// only the composite, so one run per size steps through every (style, background) pair frame
// by frame, twice with different phases, rather than simulating each pair on its own.
// Writes the worst frame as a PNG: before | after | difference x 16.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ffglhost/EffectSession.h"
#include "media/ImageIO.h"

namespace {

constexpr int kStyles = 9;
constexpr int kBackgrounds = 4;
constexpr int kFrames = 60;
constexpr double kFps = 30.0;

struct Diff {
  double meanAbs[4] = {0, 0, 0, 0};  // per channel, in 1/255
  double over8 = 0.0;                // share of pixels
};

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

Diff Compare(const std::vector<float>& a, const std::vector<float>& b) {
  Diff d;
  const size_t pixels = a.size() / 4;
  size_t over = 0;
  for (size_t i = 0; i < pixels; ++i) {
    bool off = false;
    for (int c = 0; c < 4; ++c) {
      const int delta = std::abs(static_cast<int>(Byte(a[i * 4 + c])) - static_cast<int>(Byte(b[i * 4 + c])));
      d.meanAbs[c] += delta;
      if (delta > 8) off = true;
    }
    if (off) ++over;
  }
  for (double& m : d.meanAbs) m /= static_cast<double>(pixels);
  d.over8 = static_cast<double>(over) / static_cast<double>(pixels);
  return d;
}

double Worst(const Diff& d) { return std::max({d.meanAbs[0], d.meanAbs[1], d.meanAbs[2], d.meanAbs[3]}); }

// Opaque RGB for looking at: the premultiplied colour over mid grey, or with `minus` the
// 8-bit difference magnified 16 times. Rows bottom to top, as GL reads them.
void Put(std::vector<float>& sheet, int stride, int x0, int width, int height, const std::vector<float>& img,
         const std::vector<float>* minus) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t s = (static_cast<size_t>(y) * width + x) * 4;
      const size_t o = (static_cast<size_t>(y) * stride + x0 + x) * 4;
      for (int c = 0; c < 3; ++c) {
        float v = img[s + c] + 0.5f * (1.0f - img[s + 3]);
        if (minus) {
          const float w = (*minus)[s + c] + 0.5f * (1.0f - (*minus)[s + 3]);
          v = std::min(1.0f, static_cast<float>(std::abs(Byte(v) - Byte(w))) * 16.0f / 255.0f);
        }
        sheet[o + c] = v;
      }
      sheet[o + 3] = 1.0f;
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: qorfx_picture_compare BEFORE.so AFTER.so OUT_PREFIX [WxH ...]\n");
    return 2;
  }
  setenv("FXQOR_FIXED_DT", "0.0333333333333", 1);
  std::vector<std::pair<int, int>> sizes;
  for (int i = 4; i < argc; ++i) {
    int w = 0, h = 0;
    if (std::sscanf(argv[i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) sizes.emplace_back(w, h);
  }
  if (sizes.empty()) sizes = {{640, 360}, {1920, 1080}};

  bool allPass = true;
  for (const auto& [width, height] : sizes) {
    for (int phase : {0, 18}) {
      host::EffectSession sessions[2];
      for (int k = 0; k < 2; ++k) {
        host::SessionOptions options;
        options.pluginPath = argv[1 + k];
        options.width = width;
        options.height = height;
        options.outputFormat = host::PixelFormat::Rgba8;
        if (!sessions[k].Open(options)) {
          std::fprintf(stderr, "%s: %s\n", argv[1 + k], sessions[k].Error().c_str());
          return 1;
        }
      }
      Diff worst;
      int worstFrame = -1, worstPair = -1;
      std::vector<float> out[2], keep[2];
      double sumMean[4] = {0, 0, 0, 0}, sumOver = 0.0;
      for (int f = 0; f < kFrames; ++f) {
        const int pair = (f + phase) % (kStyles * kBackgrounds);
        for (int k = 0; k < 2; ++k) {
          sessions[k].MakeCurrent();
          if (!sessions[k].Set("Style", static_cast<float>(pair % kStyles)) ||
              !sessions[k].Set("Background", static_cast<float>(pair / kStyles)) ||
              !sessions[k].RenderPerformerFrame(f / kFps, out[k])) {
            std::fprintf(stderr, "frame %d refused\n", f);
            return 1;
          }
        }
        const Diff d = Compare(out[0], out[1]);
        for (int c = 0; c < 4; ++c) sumMean[c] += d.meanAbs[c];
        sumOver += d.over8;
        const bool fails = Worst(d) > 0.5 || d.over8 > 0.005;
        if (fails) allPass = false;
        if (worstFrame < 0 || Worst(d) + 100.0 * d.over8 > Worst(worst) + 100.0 * worst.over8) {
          worst = d;
          worstFrame = f;
          worstPair = pair;
          keep[0] = out[0];
          keep[1] = out[1];
        }
        if (fails)
          std::printf("%dx%d frame %d style %d background %d: mean |d| %.3f %.3f %.3f %.3f /255, >8/255 %.3f%% FAIL\n",
                      width, height, f, pair % kStyles, pair / kStyles, d.meanAbs[0], d.meanAbs[1], d.meanAbs[2],
                      d.meanAbs[3], 100.0 * d.over8);
      }
      std::printf(
          "%dx%d phase %d, %d frames: average mean |d| %.3f %.3f %.3f %.3f /255, >8/255 %.4f%%; worst frame %d "
          "(style %d, background %d): mean |d| %.3f %.3f %.3f %.3f /255, >8/255 %.4f%%\n",
          width, height, phase, kFrames, sumMean[0] / kFrames, sumMean[1] / kFrames, sumMean[2] / kFrames,
          sumMean[3] / kFrames, 100.0 * sumOver / kFrames, worstFrame, worstPair % kStyles, worstPair / kStyles,
          worst.meanAbs[0], worst.meanAbs[1], worst.meanAbs[2], worst.meanAbs[3], 100.0 * worst.over8);
      std::vector<float> sheet(static_cast<size_t>(3 * width) * height * 4);
      Put(sheet, 3 * width, 0, width, height, keep[0], nullptr);
      Put(sheet, 3 * width, width, width, height, keep[1], nullptr);
      Put(sheet, 3 * width, 2 * width, width, height, keep[1], &keep[0]);
      const std::string path = std::string(argv[3]) + "-" + std::to_string(width) + "x" + std::to_string(height) +
                               "-phase" + std::to_string(phase) + ".png";
      if (!host::WritePng(path, host::ImageView(sheet, 3 * width, height)))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::fflush(stdout);
    }
  }
  std::printf(allPass ? "every frame within the limits\n" : "some frames outside the limits\n");
  return allPass ? 0 : 1;
}
