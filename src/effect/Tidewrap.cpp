/*
 * Registers the effect's host controls in the constructor, in a fixed order that hosts rely on to
 * match saved values, and keeps the ParamId of each. The visibility of the custom tint, spotlight
 * and key controls is worked out from Style, Background and Subject Key once at construction,
 * without notifying the host, and again, notifying it, whenever one of those three changes.
 * NextSplashLevel runs once per frame: it gathers the splash event, the beat crossing, an onset
 * found in the spectrum buffer and the two splash amounts, and updates the splash level held
 * between frames.
 */
#include "effect/Tidewrap.h"

#include <string>
#include <utility>
#include <vector>

#include "effect/Controls.h"
#include "effect/Look.h"
#include "effect/Panel.h"
#include "effect/StyleTable.h"

namespace tide {

namespace {

// Names in kStyles order, so a stored option index is the index of its preset in the table.
std::vector<std::string> StyleNames() {
  std::vector<std::string> names;
  for (const StylePreset& preset : kStyles) names.emplace_back(preset.name);
  return names;
}

}  // namespace

Tidewrap::Tidewrap() : fx::FxPlugin(FF_EFFECT) {
  const auto addFloat = [this](const FloatControl& c) {
    return AddFloatParam(c.name, c.value, c.minimum, c.maximum, c.group);
  };
  const auto addOption = [this](const OptionControl& c, const std::vector<std::string>& labels) {
    return AddOptionParam(c.name, labels, c.value, c.group);
  };
  // Style's labels come from the style table, so adding a preset adds an option.
  style_ = addOption(kStyle, StyleNames());
  // "Water Amount" to "Shine", in the host's order.
  const std::pair<fx::ParamId*, const FloatControl*> waterFloats[] = {{&waterAmount_, &kWaterAmount},
                                                                      {&spread_, &kSpread},
                                                                      {&trail_, &kTrail},
                                                                      {&turbulence_, &kTurbulence},
                                                                      {&flowUp_, &kFlowUp},
                                                                      {&speed_, &kSpeed},
                                                                      {&holes_, &kHoles},
                                                                      {&lace_, &kLace},
                                                                      {&droplets_, &kDroplets},
                                                                      {&frontWater_, &kFrontWater},
                                                                      {&refraction_, &kRefraction},
                                                                      {&shine_, &kShine}};
  // Each pair writes the returned id through its pointer, in array order, so the twelve floats
  // reach the host in the listed order.
  for (const auto& [id, control] : waterFloats) *id = addFloat(*control);
  customTint_ =
      AddColorParam(kCustomTint.name, kCustomTint.red, kCustomTint.green, kCustomTint.blue, kCustomTint.group);
  splash_ = AddEventParam("Splash", kWaterGroup);
  beatSplash_ = addFloat(kBeatSplash);
  background_ = addOption(kBackground, OptionLabels(ListOf(kBackgroundOptions)));
  blueGrade_ = addFloat(kBlueGrade);
  spotlight_ = addFloat(kSpotlight);
  quality_ = addOption(kQuality, OptionLabels(ListOf(kQualityOptions)));
  subjectKey_ = addOption(kSubjectKey, OptionLabels(ListOf(kSubjectKeyOptions)));
  keyThreshold_ = addFloat(kKeyThreshold);
  keySoftness_ = addFloat(kKeySoftness);
  mix_ = addFloat(kMix);
  // Added after the first controls: hosts keep a saved composition's values by name and index.
  spectrum_ = AddBufferParam("Audio Spectrum", static_cast<uint32_t>(kSpectrumBins), FF_USAGE_FFT, kWaterGroup);
  audioSplash_ = addFloat(kAudioSplash);
  // Sets the initial visibility from the default values without notifying the host.
  ShowControls(false);
}

void Tidewrap::ParamChanged(fx::ParamId id) {
  // Only these three controls feed ControlsShown, so no other change can alter what is shown.
  if (id == style_ || id == background_ || id == subjectKey_) ShowControls(true);
}

void Tidewrap::ShowControls(bool notifyHost) {
  const ShownControls shown = ControlsShown(ParamValue(style_), ParamValue(background_), ParamValue(subjectKey_));
  // The colour control spans three consecutive ids starting at customTint_; all three are shown or
  // hidden together.
  for (fx::ParamId component = customTint_; component < customTint_ + 3; ++component)
    ShowParam(component, shown.customTint, notifyHost);
  ShowParam(spotlight_, shown.spotlight, notifyHost);
  ShowParam(keyThreshold_, shown.keyThreshold, notifyHost);
  ShowParam(keySoftness_, shown.keySoftness, notifyHost);
}

float Tidewrap::NextSplashLevel(const fx::FxFrame& frame) {
  // count is how many values were read, which may be fewer than the array holds; the onset
  // detector is given count, not the array's size.
  const std::size_t count = BufferValues(spectrum_, spectrumValues_.data(), spectrumValues_.size());
  SplashCauses causes;
  causes.splashFired = ConsumeTrigger(splash_);
  causes.beatCrossed = frame.beatCrossed;
  causes.beatSplash = ParamValue(beatSplash_);
  // The onset is measured over this frame's spectrum with the host's sample rate and the frame's
  // time step.
  causes.onset = onset_.Update(spectrumValues_.data(), count, SampleRate(), frame.timeStep);
  causes.audioSplash = ParamValue(audioSplash_);
  // splashLevel_ is a member, so the level carries over from one frame to the next.
  return UpdateSplashLevel(splashLevel_, causes, frame.timeStep);
}

// Memory only: the GL objects were released through DeInitGL while the context was current.
Tidewrap::~Tidewrap() = default;

// CreateResources, ReleaseResources and RenderFrame: FramePipeline.cpp.

}  // namespace tide
