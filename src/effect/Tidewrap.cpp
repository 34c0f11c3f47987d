#include "effect/Tidewrap.h"

#include <string>
#include <vector>

#include "effect/Look.h"
#include "effect/Panel.h"
#include "effect/StyleTable.h"

namespace tide {

namespace {

constexpr const char* kWater = "Water";
constexpr const char* kScene = "Scene";
constexpr const char* kSubject = "Subject";

std::vector<std::string> StyleNames() {
  std::vector<std::string> names;
  for (const StylePreset& preset : kStyles) names.emplace_back(preset.name);
  return names;
}

}  // namespace

Tidewrap::Tidewrap() : fx::FxPlugin(FF_EFFECT) {
  style_ = AddOptionParam("Style", StyleNames(), 0, kWater);
  waterAmount_ = AddFloatParam("Water Amount", 0.75f, 0.0f, 1.0f, kWater);
  spread_ = AddFloatParam("Spread", 0.7f, 0.0f, 1.0f, kWater);
  trail_ = AddFloatParam("Trail", 0.7f, 0.0f, 1.0f, kWater);
  turbulence_ = AddFloatParam("Turbulence", 0.6f, 0.0f, 2.0f, kWater);
  flowUp_ = AddFloatParam("Flow Up", -0.3f, -1.0f, 1.0f, kWater);
  speed_ = AddFloatParam("Speed", 0.6f, 0.0f, 2.0f, kWater);
  holes_ = AddFloatParam("Holes", 0.65f, 0.0f, 1.0f, kWater);
  lace_ = AddFloatParam("Lace", 0.8f, 0.0f, 1.0f, kWater);
  droplets_ = AddFloatParam("Droplets", 0.5f, 0.0f, 1.0f, kWater);
  frontWater_ = AddFloatParam("Front Water", 0.15f, 0.0f, 1.0f, kWater);
  refraction_ = AddFloatParam("Refraction", 0.5f, 0.0f, 1.0f, kWater);
  shine_ = AddFloatParam("Shine", 1.1f, 0.0f, 2.0f, kWater);
  customTint_ = AddColorParam("Custom Tint", 0.55f, 0.85f, 1.0f, kWater);
  splash_ = AddEventParam("Splash", kWater);
  beatSplash_ = AddFloatParam("Beat Splash", 0.0f, 0.0f, 1.0f, kWater);
  background_ = AddOptionParam("Background", OptionLabels(ListOf(kBackgroundOptions)), 0, kScene);
  blueGrade_ = AddFloatParam("Blue Grade", 0.45f, 0.0f, 1.0f, kScene);
  spotlight_ = AddFloatParam("Spotlight", 0.8f, 0.0f, 1.5f, kScene);
  quality_ = AddOptionParam("Quality", OptionLabels(ListOf(kQualityOptions)), 0, kScene);
  subjectKey_ = AddOptionParam("Subject Key", OptionLabels(ListOf(kSubjectKeyOptions)), 0, kSubject);
  keyThreshold_ = AddFloatParam("Key Threshold", 0.35f, 0.0f, 1.0f, kSubject);
  keySoftness_ = AddFloatParam("Key Softness", 0.08f, 0.0f, 0.5f, kSubject);
  mix_ = AddFloatParam("Mix", 1.0f, 0.0f, 1.0f, kSubject);
  // Added after the first controls: hosts keep a saved composition's values by name and index.
  spectrum_ = AddBufferParam("Audio Spectrum", static_cast<uint32_t>(kSpectrumBins), FF_USAGE_FFT, kWater);
  audioSplash_ = AddFloatParam("Audio Splash", 0.0f, 0.0f, 1.0f, kWater);
  ShowControls(false);
}

void Tidewrap::ParamChanged(fx::ParamId id) {
  if (id == style_ || id == background_ || id == subjectKey_) ShowControls(true);
}

void Tidewrap::ShowControls(bool notifyHost) {
  const ShownControls shown = ControlsShown(ParamValue(style_), ParamValue(background_), ParamValue(subjectKey_));
  for (fx::ParamId component = customTint_; component < customTint_ + 3; ++component)
    ShowParam(component, shown.customTint, notifyHost);
  ShowParam(spotlight_, shown.spotlight, notifyHost);
  ShowParam(keyThreshold_, shown.keyThreshold, notifyHost);
  ShowParam(keySoftness_, shown.keySoftness, notifyHost);
}

float Tidewrap::NextSplashLevel(const fx::FxFrame& frame) {
  const std::size_t count = BufferValues(spectrum_, spectrumValues_.data(), spectrumValues_.size());
  SplashCauses causes;
  causes.splashFired = ConsumeTrigger(splash_);
  causes.beatCrossed = frame.beatCrossed;
  causes.beatSplash = ParamValue(beatSplash_);
  causes.onset = onset_.Update(spectrumValues_.data(), count, SampleRate(), frame.timeStep);
  causes.audioSplash = ParamValue(audioSplash_);
  return UpdateSplashLevel(splashLevel_, causes, frame.timeStep);
}

// Memory only: the GL objects were released through DeInitGL while the context was current.
Tidewrap::~Tidewrap() = default;

// CreateResources, ReleaseResources and RenderFrame: FramePipeline.cpp.

}  // namespace tide
