// The audio onset detector on synthetic spectra, frame by frame at 60 fps: what a host's FFT
// buffer holds for a steady tone, kicks, silence and broken data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "framework/AudioOnset.h"

namespace {

constexpr std::size_t kBins = 512;
constexpr uint32_t kRate = 48000;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kBinHz = 0.5f * kRate / kBins;  // 46.9 Hz

std::size_t Bin(float hz) { return static_cast<std::size_t>(hz / kBinHz); }

// A kick: a thump around 60-120 Hz that starts at full level and dies away in a tenth of a second.
void AddKick(std::vector<float>& spectrum, float sinceKick) {
  if (sinceKick < 0.0f) return;
  const float level = std::exp(-sinceKick / 0.06f);
  spectrum[Bin(60.0f)] += 0.9f * level;
  spectrum[Bin(110.0f)] += 0.6f * level;
  spectrum[Bin(180.0f)] += 0.2f * level;
}

// A little noise everywhere, as a quiet room under a microphone gives: deterministic.
void AddHiss(std::vector<float>& spectrum, int frame) {
  for (std::size_t k = 0; k < spectrum.size(); ++k)
    spectrum[k] += 0.004f * static_cast<float>((k * 7919u + static_cast<std::size_t>(frame) * 104729u) % 100u) / 100.0f;
}

// Feeds `frames` spectra made by `make` (frame index -> spectrum); returns the onset frames.
std::vector<int> OnsetFrames(int frames, const std::function<std::vector<float>(int)>& make, uint32_t rate = kRate) {
  fx::AudioOnset onset(kBins);
  std::vector<int> onsets;
  for (int f = 0; f < frames; ++f) {
    const std::vector<float> spectrum = make(f);
    if (onset.Update(spectrum.empty() ? nullptr : spectrum.data(), spectrum.size(), rate, kStep)) onsets.push_back(f);
  }
  return onsets;
}

// Kicks every half second from 0.25 s on, under a steady tone and hiss.
std::vector<float> KickEveryHalfSecond(int frame) {
  std::vector<float> s(kBins, 0.0f);
  AddHiss(s, frame);
  s[Bin(440.0f)] += 0.5f;  // a steady note above the band
  const float t = static_cast<float>(frame) * kStep;
  const float sinceKick = std::fmod(t - 0.25f + 1.0f, 0.5f);
  if (t >= 0.25f) AddKick(s, sinceKick);
  return s;
}

TEST(AudioOnset, TableOfSpectra) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const int frames = 240;  // four seconds
  const struct {
    const char* what;
    std::function<std::vector<float>(int)> make;
    std::size_t onsets;
  } cases[] = {
      {"silence", [](int) { return std::vector<float>(kBins, 0.0f); }, 0},
      {"hiss alone",
       [](int f) {
         std::vector<float> s(kBins, 0.0f);
         AddHiss(s, f);
         return s;
       },
       0},
      {"a loud steady tone in the band, with hiss",
       [](int f) {
         std::vector<float> s(kBins, 0.0f);
         AddHiss(s, f);
         s[Bin(80.0f)] += 0.8f;
         return s;
       },
       0},
      {"a steady bass that wavers by 3% every frame",
       [](int f) {
         std::vector<float> s(kBins, 0.0f);
         s[Bin(90.0f)] = 0.5f * (1.0f + 0.03f * ((f % 2) ? 1.0f : -1.0f));
         return s;
       },
       0},
      {"a kick every half second", KickEveryHalfSecond, 8},
      {"kicks over a steady bass note",
       [](int f) {
         std::vector<float> s = KickEveryHalfSecond(f);
         s[Bin(70.0f)] += 0.4f;
         return s;
       },
       8},
      {"kicks in a spectrum one bin short",
       [](int f) {
         std::vector<float> s = KickEveryHalfSecond(f);
         s.pop_back();
         return s;
       },
       0},
      {"no spectrum at all", [](int) { return std::vector<float>(); }, 0},
      {"kicks whose band holds NaN",
       [&](int f) {
         std::vector<float> s = KickEveryHalfSecond(f);
         s[Bin(60.0f)] = nan;
         return s;
       },
       0},
      {"kicks whose band holds infinity",
       [&](int f) {
         std::vector<float> s = KickEveryHalfSecond(f);
         s[Bin(110.0f)] = inf;
         return s;
       },
       0},
      {"kicks whose band holds a negative magnitude",
       [](int f) {
         std::vector<float> s = KickEveryHalfSecond(f);
         s[Bin(60.0f)] = -1.0f;
         return s;
       },
       0},
      {"kicks with NaN only far above the band (not read)",
       [&](int f) {
         std::vector<float> s = KickEveryHalfSecond(f);
         s[Bin(5000.0f)] = nan;
         return s;
       },
       8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OnsetFrames(frames, c.make).size(), c.onsets) << c.what;
  }
}

TEST(AudioOnset, EachKickGivesOneOnsetOnItsFirstFrame) {
  const std::vector<int> onsets = OnsetFrames(240, KickEveryHalfSecond);
  ASSERT_EQ(onsets.size(), 8u);
  for (std::size_t i = 0; i < onsets.size(); ++i) {
    // Kick i starts at 0.25 + 0.5 i s: frame 15 + 30 i (within a frame of rounding).
    EXPECT_NEAR(onsets[i], 15 + 30 * static_cast<int>(i), 1) << "kick " << i;
  }
}

// A hit whose attack spans several frames (a host's FFT window smears it) is still one onset.
TEST(AudioOnset, ASlowAttackIsOneOnset) {
  const std::vector<int> onsets = OnsetFrames(120, [](int f) {
    std::vector<float> s(kBins, 0.0f);
    const int since = f - 30;
    if (since >= 0 && since < 4) s[Bin(70.0f)] = 0.25f * static_cast<float>(since + 1);  // 4 frames up
    if (since >= 4) s[Bin(70.0f)] = std::exp(-static_cast<float>(since - 4) * kStep / 0.1f);
    return s;
  });
  EXPECT_EQ(onsets.size(), 1u);
}

// Without a sample rate from the host the detector takes 44.1 kHz, where 60 Hz is still in the band.
TEST(AudioOnset, NoSampleRateStillFindsKicks) { EXPECT_EQ(OnsetFrames(240, KickEveryHalfSecond, 0).size(), 8u); }

// After broken data the first good frame primes the history, so a loud steady tone that was
// there all along does not count as a hit when the data comes back.
TEST(AudioOnset, RecoversFromBrokenFramesWithoutAFalseHit) {
  fx::AudioOnset onset(kBins);
  std::vector<float> tone(kBins, 0.0f);
  tone[Bin(80.0f)] = 0.9f;
  std::vector<float> broken = tone;
  broken[Bin(80.0f)] = std::numeric_limits<float>::quiet_NaN();
  int onsets = 0;
  for (int f = 0; f < 60; ++f) {
    const std::vector<float>& s = f >= 20 && f < 25 ? broken : tone;
    onsets += onset.Update(s.data(), s.size(), kRate, kStep) ? 1 : 0;
  }
  EXPECT_EQ(onsets, 0);
}

}  // namespace
