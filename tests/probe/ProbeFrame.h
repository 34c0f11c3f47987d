// What the probe plugin records of each frame, read by host-level tests through the probe's
// extra export. Plain C so the host side needs none of the plugin's headers.
#pragma once

#include <cstdint>

extern "C" {

struct QorFXProbeFrame {
  uint32_t inputTexture;
  float maxU;
  float maxV;
  uint32_t inputWidth;
  uint32_t inputHeight;
  uint32_t outputWidth;
  uint32_t outputHeight;
  double time;
  float timeStep;
  float tempo;
  float barPhase;
  double beatPosition;
  uint8_t beatCrossed;
  uint8_t barCrossed;
  uint8_t eventFired;  // ConsumeTrigger of the probe's event parameter in this frame
  uint32_t frameIndex;
};

// Copies up to `capacity` of the recorded frames (oldest first) and returns how many were
// recorded in all. QorFXProbeReset forgets them.
typedef uint32_t (*QorFXProbeFramesFunc)(QorFXProbeFrame* frames, uint32_t capacity);
typedef void (*QorFXProbeResetFunc)();

}  // extern "C"

// The probe's parameters, one of each kind; the colour takes three indices.
namespace probe {
enum ParamIndex : uint32_t {
  kFloat = 0,   // "Level": default -0.3, range -1..1
  kOption = 1,  // "Mode": "A", "B", "C", "D", default entry 1
  kBool = 2,    // "Enabled": on
  kEvent = 3,   // "Kick"
  kText = 4,    // "Caption": "hello"
  kRed = 5,     // "Fill": 0.25, 0.5, 0.75; cleared into the host's framebuffer each frame
  kGreen = 6,
  kBlue = 7,
  kParamCount = 8,
};
}  // namespace probe
