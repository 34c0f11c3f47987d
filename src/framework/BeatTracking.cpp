/*
 * Turns the host's beat info into a beat position for each frame. ApplyBeatInfo only stores tempo
 * and phase in the BeatState. AdvanceBeat, called once per frame, follows the host's phase once it
 * has moved; otherwise it counts beats at the tempo. It reports beat and bar crossings against the
 * previous frame.
 */
#include "framework/BeatTracking.h"

#include <cmath>

#include "ffgl/QorfxConventions.h"

namespace fx {

namespace {
constexpr float kPhaseLimit = 8388608.0f;  // 2^23
constexpr double kBeatsPerBar = 4.0;
}  // namespace

void ApplyBeatInfo(BeatState& state, float tempo, float barPhase) {
  if (std::isfinite(tempo) && ffgl::IsBeatTempo(tempo)) state.tempo = tempo;
  if (std::isfinite(barPhase))
    state.hostBarPhase = std::fabs(barPhase) < kPhaseLimit ? barPhase - std::floor(barPhase) : 0.0f;
}

BeatFrame AdvanceBeat(BeatState& state, double timeStep) {
  const float p = state.hostBarPhase;
  const float q = state.previousHostBarPhase;
  double position = 0.0;
  if (p != q && q >= 0.0f) {
    // Only a drop of more than half a bar counts as a wrap: 0.9 to 0.1 adds a bar, while 0.9 to
    // 0.5 does not.
    if (q > p + 0.5f) state.barCount += 1.0;  // the host's bar wrapped
    state.hostBeatLive = true;
    position = kBeatsPerBar * p + kBeatsPerBar * state.barCount;
  } else if (state.hostBeatLive) {
    position = kBeatsPerBar * p + kBeatsPerBar * state.barCount;
  } else {
    state.freeBeatCount += static_cast<double>(state.tempo) * timeStep / 60.0;
    position = state.freeBeatCount;
  }

  BeatFrame frame;
  frame.beatPosition = position;
  const double bars = position / kBeatsPerBar;
  frame.barPhase = static_cast<float>(bars - std::floor(bars));
  const double previous = state.previousBeatPosition;
  // The first frame, with previous at -1, reports no crossing.
  if (previous >= 0.0) {
    frame.beatCrossed = std::floor(position) != std::floor(previous);
    frame.barCrossed = std::floor(bars) != std::floor(previous / kBeatsPerBar);
  }
  state.previousHostBarPhase = p;
  state.previousBeatPosition = position;
  return frame;
}

}  // namespace fx
