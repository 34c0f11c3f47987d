/*
 * Checks the two beat helpers. ApplyBeatInfo stores a host's tempo and bar phase in a BeatState,
 * and AdvanceBeat moves that state on by a time step and returns a BeatFrame. A rejected tempo
 * leaves the default of 120, and a phase is reduced to its fraction. While the host phase moves,
 * the beat position follows it at four beats per bar, counting wrapped bars. Once it stops moving,
 * the position stops too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/BeatTracking.h"

namespace {

// Both 1 and 1000 are rejected, so the accepted range is open at both ends. Any rejected tempo
// leaves a fresh state's 120.
TEST(BeatTracking, TempoOutsideOpenRangeOrNotFiniteIsIgnored) {
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float tempo, stored;
  };
  const Case cases[] = {{140.0f, 140.0f}, {1.5f, 1.5f},      {999.0f, 999.0f}, {0.5f, 120.0f},
                        {1.0f, 120.0f},   {1000.0f, 120.0f}, {NAN, 120.0f},    {kInf, 120.0f}};
  for (const Case& c : cases) {
    fx::BeatState state;
    fx::ApplyBeatInfo(state, c.tempo, 0.0f);
    EXPECT_EQ(state.tempo, c.stored) << c.tempo;
  }
}

// The fraction is taken toward minus infinity, so -0.25 gives 0.75. At 9000000 a float has no
// fractional bits left, because it lies above 2^23, so the fraction is 0.
TEST(BeatTracking, PhaseIsReducedToItsFraction) {
  struct Case {
    float phase, stored;
  };
  const Case cases[] = {{1.25f, 0.25f}, {-0.25f, 0.75f}, {0.5f, 0.5f}, {9000000.0f, 0.0f}, {-9000000.0f, 0.0f}};
  for (const Case& c : cases) {
    fx::BeatState state;
    fx::ApplyBeatInfo(state, 120.0f, c.phase);
    EXPECT_FLOAT_EQ(state.hostBarPhase, c.stored) << c.phase;
  }
  // A NaN arriving after a good phase must not overwrite the 0.4 already stored.
  fx::BeatState state;
  fx::ApplyBeatInfo(state, 120.0f, 0.4f);
  fx::ApplyBeatInfo(state, 120.0f, NAN);
  EXPECT_FLOAT_EQ(state.hostBarPhase, 0.4f) << "a non-finite phase keeps the stored one";
}

// Phases 0.7, 0.8, 0.9 and 0.05 give positions 3.2, 3.6 and 4.2, which are four times the phase
// plus four per wrapped bar. The wrap from 0.9 to 0.05 crosses both beat 4 and a bar.
TEST(BeatTracking, HostPhaseTakesOverAndCountsWrappedBars) {
  fx::BeatState state;
  const float phases[] = {0.7f, 0.8f, 0.9f, 0.05f};
  fx::BeatFrame frames[4];
  for (int i = 0; i < 4; ++i) {
    fx::ApplyBeatInfo(state, 120.0f, phases[i]);
    frames[i] = fx::AdvanceBeat(state, 1.0 / 60.0);
  }
  // First frame: the phase has not moved yet, so the beat runs free at 120 per minute.
  EXPECT_NEAR(frames[0].beatPosition, 2.0 / 60.0, 1e-12);
  EXPECT_FALSE(frames[0].beatCrossed);
  // The jump from 2/60 to 3.2 passes whole beats, so frame 1 reports a beat crossing.
  EXPECT_NEAR(frames[1].beatPosition, 3.2, 1e-6);
  EXPECT_NEAR(frames[2].beatPosition, 3.6, 1e-6);
  EXPECT_NEAR(frames[3].beatPosition, 4.2, 1e-6);
  const bool beat[] = {false, true, false, true};
  const bool bar[] = {false, false, false, true};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(frames[i].beatCrossed, beat[i]) << "frame " << i;
    EXPECT_EQ(frames[i].barCrossed, bar[i]) << "frame " << i;
  }
  EXPECT_NEAR(frames[3].barPhase, 0.05f, 1e-6f);
}

// The first call only primes the state. The second phase change makes the host phase live, and the
// frames after it must not add free-running time.
TEST(BeatTracking, StandingHostPhaseStopsTheBeat) {
  fx::BeatState state;
  fx::ApplyBeatInfo(state, 120.0f, 0.1f);
  fx::AdvanceBeat(state, 0.1);
  fx::ApplyBeatInfo(state, 120.0f, 0.2f);
  const double moving = fx::AdvanceBeat(state, 0.1).beatPosition;
  // Once live, a phase that stops changing leaves the position where it is: no free running.
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(fx::AdvanceBeat(state, 0.1).beatPosition, moving);
}

}  // namespace
