// Beat tracking: follows the host's bar phase when it moves, and otherwise runs a free beat
// at the current tempo, so a host without beat info still gets beats at 120 per minute.
#pragma once

namespace fx {

struct BeatState {
  float tempo = 120.0f;                // beats per minute
  float hostBarPhase = 0.0f;           // latest phase from the host
  float previousHostBarPhase = -1.0f;  // phase seen by the previous frame; -1: none yet
  bool hostBeatLive = false;           // once the host's phase has moved, it leads for good
  double barCount = 0.0;               // whole bars counted from host phase wraps
  double freeBeatCount = 0.0;
  double previousBeatPosition = -1.0;  // -1: none yet
};

struct BeatFrame {
  double beatPosition = 0.0;
  float barPhase = 0.0f;
  bool beatCrossed = false;
  bool barCrossed = false;
};

// The host's beat info: a tempo outside the range beat info carries (ffgl::IsBeatTempo) or not
// finite is ignored; a finite phase is reduced to its fraction (0 beyond 2^23, where a float
// has no fraction left).
void ApplyBeatInfo(BeatState& state, float tempo, float barPhase);

// Advances the beat by one frame of `timeStep` seconds.
BeatFrame AdvanceBeat(BeatState& state, double timeStep);

}  // namespace fx
