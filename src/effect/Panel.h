// Which controls the host's panel shows: a control is hidden while, under the current option
// values, the shaders' formulas leave the picture the same whatever its value, and shown again
// when it can change it. Hiding changes no value.
#pragma once

namespace tide {

struct ShownControls {
  bool customTint = true;    // the tint of the "Custom" style only
  bool spotlight = true;     // the stage's light: drawn behind on "Blue Stage", reflected by metal
  bool keyThreshold = true;  // read by the luma and screen keys
  bool keySoftness = true;
};

// From the stored values of "Style", "Background" and "Subject Key".
ShownControls ControlsShown(float styleValue, float backgroundValue, float subjectKeyValue);

}  // namespace tide
