// DrawContext: the per-instance draw state. It owns the empty vertex array the attribute-less
// full-screen triangle needs, knows the host framebuffer of the current frame, and puts the
// GL state back in order at the end of each frame.
//
// At frame end the state a frame may change (blending, texture units, program, vertex array,
// array buffer) goes back to the GL defaults a host expects, whatever the host had bound
// before; the host's framebuffer is bound again. Only the units this context bound are
// unbound, so a steady frame costs a handful of calls. (Texture and target creation, which
// can happen mid-pass, restore what they change instead: see RenderTarget.h.)
//
// The one exception is the scissor test, which hosts may leave on: our own buffers are drawn
// with it off, the output with the host's setting, and the host gets its setting back.
#pragma once

#include <cstdint>

#include "gl/GlApi.h"

namespace fxgl {

struct DrawContext {
  GLuint vertexArray = 0;
  GLuint outputFramebuffer = 0;
  int32_t highestUnit = -1;
  uint32_t arrayUnitMask = 0;
  bool blendOn = false;
  bool hostScissor = false;  // the host's scissor test was on at BeginFrame

  bool CreateVertexArray();
  void ReleaseVertexArray();

  void BeginFrame(GLuint hostFramebuffer);
  void BindTexture(int32_t unit, GLuint texture, GLenum target);
  void BindOutput(int32_t width, int32_t height);
  void DrawFullscreen();
  void BlendOff();
  void BlendPremultiplied();
  void BlendAdditive();
  void BlendScreen();
  void EndFrame();
};

}  // namespace fxgl
