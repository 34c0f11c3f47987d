#include "framework/AudioOnset.h"

#include <cmath>

namespace fx {

namespace {

// The kick's body and the bass line; bin 0 (the DC offset) is never read.
constexpr float kBandLowHz = 35.0f;
constexpr float kBandHighHz = 160.0f;
constexpr float kDefaultSampleRate = 44100.0f;
// An onset is a rise to this multiple of the recent level, and above what is still quiet (of
// magnitudes where a full-scale sine gives about 1).
constexpr float kRiseOverAverage = 1.6f;
constexpr float kQuietLevel = 0.01f;
// Of the level this frame, how much must be new: a slow swell is no hit.
constexpr float kNewShare = 0.25f;
constexpr float kAverageSeconds = 0.8f;
// At most one onset per this time: the attack of one hit spans a few frames.
constexpr float kRefractorySeconds = 0.2f;

}  // namespace

float AudioOnset::LowBandLevel(const float* spectrum, std::size_t count, uint32_t sampleRate) {
  if (spectrum == nullptr || count < 2) return -1.0f;
  const float rate = sampleRate != 0 ? static_cast<float>(sampleRate) : kDefaultSampleRate;
  const float binHz = 0.5f * rate / static_cast<float>(count);
  float sum = 0.0f;
  std::size_t used = 0;
  // Bins whose centre lies in the band; at least bin 1, for spectra too coarse to hold one.
  for (std::size_t k = 1; k < count; ++k) {
    const float centre = (static_cast<float>(k) + 0.5f) * binHz;
    if (centre > kBandHighHz && used > 0) break;
    if (centre < kBandLowHz && k + 1 < count) continue;
    const float magnitude = spectrum[k];
    if (!(magnitude >= 0.0f) || !std::isfinite(magnitude)) return -1.0f;
    sum += magnitude;
    ++used;
  }
  return sum / static_cast<float>(used);
}

bool AudioOnset::Update(const float* spectrum, std::size_t count, uint32_t sampleRate, float timeStep) {
  const float level = count == bins_ ? LowBandLevel(spectrum, count, sampleRate) : -1.0f;
  if (!(level >= 0.0f) || !std::isfinite(level)) {
    primed_ = false;
    return false;
  }
  const float step = timeStep > 0.0f ? timeStep : 0.0f;
  if (!primed_) {
    primed_ = true;
    previous_ = level;
    average_ = level;
    sinceOnset_ = 0.0f;  // one refractory time for the average to learn the sound
    return false;
  }
  sinceOnset_ = std::fmin(sinceOnset_ + step, kRefractorySeconds);
  const float rise = level - previous_;
  const bool onset = rise > kNewShare * level && level > kRiseOverAverage * average_ + kQuietLevel &&
                     sinceOnset_ >= kRefractorySeconds;
  average_ += (level - average_) * (1.0f - std::exp(-step / kAverageSeconds));
  previous_ = level;
  if (onset) sinceOnset_ = 0.0f;
  return onset;
}

}  // namespace fx
