/*
 * Tests NextTimeStep, which picks each frame's step from the setting, a clock reading and the
 * previous reading, which it updates. A negative previous reading marks the first frame, which
 * gets 1/60. Measured steps are capped at 0.1, and backward or unusable readings give 1/60. A
 * positive setting from ParseFixedTimeStep replaces the measured step and is capped the same way.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/TimeStep.h"

namespace {

// A negative setting means "measure from the clock"; ParseFixedTimeStep returns it for text it
// rejects.
constexpr double kMeasured = -1.0;  // setting of an absent FXQOR_FIXED_DT

TEST(TimeStep, FirstFrameGetsOneSixtiethAndStartsTheClock) {
  double lastClock = -1.0;
  EXPECT_DOUBLE_EQ(fx::NextTimeStep(kMeasured, 12.0, lastClock), 1.0 / 60.0);
  EXPECT_EQ(lastClock, 12.0);
}

TEST(TimeStep, MeasuredStepIsClampedAndNeverNegative) {
  struct Case {
    double last, now, step;
  };
  // A 0.5 s stall yields 0.1, while a reading equal to the last one yields exactly zero.
  const Case cases[] = {
      {1.0, 1.02, 0.02},       // ordinary frame
      {1.0, 1.5, 0.1},         // a stall is limited to 0.1
      {1.0, 0.9, 1.0 / 60.0},  // clock went backwards
      {1.0, 1.0, 0.0},         // same reading: no time passes
      {1.0, NAN, 1.0 / 60.0},  // unusable reading
  };
  for (const Case& c : cases) {
    double lastClock = c.last;
    EXPECT_NEAR(fx::NextTimeStep(kMeasured, c.now, lastClock), c.step, 1e-12) << c.last << " -> " << c.now;
  }
}

TEST(TimeStep, FixedSettingOverridesTheClock) {
  struct Case {
    const char* text;
    double step;  // negative: the measured step (1/32 here) stays
  };
  // The parse takes the leading decimal, so the trailing "xyz" is ignored. The measured step here,
  // 1.03125 - 1.0 = 0.03125, is exact in binary, so it compares with DOUBLE_EQ. "0.5" shows the
  // fixed step is capped at 0.1 like a measured one.
  const Case cases[] = {{"0.02", 0.02}, {"0.5", 0.1}, {"0.0625", 0.0625}, {" +0.02xyz", 0.02},
                        {"abc", -1.0},  {"0", -1.0},  {"-1", -1.0},       {"", -1.0}};
  for (const Case& c : cases) {
    const double setting = fx::ParseFixedTimeStep(c.text);
    double lastClock = 1.0;
    const double step = fx::NextTimeStep(setting, 1.03125, lastClock);
    EXPECT_DOUBLE_EQ(step, c.step < 0.0 ? 0.03125 : c.step) << '"' << c.text << '"';
    EXPECT_EQ(lastClock, 1.03125) << "the clock reading is taken either way";
  }
  EXPECT_EQ(fx::ParseFixedTimeStep(nullptr), -1.0) << "absent variable";
}

}  // namespace
