#include "effect/Panel.h"

#include "effect/Look.h"
#include "effect/Options.h"
#include "framework/ParamRegistry.h"

namespace tide {

ShownControls ControlsShown(float styleValue, float backgroundValue, float subjectKeyValue) {
  ShownControls shown;
  shown.customTint = StyleTakesCustomTint(styleValue);
  // stage() is the blue stage's background and the environment a metal style reflects on
  // every background.
  const auto background = static_cast<Background>(fx::OptionIndex(backgroundValue));
  shown.spotlight = background == Background::BlueStage || ResolveStyle(styleValue, Rgb{}, 1.0f).metal > 0.0f;
  // matteOf reads the threshold and the softness only for the keys it computes; the input's
  // alpha and the whole picture take neither.
  const auto key = static_cast<SubjectKey>(fx::OptionIndex(subjectKeyValue));
  const bool keyed = key == SubjectKey::BrightSubject || key == SubjectKey::DarkSubject ||
                     key == SubjectKey::GreenScreen || key == SubjectKey::BlueScreen;
  shown.keyThreshold = keyed;
  shown.keySoftness = keyed;
  return shown;
}

}  // namespace tide
