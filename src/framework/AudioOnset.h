// Onsets of the kick and the bass in the host's audio spectrum: the frames where the energy of
// the low band jumps well above its recent level. Plain CPU work on a few bins per frame.
//
// The spectrum is the FFT buffer a host fills (usage FFT): magnitudes of bins spaced evenly
// from 0 Hz to half the sample rate. A steady sound makes no onset, however loud; one hit makes
// one, as a refractory time follows each. A spectrum of another length than declared, or with a
// value in the band that is not a finite non-negative number, makes none and restarts the
// history, so the next good frame only primes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fx {

class AudioOnset {
 public:
  // The length of the spectrum the host was asked for.
  explicit AudioOnset(std::size_t bins) : bins_(bins) {}

  // One frame: `timeStep` seconds after the previous one. `sampleRate` 0 (none sent) is taken
  // as 44100 Hz. True on a frame that starts an onset.
  bool Update(const float* spectrum, std::size_t count, uint32_t sampleRate, float timeStep);

  // The band's mean magnitude, or a negative value when the spectrum cannot be read.
  static float LowBandLevel(const float* spectrum, std::size_t count, uint32_t sampleRate);

 private:
  std::size_t bins_;
  bool primed_ = false;
  float previous_ = 0.0f;  // last frame's band level
  float average_ = 0.0f;   // the band level over the last second or so
  float sinceOnset_ = 0.0f;
};

}  // namespace fx
