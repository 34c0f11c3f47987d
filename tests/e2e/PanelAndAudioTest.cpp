// What the panel hides cannot change the picture, and what it shows can; the audio spectrum
// raises splashes on its kicks only when "Audio Splash" asks, and changes nothing at 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "PerformerSession.h"
#include "ffglhost/EffectSession.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 36;
constexpr double kFps = 30.0;

using Settings = std::vector<std::pair<const char*, float>>;

bool Open(host::EffectSession& session, host::PerformerBackground background) {
  return e2e::OpenPerformer(session, kW, kH, background);
}

struct Rendered {
  std::vector<float> picture;
  bool shown = false;  // the instance's answer to code 45 for the control
};

// A few walking frames of the performer with `settings`, the control last set to `value`.
Rendered Render(host::PerformerBackground background, const Settings& settings, const char* control, float value) {
  Rendered r;
  host::EffectSession session;
  if (!Open(session, background)) return r;
  for (const auto& s : settings) EXPECT_TRUE(session.Set(s.first, s.second)) << s.first;
  EXPECT_TRUE(session.Set(control, value)) << control;
  for (int f = 40; f < 43; ++f) EXPECT_TRUE(session.RenderPerformerFrame(f / kFps, r.picture));
  const int index = session.IndexOf(control);
  r.shown = session.Host()
                .Call(FF_GET_PARAMETER_VISIBILITY, MixedFromUInt(static_cast<uint32_t>(index)), session.Instance())
                .UIntValue == FF_TRUE;
  return r;
}

TEST(PanelVisibility, HiddenControlsCannotChangeThePictureAndShownOnesCan) {
  using host::PerformerBackground;
  const struct {
    const char* what;
    PerformerBackground input;
    Settings settings;
    const char* control;
    float value;  // far from the control's default
    bool shown;
  } cases[] = {
      {"a preset style's tint", PerformerBackground::kTransparent, {{"Style", 1.0f}}, "Custom Tint", 0.0f, false},
      {"the custom style's tint", PerformerBackground::kTransparent, {{"Style", 8.0f}}, "Custom Tint", 0.0f, true},
      {"spotlight on black, clear water",
       PerformerBackground::kTransparent,
       {{"Background", 2.0f}},
       "Spotlight",
       0.0f,
       false},
      {"spotlight on transparent, neon",
       PerformerBackground::kTransparent,
       {{"Background", 1.0f}, {"Style", 7.0f}},
       "Spotlight",
       1.5f,
       false},
      {"spotlight on the original, mercury reflects the stage",
       PerformerBackground::kTransparent,
       {{"Background", 3.0f}, {"Style", 3.0f}},
       "Spotlight",
       0.0f,
       true},
      {"spotlight on the blue stage", PerformerBackground::kTransparent, {}, "Spotlight", 0.0f, true},
      {"threshold of the input's alpha", PerformerBackground::kTransparent, {}, "Key Threshold", 0.95f, false},
      {"softness of the whole picture",
       PerformerBackground::kGreenScreen,
       {{"Subject Key", 5.0f}},
       "Key Softness",
       0.5f,
       false},
      {"threshold of the green screen",
       PerformerBackground::kGreenScreen,
       {{"Subject Key", 3.0f}},
       "Key Threshold",
       0.9f,
       true},
      {"softness of the dark subject",
       PerformerBackground::kTransparent,
       {{"Subject Key", 2.0f}},
       "Key Softness",
       0.5f,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host::EffectSession probe;
    ASSERT_TRUE(Open(probe, c.input));
    const host::ParameterInfo& info = probe.Parameters()[static_cast<std::size_t>(probe.IndexOf(c.control))];
    probe.Close();
    const Rendered standard = Render(c.input, c.settings, c.control, info.defaultValue);
    const Rendered changed = Render(c.input, c.settings, c.control, c.value);
    ASSERT_FALSE(standard.picture.empty());
    EXPECT_EQ(standard.shown, c.shown);
    EXPECT_EQ(changed.shown, c.shown) << "hiding follows the options, not the control's own value";
    if (c.shown)
      EXPECT_NE(standard.picture, changed.picture);
    else
      EXPECT_EQ(standard.picture, changed.picture) << "a hidden control changed the picture";
  }
}

// The host's spectrum at performer frame `frame`: a kick (60-120 Hz) on `kickFrames`, dying
// away over the next frames, and a steady note above the low band throughout.
std::vector<float> Spectrum(int frame, const std::vector<int>& kickFrames) {
  std::vector<float> bins(512, 0.0f);
  bins[9] = 0.4f;  // 440 Hz at 48 kHz
  for (int kick : kickFrames) {
    if (frame < kick) continue;
    const float level = std::exp(-static_cast<float>(frame - kick) / 2.0f);
    bins[1] += 0.9f * level;
    bins[2] += 0.6f * level;
  }
  return bins;
}

// Frames 36..71 of the still performer, the spectrum sent before each; returns every output.
std::vector<std::vector<float>> RenderWithSpectrum(float audioSplash, bool sendSpectrum,
                                                   const std::vector<int>& kicks) {
  std::vector<std::vector<float>> outputs;
  host::EffectSession session;
  if (!Open(session, host::PerformerBackground::kTransparent)) return outputs;
  EXPECT_TRUE(session.Set("Background", 1.0f));
  EXPECT_TRUE(session.Set("Audio Splash", audioSplash));
  const auto spectrum = static_cast<uint32_t>(session.IndexOf("Audio Spectrum"));
  EXPECT_EQ(session.Host().Call(FF_SET_SAMPLERATE, MixedFromUInt(48000), session.Instance()).UIntValue, FF_SUCCESS);
  const int first = static_cast<int>(std::ceil(host::kPerformerStill.begin * kFps));
  for (int f = first; f < first + 36; ++f) {
    if (sendSpectrum) {
      const std::vector<float> bins = Spectrum(f - first, kicks);
      for (uint32_t k = 0; k < bins.size(); ++k) {
        SetParameterElementValueStruct set{spectrum, k, MixedFromFloat(bins[k])};
        EXPECT_EQ(
            session.Host().Call(FF_SET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&set), session.Instance()).UIntValue,
            FF_SUCCESS);
      }
    }
    outputs.emplace_back();
    EXPECT_TRUE(session.RenderPerformerFrame(f / kFps, outputs.back()));
  }
  return outputs;
}

