// DrawContext: the per-instance draw state. It owns the empty vertex array the attribute-less
// full-screen triangle needs and the sampler objects every pass reads through, knows the host
// framebuffer and viewport of the current frame, and puts the GL state back in order at the
// end of each frame.
//
// At frame end the state a frame may change (blending, texture units, samplers, program,
// vertex array, array buffer) goes back to the GL defaults a host expects, whatever the host
// had bound before; the host's framebuffer is bound again. Only the units this context bound
// are unbound, so a steady frame costs a handful of calls. (Texture and target creation, which
// can happen mid-pass, restore what they change instead: see RenderTarget.h.)
//
// Hosts do not always give the default state, so a frame sets what its draws depend on. Blending
// is turned off at the start (a pass that blends sets its own equation and factors). Depth
// test, stencil test, face culling, rasterizer discard and logic op would reject or alter the
// fragments of the full-screen triangle, a colour mask or a polygon mode other than FILL would
// keep it from writing every channel of every pixel: what the host left on is turned off (mask
// all on, FILL) for the whole frame, the composite included, and the host's values come back at
// frame end. Only what differs is set, so a default host costs the queries alone. Sampling
// goes through our own sampler objects, so neither the host's samplers nor its texture
// parameters (the input's filter and wrap) change what we read.
//
// What the host means for its own framebuffer stays its own: its scissor box (our buffers are
// drawn with the scissor test off, the composite with the host's setting, which it gets back)
// and its sRGB encoding (never touched; our buffers are not sRGB, so it does not affect them).
#pragma once

#include <cstdint>

#include "gl/GlApi.h"

namespace fxgl {

// How a pass reads a texture: bilinear, or trilinear through a mip chain; both clamp to edge.
enum class Sampling { Linear, Mipmapped };

struct DrawContext {
  static constexpr int32_t kTrackedUnits = 8;

  GLuint vertexArray = 0;
  GLuint samplers[2] = {0, 0};  // by Sampling
  GLuint outputFramebuffer = 0;
  int32_t highestUnit = -1;
  uint32_t arrayUnitMask = 0;
  GLuint unitSamplers[kTrackedUnits] = {};  // what this frame bound on each unit
  // The 2D texture this frame bound on each unit (0: none or not known), so a pass that reads
  // what the one before bound on the same unit costs no call. Targets are made and let go before
  // a frame's first bind, so no name here is deleted (and perhaps reused) while it is kept.
  GLuint unitTextures[kTrackedUnits] = {};
  int32_t activeUnit = -1;  // the active texture unit as this frame set it; -1: not known
  bool blendOn = false;
  bool arrayBound = false;   // the vertex array is bound for this frame's draws
  bool hostScissor = false;  // the host's scissor test was on at BeginFrame

  // What BeginFrame changed of the host's state, to give back at EndFrame.
  uint32_t hostEnabled = 0;  // bits of kHostCapabilities that were on
  bool hostMaskChanged = false;
  GLboolean hostMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLint hostPolygonMode = GL_FILL;

  // The vertex array and the samplers: false (and nothing kept) when one cannot be made.
  bool Create();
  void Release();
  // Forgets the names without a GL call: they belong to a context that is no longer current.
  void Abandon();

  void BeginFrame(GLuint hostFramebuffer);
  void BindTexture(int32_t unit, GLuint texture, GLenum target, Sampling sampling = Sampling::Linear);
  // Binds `texture` on `unit` with the mip-mapped sampler and builds its mip chain from level 0.
  void BuildMipChain(int32_t unit, GLuint texture);
  // Binds `texture` as the 2D texture of `unit`; false, with the GL error that raises taken
  // back, when it is a texture of another target (rectangle, array, multisample...).
  bool BindTexture2DChecked(int32_t unit, GLuint texture);
  // The host's framebuffer, at the host's viewport.
  void BindOutput(int32_t x, int32_t y, int32_t width, int32_t height);
  void DrawFullscreen();
  // `instances` quads of four vertices, a triangle strip each, whose vertex stage places them.
  void DrawTiles(int32_t instances);
  void BindVertexArray();
  // Makes `unit` the active texture unit, with no call when it already is.
  void ActivateUnit(int32_t unit);
  void BlendOff();
  void BlendPremultiplied();
  void BlendAdditive();
  void BlendScreen();
  void EndFrame();
};

}  // namespace fxgl
