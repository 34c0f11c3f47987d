// The effect's clock over an installation's weeks at 240 Hz: it keeps its step, and the time the
// shaders see stays fine-grained and wraps only once per period.
#include <gtest/gtest.h>

#include <cmath>

#include "effect/EffectTime.h"

namespace {

constexpr float kStep = 1.0f / 240.0f;
constexpr double kThirtyDays = 30.0 * 24.0 * 3600.0;

struct Speed {
  const char* what;
  float value;
};
constexpr Speed kSpeeds[] = {{"default", 0.6f}, {"fastest", 2.0f}, {"slow", 0.05f}};

TEST(EffectTime, TheStepStaysWithinOnePercentAfterThirtyDaysAt240Hz) {
  for (const Speed& speed : kSpeeds) {
    SCOPED_TRACE(speed.what);
    const double expected = static_cast<double>(speed.value * kStep);
    double time = kThirtyDays * speed.value;
    for (int frame = 0; frame < 240; ++frame) {
      const double next = tide::AdvanceEffectTime(time, speed.value, kStep);
      ASSERT_NEAR(next - time, expected, 0.01 * expected) << "frame " << frame;
      time = next;
    }
  }
}

// Resolution is worst just below the wrap, where the float is largest.
TEST(EffectTime, TheShaderTimeMovesSmoothlyWhereItIsCoarsest) {
  const double ulp = std::ldexp(1.0, -10);  // of a float just below 2^14
  for (const Speed& speed : kSpeeds) {
    SCOPED_TRACE(speed.what);
    const double step = static_cast<double>(speed.value * kStep);
    // 29 days in, the ten seconds of frames that end 2 ms before a wrap.
    constexpr int kFrames = 2400;
    const double periods = std::floor(29.0 * 24.0 * 3600.0 * speed.value / tide::kShaderTimePeriod) + 1.0;
    double time = periods * tide::kShaderTimePeriod - kFrames * step - 0.002;
    float previous = tide::ShaderTime(time);
    double total = 0.0;
    for (int frame = 0; frame < kFrames; ++frame) {
      time = tide::AdvanceEffectTime(time, speed.value, kStep);
      const float now = tide::ShaderTime(time);
      const double delta = static_cast<double>(now) - static_cast<double>(previous);
      ASSERT_NEAR(delta, step, ulp) << "frame " << frame;
      total += delta;
      previous = now;
    }
    EXPECT_NEAR(total / kFrames, step, 0.01 * step);
  }
}

TEST(EffectTime, TheShaderTimeWrapsOnlyAtTheEndOfEachPeriod) {
  const double period = tide::kShaderTimePeriod;
  // Effect seconds run at "Speed" (at most 2, 0.6 by default) times the clock's.
  EXPECT_GE(period / 2.0, 2.0 * 3600.0) << "a wrap more often than every two hours at the fastest speed";
  EXPECT_GE(period / 0.6, 7.0 * 3600.0) << "a wrap more often than every seven hours at the default speed";
  struct Case {
    double time;
    float expected;
  };
  const Case cases[] = {
      {0.0, 0.0f},
      {1.25, 1.25f},
      {period - 0.5, static_cast<float>(period - 0.5)},
      {period, 0.0f},
      {period + 0.25, 0.25f},
      {period - 1e-9, 0.0f},  // rounds to the period itself: the start of the next
      {41.0 * period + 3.5, 3.5f},
      {kThirtyDays * 2.0, static_cast<float>(std::fmod(kThirtyDays * 2.0, period))},
  };
  for (const Case& c : cases) {
    const float t = tide::ShaderTime(c.time);
    EXPECT_EQ(t, c.expected) << "at " << c.time;
    EXPECT_GE(t, 0.0f);
    EXPECT_LT(t, static_cast<float>(period));
  }
}

}  // namespace