double TotalAlpha(const std::vector<float>& rgba) {
  double sum = 0.0;
  for (std::size_t i = 3; i < rgba.size(); i += 4) sum += rgba[i];
  return sum;
}

TEST(AudioSplash, AtZeroAnySpectrumLeavesThePictureAsItWas) {
  const std::vector<int> kicks = {9, 24};
  const auto silent = RenderWithSpectrum(0.0f, false, kicks);
  const auto heard = RenderWithSpectrum(0.0f, true, kicks);
  ASSERT_EQ(silent.size(), 36u);
  ASSERT_EQ(heard.size(), 36u);
  for (std::size_t f = 0; f < silent.size(); ++f) ASSERT_EQ(silent[f], heard[f]) << "frame " << f;
}

// The first frame where two runs' pictures differ (their length when none).
std::size_t FirstDifference(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
  std::size_t f = 0;
  while (f < a.size() && f < b.size() && a[f] == b[f]) ++f;
  return f;
}

// With "Audio Splash" up, each kick changes the picture from its own frame on, and not before:
// the splash lands on the kick. The first kick brings water the still performer does not make.
TEST(AudioSplash, SplashesLandOnTheKicks) {
  const auto silent = RenderWithSpectrum(1.0f, false, {});
  const auto first = RenderWithSpectrum(1.0f, true, {9});
  const auto both = RenderWithSpectrum(1.0f, true, {9, 24});
  ASSERT_EQ(silent.size(), 36u);
  EXPECT_EQ(FirstDifference(silent, first), 9u);
  EXPECT_EQ(FirstDifference(first, both), 24u);
  const double before = TotalAlpha(first[8]) - TotalAlpha(silent[8]);
  const double after = TotalAlpha(first[12]) - TotalAlpha(silent[12]);
  EXPECT_EQ(before, 0.0);
  EXPECT_GT(after, 0.002 * kW * kH) << "water added by the splash";
}

}  // namespace
