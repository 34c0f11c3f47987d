/*
 * Feeds an FFGL plugin's audio buffer parameters with the spectrum of a sound file, frame by
 * frame. AudioStream runs ffmpeg to decode the file into mono 32-bit floats at kAudioSampleRate on
 * its stdout. Samples hands out windows by absolute sample index, holding read samples from
 * heldFirst_ on and only ever reading forward. Spectrum applies a Hann window and an in-place
 * radix-2 FFT to give n/2 magnitudes. AudioSpectrumStage sizes one window for the largest buffer,
 * and before each frame it fills every buffer's elements with the window that starts at the
 * frame's time.
 */
#include "media/AudioSpectrum.h"

#include <algorithm>
#include <cmath>

namespace host {

bool AudioStream::Open(const std::string& path, std::string& error) {
  // Closing first ends any earlier child and empties the held samples, so a reopened stream starts
  // at sample 0.
  Close();
  const std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel",
                                         "error",  "-i",       "file:" + path, "-vn",
                                         "-ac",    "1",        "-ar",          std::to_string(kAudioSampleRate),
                                         "-f",     "f32le",    "pipe:1"};
  if (!ffmpeg_.Start(args, false, true, error)) {
    error = "cannot read the sound of " + path + ": " + error;
    return false;
  }
  // Only a successful start clears ended_; after a failure, Samples gives silence.
  ended_ = false;
  return true;
}

void AudioStream::Close() {
  if (ffmpeg_.Running()) {
    ffmpeg_.Kill();
    ffmpeg_.Wait();
  }
  ended_ = true;
  held_.clear();
  heldFirst_ = 0;
}

bool AudioStream::Samples(long long first, size_t count, float* out) {
  // Samples before `first` are no longer needed.
  if (first > heldFirst_) {
    // The drop is capped at what is held; the rest of the gap is read and discarded below.
    const size_t drop =
        static_cast<size_t>(std::min<long long>(first - heldFirst_, static_cast<long long>(held_.size())));
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(drop));
    heldFirst_ += static_cast<long long>(drop);
    // Skipped ahead beyond what was held (a dropped stretch): read and forget it.
    float skipped[1024];
    while (heldFirst_ < first && !ended_) {
      const size_t n = static_cast<size_t>(std::min<long long>(first - heldFirst_, 1024));
      if (!ffmpeg_.ReadExactly(skipped, n * sizeof(float)))
        ended_ = true;
      else
        heldFirst_ += static_cast<long long>(n);
    }
    // If the stream ended inside the gap, heldFirst_ still moves to `first`, keeping the empty
    // held buffer aligned with the request.
    if (heldFirst_ < first) heldFirst_ = first;
  }
  const long long last = first + static_cast<long long>(count);
  // Reads in chunks of at most 4096 samples until the held samples reach `last`.
  while (!ended_ && heldFirst_ + static_cast<long long>(held_.size()) < last) {
    const size_t n =
        static_cast<size_t>(std::min<long long>(last - heldFirst_ - static_cast<long long>(held_.size()), 4096));
    const size_t at = held_.size();
    held_.resize(at + n);
    // The stream's last partial chunk is lost to silence: a few milliseconds at its very end.
    if (!ffmpeg_.ReadExactly(held_.data() + at, n * sizeof(float))) {
      // A failed read leaves nothing of the partial chunk.
      held_.resize(at);
      ended_ = true;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const long long at = first + static_cast<long long>(i) - heldFirst_;
    // Any sample outside what is held reads as 0, including those before heldFirst_, since the
    // stream does not go back.
    out[i] = at >= 0 && at < static_cast<long long>(held_.size()) ? held_[static_cast<size_t>(at)] : 0.0f;
  }
  return true;
}

// n must be a power of two for the bit-reversal and butterflies. An empty input gives no
// magnitudes.
void Spectrum(const std::vector<float>& samples, std::vector<std::complex<float>>& x, std::vector<float>& magnitudes) {
  const size_t n = samples.size();
  x.resize(n);
  constexpr double kPi = 3.14159265358979323846;
  double windowSum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    // A Hann window; its sum goes into the scale below.
    const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(n));
    windowSum += w;
    x[i] = std::complex<float>(static_cast<float>(samples[i] * w), 0.0f);
  }
  // Iterative radix-2: bit-reversed order, then butterflies.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * kPi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<float> u = x[i + k];
        const std::complex<float> v = x[i + k + len / 2] * std::complex<float>(w);
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
  magnitudes.resize(n / 2);
  // Scaling by 2 over the window's sum makes a sine of amplitude A at a bin's centre read about A
  // in that bin.
  const float scale = windowSum > 0.0 ? static_cast<float>(2.0 / windowSum) : 0.0f;
  for (size_t k = 0; k < n / 2; ++k) magnitudes[k] = std::abs(x[k]) * scale;
}

AudioSpectrumStage::AudioSpectrumStage(EffectSession& session, AudioStream* stream) : stream_(stream) {
  uint32_t largest = 0;
  for (const ParameterInfo& p : session.Parameters())
    if (TakesAudio(p)) {
      buffers_.push_back(Buffer{p.index, p.elements});
      largest = std::max(largest, p.elements);
    }
  // The smallest power of two at least twice the largest buffer, so the n/2 bins cover every
  // element: a largest buffer of 256 gives a 512-sample window. With no audio buffers the window
  // is 2.
  window_ = 2;
  while (window_ < 2u * static_cast<size_t>(largest)) window_ <<= 1;
  samples_.assign(window_, 0.0f);
  magnitudes_.assign(window_ / 2, 0.0f);
  scratch_.reserve(window_);
}

bool AudioSpectrumStage::Before(EffectSession& session, FrameState& state, std::string& error) {
  PluginHost& plugin = session.Host();
  const FFInstanceID instance = session.Instance();
  // The sample rate is sent once, before the first buffers.
  if (!started_) plugin.SetSampleRate(instance, kAudioSampleRate);
  const bool sound = stream_ != nullptr && state.seconds >= 0.0;
  // Silence stays silence: sent once.
  if (!sound && started_) return true;
  if (sound) {
    // The window that starts at the frame's time.
    const long long first = static_cast<long long>(std::floor(state.seconds * kAudioSampleRate));
    if (!stream_->Samples(first, window_, samples_.data())) {
      error = "the sound stopped";
      return false;
    }
    Spectrum(samples_, scratch_, magnitudes_);
  }
  started_ = true;
  for (const Buffer& b : buffers_)
    for (uint32_t e = 0; e < b.elements; ++e)
      plugin.SetElement(instance, b.index, e, sound && e < magnitudes_.size() ? magnitudes_[e] : 0.0f);
  return true;
}

}  // namespace host
