// The complete effect through the headless host, on the built-in performer: what a person
// would check by eye, measured with a few robust statistics instead of pixel hashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PerformerSession.h"
#include "ffglhost/EffectSession.h"
#include "ffglhost/HostGlFunctions.h"
#include "media/ImageIO.h"
#include "performer/Performer.h"
#include "support/ImageStats.h"

namespace {

constexpr int kW = 160;
constexpr int kH = 90;
constexpr double kFps = 30.0;

bool Open(host::EffectSession& session, host::PixelFormat format = host::PixelFormat::Rgba16F) {
  return e2e::OpenPerformer(session, kW, kH, host::PerformerBackground::kTransparent, format);
}

// Water is what covers pixels where the input has no subject: the share of such pixels inside
// `region` (and outside `excluded`, when given) whose output alpha is above `alpha`.
double WaterCoverage(const std::vector<float>& output, const std::vector<float>& input, const host::PixelRect& region,
                     float alpha = 0.2f, const host::PixelRect& excluded = {}) {
  int water = 0, total = 0;
  for (int y = std::max(0, region.y0); y < std::min(kH, region.y1); ++y)
    for (int x = std::max(0, region.x0); x < std::min(kW, region.x1); ++x) {
      const size_t i = (static_cast<size_t>(y) * kW + x) * 4 + 3;
      if (input[i] > 0.0f || excluded.Contains(x, y)) continue;
      ++total;
      if (output[i] > alpha) ++water;
    }
  return total == 0 ? 0.0 : static_cast<double>(water) / total;
}

const host::PixelRect kWhole{0, 0, kW, kH};

host::PixelRect Grow(host::PixelRect r, int by) { return host::PixelRect{r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

// Renders performer frames from `first` up to (not including) `last`; returns the last output.
std::vector<float> RunFrames(host::EffectSession& session, int first, int last) {
  std::vector<float> output;
  for (int i = first; i < last; ++i) {
    EXPECT_TRUE(session.RenderPerformerFrame(i / kFps, output)) << "frame " << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "after frame " << i;
  }
  return output;
}

TEST(EndToEnd, WaterAppearsTrailsBehindTheMotionAndFadesAfterItStops) {
  host::EffectSession session;
  ASSERT_TRUE(Open(session));
  ASSERT_TRUE(session.Set("Background", 1.0f));  // transparent: output alpha is subject plus water

  std::vector<float> out = RunFrames(session, 0, 4);
  EXPECT_GT(WaterCoverage(out, session.LastInput(), kWhole), 0.02) << "water within four frames";

  // Walking right: more water behind (left of) the figure than ahead of it.
  const int walkFrame = static_cast<int>(1.6 * kFps);
  out = RunFrames(session, 4, walkFrame + 1);
  const host::PixelRect body = host::PerformerBounds(walkFrame / kFps, kW, kH);
  const int reach = kH / 3;
  const double behind = WaterCoverage(out, session.LastInput(), {body.x0 - reach, body.y0, body.x0, body.y1});
  const double ahead = WaterCoverage(out, session.LastInput(), {body.x1, body.y0, body.x1 + reach, body.y1});
  EXPECT_GT(behind, ahead + 0.1) << "behind " << behind << " ahead " << ahead;

  // Standing still: the water away from the body dies down.
  const int stillStart = static_cast<int>(std::ceil(host::kPerformerStill.begin * kFps));
  const int stillEnd = static_cast<int>(host::kPerformerStill.end * kFps) - 1;
  out = RunFrames(session, walkFrame + 1, stillStart + 1);
  const host::PixelRect still = Grow(host::PerformerBounds(stillStart / kFps, kW, kH), kH / 10);
  const double early = WaterCoverage(out, session.LastInput(), kWhole, 0.2f, still);
  const double earlyAll = WaterCoverage(out, session.LastInput(), kWhole);
  out = RunFrames(session, stillStart + 1, stillEnd + 1);
  const double late = WaterCoverage(out, session.LastInput(), kWhole, 0.2f, still);
  const double lateAll = WaterCoverage(out, session.LastInput(), kWhole);
  EXPECT_GT(early, 0.02) << "the trail is still there when the figure stops";
  EXPECT_LT(late, 0.5 * early) << "early " << early << " late " << late;
  EXPECT_LT(lateAll, 0.8 * earlyAll) << "early " << earlyAll << " late " << lateAll;
  // Around the still body the water stays.
  EXPECT_GT(WaterCoverage(out, session.LastInput(), still), 0.05);
}

// Total water a few frames after a trigger, with the figure standing still.
double WaterAfter(const char* parameter, float value, bool fireSplash) {
  host::EffectSession session;
  if (!Open(session)) return -1.0;
  session.Set("Background", 1.0f);
  if (parameter != nullptr) session.Set(parameter, value);
  const int trigger = static_cast<int>(host::kPerformerStill.begin * kFps) + 6;
  RunFrames(session, 0, trigger);
  if (fireSplash) {
    session.Set("Splash", 1.0f);
    session.Set("Splash", 0.0f);
  }
  const std::vector<float> out = RunFrames(session, trigger, trigger + 4);
  return WaterCoverage(out, session.LastInput(), kWhole, 0.1f);
}

TEST(EndToEnd, SplashAndBeatSplashRaiseTheWater) {
  const double calm = WaterAfter(nullptr, 0.0f, false);
  const double splash = WaterAfter(nullptr, 0.0f, true);
  // No host beat: the free-running 120 bpm beat crosses every 15 frames at 30 fps.
  const double beats = WaterAfter("Beat Splash", 1.0f, false);
  EXPECT_GT(splash, calm * 1.15) << "calm " << calm << " splash " << splash;
  EXPECT_GT(beats, calm * 1.15) << "calm " << calm << " beats " << beats;
}

double Distance(const host::MeanRgba& a, const host::MeanRgba& b) {
  return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

bool Plausible(const std::vector<float>& out) {
  for (size_t i = 0; i < out.size(); i += 4) {
    const float a = out[i + 3];
    if (!(a >= 0.0f && a <= 1.0f)) return false;
    for (int c = 0; c < 3; ++c)
      if (!(out[i + c] >= 0.0f && out[i + c] <= a + 1e-3f)) return false;
  }
  return true;
}

// The number of entries the plugin lists for an option parameter; 0 when there is none.
int OptionCount(const host::EffectSession& session, const std::string& name) {
  const int index = session.IndexOf(name);
  if (index < 0) return 0;
  return static_cast<int>(session.Parameters()[static_cast<std::size_t>(index)].options.size());
}

TEST(EndToEnd, EveryStyleAndBackgroundGivesADistinctPlausiblePicture) {
  host::EffectSession session;
  ASSERT_TRUE(Open(session));
  // "Custom" with its default tint would look like "Clear Water": give it a tint of its own.
  ASSERT_TRUE(session.Set("Custom Tint", 1.0f));
  ASSERT_TRUE(session.Set("Custom Tint_green", 0.3f));
  ASSERT_TRUE(session.Set("Custom Tint_blue", 0.1f));
  const int still = static_cast<int>(host::kPerformerStill.begin * kFps) + 3;
  RunFrames(session, 0, still);
  const double t = still / kFps;

  // As many styles and backgrounds as the plugin lists.
  const int styles = OptionCount(session, "Style");
  const int backgroundCount = OptionCount(session, "Background");
  ASSERT_GT(styles, 1);
  ASSERT_EQ(backgroundCount, 4) << "the checks below name each background";
  std::vector<host::MeanRgba> looks;
  std::vector<float> out;
  for (int style = 0; style < styles; ++style) {
    ASSERT_TRUE(session.Set("Style", static_cast<float>(style)));
    ASSERT_TRUE(session.RenderPerformerFrame(t, out));
    EXPECT_TRUE(Plausible(out)) << "style " << style;
    // The water, not the stage: the region around the figure.
    looks.push_back(host::MeanColor(host::ImageView(out, kW, kH), Grow(host::PerformerBounds(t, kW, kH), kH / 6)));
  }
  for (int a = 0; a < styles; ++a)
    for (int b = a + 1; b < styles; ++b)
      EXPECT_GT(Distance(looks[a], looks[b]), 0.01) << "styles " << a << " and " << b;

  ASSERT_TRUE(session.Set("Style", 0.0f));
  std::vector<host::MeanRgba> backgrounds;
  for (int bg = 0; bg < backgroundCount; ++bg) {
    ASSERT_TRUE(session.Set("Background", static_cast<float>(bg)));
    ASSERT_TRUE(session.RenderPerformerFrame(t, out));
    EXPECT_TRUE(Plausible(out)) << "background " << bg;
    backgrounds.push_back(host::MeanColor(host::ImageView(out, kW, kH)));
  }
  EXPECT_GT(backgrounds[0].b, 0.1) << "blue stage";
  EXPECT_LT(backgrounds[1].a, 0.9) << "transparent";
  EXPECT_NEAR(backgrounds[2].a, 1.0, 1e-3) << "black is opaque";
  EXPECT_LT(backgrounds[2].b, backgrounds[0].b);
  for (int a = 0; a < backgroundCount; ++a)
    for (int b = a + 1; b < backgroundCount; ++b) {
      const double d = Distance(backgrounds[a], backgrounds[b]) + std::abs(backgrounds[a].a - backgrounds[b].a);
      EXPECT_GT(d, 0.01) << "backgrounds " << a << " and " << b;
    }
}

TEST(EndToEnd, MixZeroReturnsTheInputExactly) {
  host::EffectSession session;
  ASSERT_TRUE(Open(session, host::PixelFormat::Rgba8));
  ASSERT_TRUE(session.Set("Mix", 0.0f));
  std::vector<float> picture;
  ASSERT_TRUE(host::RenderPerformer(1.0, kW, kH, picture, host::PerformerBackground::kGreenScreen));
  std::vector<unsigned char> bytes(picture.size());
  for (size_t i = 0; i < picture.size(); ++i) bytes[i] = host::QuantizeUnit(picture[i]);
  host::HostTexture input;
  ASSERT_TRUE(host::UploadTexture(input, host::PixelFormat::Rgba8, kW, kH, bytes.data()));
  std::vector<float> out;
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(session.RenderFrame(input, out));
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(std::lround(out[i] * 255.0f), bytes[i]) << "frame " << frame << " value " << i;
  }
  input.Release();
}

TEST(EndToEnd, TwoRunsWithAFixedStepGiveIdenticalPixels) {
  std::vector<std::vector<float>> runs[2];
  for (auto& run : runs) {
    host::EffectSession session;
    ASSERT_TRUE(Open(session));
    std::vector<float> out;
    for (int i = 0; i < 24; ++i) {
      if (i == 10) {
        session.Set("Splash", 1.0f);
        session.Set("Splash", 0.0f);
      }
      ASSERT_TRUE(session.RenderPerformerFrame(i / kFps, out));
      run.push_back(out);
    }
  }
  for (size_t i = 0; i < runs[0].size(); ++i)
    ASSERT_EQ(0, std::memcmp(runs[0][i].data(), runs[1][i].data(), runs[0][i].size() * sizeof(float))) << "frame " << i;
}

}  // namespace
