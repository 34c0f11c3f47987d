// FxFrame: what the frame loop hands the effect for one frame. Built on the stack of
// ProcessOpenGL and valid only during RenderFrame.
#pragma once

#include <cstdint>

namespace fx {

struct FxFrame {
  uint32_t inputTexture = 0;  // host's GL_TEXTURE_2D input; 0 for a source
  float maxU = 1.0f;          // used fraction of the input texture: Width / HardwareWidth
  float maxV = 1.0f;
  float tapMaxU = 1.0f;  // the largest coordinate a bilinear tap may read without the padding
  float tapMaxV = 1.0f;
  uint32_t inputWidth = 0;
  uint32_t inputHeight = 0;
  int32_t outputX = 0;  // the host's viewport origin in its framebuffer
  int32_t outputY = 0;
  uint32_t outputWidth = 0;  // the host's viewport, or the input size when that is 0
  uint32_t outputHeight = 0;
  double time = 0.0;  // seconds, this frame's step included
  float timeStep = 0.0f;
  float tempo = 120.0f;   // beats per minute
  float barPhase = 0.0f;  // 0 <= phase < 1 inside a bar of 4 beats
  double beatPosition = 0.0;
  bool beatCrossed = false;
  bool barCrossed = false;
  uint32_t frameIndex = 0;
};

}  // namespace fx
