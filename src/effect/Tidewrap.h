// Tidewrap: the liquid effect. Declares the controls and keeps the frame pipeline's GL records
// and running state. The controls' values live in the
// framework's registry; everything here survives DeInitGL except the GL objects.
#pragma once

#include <array>
#include <cstdint>

#include "effect/BufferSizes.h"
#include "effect/CompositePrograms.h"
#include "effect/Options.h"
#include "effect/Passes.h"
#include "effect/PipelineTargets.h"
#include "framework/AudioOnset.h"
#include "framework/FxPlugin.h"

namespace tide {

// What every pass of a frame shares.
struct FrameSetup {
  Size2 output;
  Size2 simulation;  // SizeRule::Simulation
  Size2 field;       // SizeRule::Field
  float aspect = 1.0f;
  float splash = 0.0f;
  float time = 0.0f;  // ShaderTime of the effect's clock
  bool fieldFromNoise = false;
};

// The length of the audio spectrum asked of the host: bins of 43 to 47 Hz at the usual sample
// rates, so the low band the splashes follow spans two to four of them.
constexpr std::size_t kSpectrumBins = 512;

class Tidewrap final : public fx::FxPlugin {
 public:
  Tidewrap();
  ~Tidewrap() override;

  const char* GetShortName() override { return "Tidewrap"; }

 protected:
  bool CreateResources() override;
  void ReleaseResources() override;
  void AbandonResources() override;
  bool RenderFrame(const fx::FxFrame& frame) override;
  void ParamChanged(fx::ParamId id) override;

 private:
  // The panel shows only the controls that can change the picture under the current options.
  void ShowControls(bool notifyHost);
  // This frame's splash level, from the "Splash" button, the beats and the audio's onsets.
  float NextSplashLevel(const fx::FxFrame& frame);
  // True when the key changed in a way no motion explains: another "Subject Key", or "Key
  // Threshold" or "Key Softness" moved further in one frame than a slider's drag. Notes the
  // values for the next frame.
  bool MatteJumped();
  // `still`: last frame's matte is drawn again from this input, so the wake sees no motion.
  void DrawMatte(const fx::FxFrame& frame, const FrameSetup& setup, bool still);
  void DrawWake(const fx::FxFrame& frame, const FrameSetup& setup);
  void DrawWarp(const FrameSetup& setup);
  // How fast the lace rises with "Flow Up".
  float LaceDrift() const { return 0.6f * ParamValue(flowUp_); }
  void DrawNoise(const FrameSetup& setup);
  void DrawFieldMask(const FrameSetup& setup);
  void DrawField(const FrameSetup& setup);
  void DrawMask(const FrameSetup& setup);
  void DrawComposite(const fx::FxFrame& frame, const FrameSetup& setup);
  // After the composite: builds one of its programs ahead of need (CompositePrograms.h).
  void PrepareAhead(CompositeUniforms u, bool fetch);

  // The entry an option control selects, as its list's enum.
  template <typename Option>
  Option OptionOf(fx::ParamId id) const {
    return static_cast<Option>(fx::OptionIndex(ParamValue(id)));
  }

  // Controls, in the order the host lists them.
  fx::ParamId style_ = -1;
  fx::ParamId waterAmount_ = -1;
  fx::ParamId spread_ = -1;
  fx::ParamId trail_ = -1;
  fx::ParamId turbulence_ = -1;
  fx::ParamId flowUp_ = -1;
  fx::ParamId speed_ = -1;
  fx::ParamId holes_ = -1;
  fx::ParamId lace_ = -1;
  fx::ParamId droplets_ = -1;
  fx::ParamId frontWater_ = -1;
  fx::ParamId refraction_ = -1;
  fx::ParamId shine_ = -1;
  fx::ParamId customTint_ = -1;  // red; green and blue follow
  fx::ParamId splash_ = -1;
  fx::ParamId beatSplash_ = -1;
  fx::ParamId background_ = -1;
  fx::ParamId blueGrade_ = -1;
  fx::ParamId spotlight_ = -1;
  fx::ParamId quality_ = -1;
  fx::ParamId subjectKey_ = -1;
  fx::ParamId keyThreshold_ = -1;
  fx::ParamId keySoftness_ = -1;
  fx::ParamId mix_ = -1;
  fx::ParamId spectrum_ = -1;
  fx::ParamId audioSplash_ = -1;

  // Frame pipeline: programs from CreateResources, targets from the first frame.
  PassPrograms passes_;
  CompositePrograms compositePrograms_;  // the composite specialised by background and key
  PipelineTargets targets_;
  int32_t wakePassesSinceRestart_ = 0;
  int32_t lastKey_ = -1;  // "Subject Key" of the last frame; -1 before the first
  float lastThreshold_ = 0.0f;
  float lastSoftness_ = 0.0f;
  double effectTime_ = 0.0;  // seconds scaled by "Speed"; never reset (EffectTime.h)

  float splashLevel_ = 0.0f;
  fx::AudioOnset onset_{kSpectrumBins};
  std::array<float, kSpectrumBins> spectrumValues_{};  // this frame's copy of the host's spectrum
};

}  // namespace tide
