// Sound for plugins that listen: a file's first sound stream read through ffmpeg as it plays,
// and the stage that gives every buffer parameter with FFT usage the spectrum at each frame's
// time (the sample rate first, then one value per element, as many as the plugin declares).
// Without sound the buffers hold silence.
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "ffglhost/FrameLoop.h"
#include "media/ChildProcess.h"

namespace host {

constexpr uint32_t kAudioSampleRate = 44100;

// Mono samples of a file at kAudioSampleRate, read forward only.
class AudioStream {
 public:
  bool Open(const std::string& path, std::string& error);
  // `count` samples from sample `first` on (zeros past the end or before the start); `first`
  // must not go backwards. False when ffmpeg fails mid-way.
  bool Samples(long long first, size_t count, float* out);
  void Close();

 private:
  ChildProcess ffmpeg_;
  bool ended_ = true;
  std::vector<float> held_;  // samples from heldFirst_ on
  long long heldFirst_ = 0;
};

// The magnitudes of `samples` (a power-of-two count) under a Hann window, bin k at
// k·rate/count, scaled so a full-scale sine reads about 1 in its bin. `scratch` is reused.
void Spectrum(const std::vector<float>& samples, std::vector<std::complex<float>>& scratch,
              std::vector<float>& magnitudes);

class AudioSpectrumStage : public FrameStage {
 public:
  // The buffers of `session` that take audio; `stream` may be null (silence).
  AudioSpectrumStage(EffectSession& session, AudioStream* stream);
  bool Active() const { return !buffers_.empty(); }
  bool Before(EffectSession& session, FrameState& state, std::string& error) override;

 private:
  struct Buffer {
    uint32_t index = 0;
    uint32_t elements = 0;
  };
  std::vector<Buffer> buffers_;
  AudioStream* stream_;
  size_t window_ = 0;  // samples per spectrum: a power of two, twice the largest buffer at least
  bool started_ = false;
  std::vector<float> samples_;
  std::vector<std::complex<float>> scratch_;
  std::vector<float> magnitudes_;
};

}  // namespace host
