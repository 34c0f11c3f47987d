/*
 * Checks how a style number, a custom tint and a shine value resolve into the effect's look
 * values, and how the splash level moves from frame to frame. Where a row is found by name in
 * kStyles, the expectations are read from that table, so they follow it; the splash tests pass a
 * zero step wherever decay would blur the value being checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effect/Look.h"

namespace {

// Compares each channel with EXPECT_FLOAT_EQ, which allows a few units in the last place, and
// labels failures with `what`.
void ExpectRgb(const tide::Rgb& actual, float r, float g, float b, const char* what) {
  EXPECT_FLOAT_EQ(actual.r, r) << what;
  EXPECT_FLOAT_EQ(actual.g, g) << what;
  EXPECT_FLOAT_EQ(actual.b, b) << what;
}

TEST(StyleResolution, DefaultsGiveClearWater) {
  const tide::LookValues look = tide::ResolveStyle(0.0f, {0.55f, 0.85f, 1.0f}, 1.1f);
  ExpectRgb(look.tint, 0.55f, 0.85f, 1.0f, "tint");
  ExpectRgb(look.rimColor, 0.75f, 0.95f, 1.0f, "rim");
  EXPECT_EQ(look.opacity, 0.0f);
  EXPECT_EQ(look.metal, 0.0f);
  EXPECT_FLOAT_EQ(look.shine, 1.1f);
  ExpectRgb(look.gradeLow, 0.0f, 0.05f, 0.25f, "grade low");
  ExpectRgb(look.gradeHigh, 0.55f, 0.95f, 1.0f, "grade high");
}

// Style 8 is Custom, the only entry whose tint comes from the argument; Neon at 7 keeps its own
// tint even when a custom one is passed.
TEST(StyleResolution, OnlyCustomTakesTheCustomTint) {
  const tide::Rgb red{1.0f, 0.0f, 0.0f};
  const tide::LookValues custom = tide::ResolveStyle(8.0f, red, 1.5f);
  ExpectRgb(custom.tint, 1.0f, 0.0f, 0.0f, "custom tint");
  ExpectRgb(custom.rimColor, 0.8f, 0.95f, 1.0f, "custom rim");
  EXPECT_FLOAT_EQ(custom.shine, 1.5f);
  const tide::LookValues neon = tide::ResolveStyle(7.0f, red, 1.0f);
  ExpectRgb(neon.tint, 1.0f, 0.2f, 0.9f, "neon ignores the custom tint");
}

TEST(StyleResolution, EntryIsNearestWithHalvesUpAndClamped) {
  struct Case {
    float value;
    const char* name;
  };
  const Case cases[] = {{7.5f, "Custom"},  {7.49f, "Neon"},   {0.49f, "Clear Water"},
                        {2.5f, "Mercury"}, {12.0f, "Custom"}, {-3.0f, "Clear Water"}};
  for (const Case& c : cases) {
    const tide::LookValues look = tide::ResolveStyle(c.value, {0.0f, 0.0f, 0.0f}, 1.0f);
    // The shine factor identifies the row together with the rim colour's red.
    const tide::StylePreset* row = nullptr;
    for (const tide::StylePreset& p : tide::kStyles)
      if (std::string(p.name) == c.name) row = &p;
    ASSERT_NE(row, nullptr);
    EXPECT_FLOAT_EQ(look.shine, row->shineFactor) << c.value;
    EXPECT_FLOAT_EQ(look.rimColor.r, row->rimColor.r) << c.value;
    EXPECT_FLOAT_EQ(look.opacity, row->opacity) << c.value;
  }
}

TEST(StyleResolution, ShineScalesTheStyleFactor) {
  EXPECT_FLOAT_EQ(tide::ResolveStyle(3.0f, {}, 2.0f).shine, 2.6f);  // Mercury 1.3 x 2
  EXPECT_FLOAT_EQ(tide::ResolveStyle(3.0f, {}, 2.0f).metal, 0.85f);
}

TEST(SplashLevel, SplashIsFullThenDecaysWithTheFrameStep) {
  float level = 0.0f;
  const float dt = 1.0f / 60.0f;
  tide::SplashCauses splash;
  splash.splashFired = true;
  // The call returns the level this frame uses, 1 after a splash, and leaves in `level` that value
  // decayed by exp(-3 dt); the next call therefore returns exp(-3 / 60) whatever its own step.
  EXPECT_EQ(tide::UpdateSplashLevel(level, splash, dt), 1.0f);
  EXPECT_FLOAT_EQ(tide::UpdateSplashLevel(level, {}, 0.02f), std::exp(-3.0f * dt))
      << "decayed by the step of the frame that took the splash";
  const float before = level;
  // With a zero step the factor exp(0) = 1 keeps the level as it was.
  EXPECT_FLOAT_EQ(tide::UpdateSplashLevel(level, {}, 0.0f), before);
  EXPECT_FLOAT_EQ(level, before) << "a zero step does not decay";
}

// Beats raise the level to "Beat Splash", the audio's onsets to "Audio Splash", alike.
TEST(SplashLevel, BeatsAndOnsetsRaiseToTheirSplashButNeverLower) {
  struct Case {
    float level;
    bool beat;
    float beatSplash;
    bool onset;
    float audioSplash;
    float used;
  };
  const Case cases[] = {
      {0.0f, true, 0.0f, false, 0.0f, 0.0f},   // "Beat Splash" 0: beats do nothing
      {0.6f, true, 0.4f, false, 0.0f, 0.6f},   // maximum, not sum
      {0.2f, true, 0.4f, false, 0.0f, 0.4f},   // raised
      {0.2f, false, 0.9f, false, 0.0f, 0.2f},  // no beat crossed
      {0.3f, false, 0.0f, true, 0.0f, 0.3f},   // "Audio Splash" 0: onsets do nothing
      {0.2f, false, 0.0f, true, 0.7f, 0.7f},   // raised by an onset
      {0.2f, false, 0.0f, false, 0.7f, 0.2f},  // no onset
      {0.2f, true, 0.5f, true, 0.3f, 0.5f},    // both: the larger
  };
  for (const Case& c : cases) {
    float level = c.level;
    tide::SplashCauses causes;
    causes.beatCrossed = c.beat;
    causes.beatSplash = c.beatSplash;
    causes.onset = c.onset;
    causes.audioSplash = c.audioSplash;
    // A zero step leaves no decay, so the returned value is the largest of the level, Beat Splash
    // when a beat crossed and Audio Splash when an onset fired.
    EXPECT_FLOAT_EQ(tide::UpdateSplashLevel(level, causes, 0.0f), c.used)
        << c.level << " " << c.beatSplash << " " << c.audioSplash;
  }
}

}  // namespace
