/*
 * Implements the frame discipline of DrawContext. Create makes the vertex array and both samplers
 * once. BeginFrame records and turns off the host state a full-screen draw depends on. The bind
 * and blend calls remember what this frame set, so a repeat costs no GL call. EndFrame unbinds
 * only the units up to highestUnit and gives back what BeginFrame recorded. Calls must come in the
 * order BeginFrame, binds and draws, EndFrame: the caches (activeUnit, unitTextures, arrayBound,
 * blendOn) hold only between the two, and the gl table must be loaded before Create.
 */
#include "gl/DrawContext.h"

#include "gl/GlFunctions.h"

namespace fxgl {

namespace {

// The capabilities a frame turns off while it draws when the host left them on.
constexpr GLenum kHostCapabilities[] = {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_RASTERIZER_DISCARD,
                                        GL_COLOR_LOGIC_OP};

// Magnification is always linear, so only the min filter tells the two samplers apart;
// clamp-to-edge keeps a read at the border from pulling in the opposite edge.
void SetSampling(GLuint sampler, GLenum minFilter) {
  gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// Names already made are kept, so a second call only retries what is still zero; both samplers
// come from one glGenSamplers call, and their parameters are set only when both names came back.
bool DrawContext::Create() {
  if (vertexArray == 0) gl.glGenVertexArrays(1, &vertexArray);
  if (samplers[0] == 0) {
    gl.glGenSamplers(2, samplers);
    if (samplers[0] != 0 && samplers[1] != 0) {
      SetSampling(samplers[static_cast<int>(Sampling::Linear)], GL_LINEAR);
      SetSampling(samplers[static_cast<int>(Sampling::Mipmapped)], GL_LINEAR_MIPMAP_LINEAR);
    }
  }
  // One missing object fails the whole context, and Release deletes what was made so no half-built
  // state is kept. Example: the vertex array is made but both samplers are 0, so the array is
  // deleted and Create returns false.
  if (vertexArray == 0 || samplers[0] == 0 || samplers[1] == 0) {
    Release();
    return false;
  }
  return true;
}

void DrawContext::Release() {
  if (vertexArray != 0) gl.glDeleteVertexArrays(1, &vertexArray);
  // Both samplers go in one call even when only one name is non-zero; GL ignores the name 0.
  if (samplers[0] != 0 || samplers[1] != 0) gl.glDeleteSamplers(2, samplers);
  Abandon();
}

void DrawContext::Abandon() {
  vertexArray = 0;
  samplers[0] = samplers[1] = 0;
}

// The previous frame's caches are dropped because the host may change any binding between frames;
// blending is disabled without a query, so blendOn starts from a known false.
void DrawContext::BeginFrame(GLuint hostFramebuffer) {
  outputFramebuffer = hostFramebuffer;
  hostScissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  if (hostScissor) glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  blendOn = false;

  hostEnabled = 0;
  // Bit i of hostEnabled stands for kHostCapabilities[i], and EndFrame re-enables by the same
  // index, so the array order ties the two loops together.
  for (uint32_t i = 0; i < sizeof kHostCapabilities / sizeof kHostCapabilities[0]; ++i) {
    if (glIsEnabled(kHostCapabilities[i]) == GL_TRUE) {
      glDisable(kHostCapabilities[i]);
      hostEnabled |= 1u << i;
    }
  }
  glGetBooleanv(GL_COLOR_WRITEMASK, hostMask);
  // Example: a host mask of (1,1,0,1) gives hostMaskChanged true, the mask is forced all on, and
  // EndFrame puts (1,1,0,1) back.
  hostMaskChanged = !(hostMask[0] && hostMask[1] && hostMask[2] && hostMask[3]);
  if (hostMaskChanged) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Starts at FILL so that a context which does not answer the query leaves the mode alone; only
  // the first value is judged.
  GLint polygonMode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  hostPolygonMode = polygonMode[0];
  if (hostPolygonMode != GL_FILL) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  // highestUnit -1 gives EndFrame no unit to unbind; activeUnit -1 makes the first ActivateUnit
  // issue its call, since the host's active unit is not known.
  highestUnit = -1;
  arrayBound = false;
  for (GLuint& texture : unitTextures) texture = 0;
  activeUnit = -1;
}

void DrawContext::ActivateUnit(int32_t unit) {
  if (unit == activeUnit) return;
  gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  activeUnit = unit;
}

// The texture call is skipped only when a tracked unit already holds the same non-zero 2D name;
// units 8 and up, other targets and texture 0 always reach GL. Example: unit 2 holding texture 7,
// then BindTexture(2, 7, GL_TEXTURE_2D) makes no texture call.
void DrawContext::BindTexture(int32_t unit, GLuint texture, GLenum target, Sampling sampling) {
  const bool tracked = unit < kTrackedUnits;
  if (!(tracked && target == GL_TEXTURE_2D && texture != 0 && unitTextures[unit] == texture)) {
    ActivateUnit(unit);
    glBindTexture(target, texture);
    // Another target's binding leaves the unit's 2D texture as it was, but not known here.
    if (tracked) unitTextures[unit] = target == GL_TEXTURE_2D ? texture : 0;
  }
  // Records array binds so that EndFrame also unbinds GL_TEXTURE_2D_ARRAY there; the modulo keeps
  // the shift within 32 bits, so unit 33 shares bit 1.
  if (target == GL_TEXTURE_2D_ARRAY) arrayUnitMask |= 1u << (static_cast<uint32_t>(unit) % 32u);
  // A unit's sampler is bound once a frame; EndFrame unbinds it again.
  const GLuint sampler = samplers[static_cast<int>(sampling)];
  // Untracked units rebind their sampler every time; tracked ones only when it differs.
  if (unit >= kTrackedUnits || unitSamplers[unit] != sampler) {
    gl.glBindSampler(static_cast<GLuint>(unit), sampler);
    if (unit < kTrackedUnits) unitSamplers[unit] = sampler;
  }
  // highestUnit is where EndFrame's unbind loop starts.
  if (unit > highestUnit) highestUnit = unit;
}

// Reads the binding back to learn whether GL refused a texture of another target; ActivateUnit is
// needed because BindTexture skips activation on a cache hit, and the query reads the active unit.
bool DrawContext::BindTexture2DChecked(int32_t unit, GLuint texture) {
  BindTexture(unit, texture, GL_TEXTURE_2D);
  ActivateUnit(unit);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  if (static_cast<GLuint>(bound) == texture) return true;
  // Clears the cache so the next bind of this unit goes to GL instead of trusting a name GL
  // refused.
  if (unit < kTrackedUnits) unitTextures[unit] = 0;
  // The failed bind raised GL_INVALID_OPERATION; the host must not find it. The loop is bounded
  // for a lost context, which keeps answering an error.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  return false;
}

// ActivateUnit again, because BindTexture may have skipped it, and glGenerateMipmap acts on the
// active unit's 2D binding.
void DrawContext::BuildMipChain(int32_t unit, GLuint texture) {
  BindTexture(unit, texture, GL_TEXTURE_2D, Sampling::Mipmapped);
  ActivateUnit(unit);
  gl.glGenerateMipmap(GL_TEXTURE_2D);
  // Our sampler decides how it is read; the texture's own filter is set to match.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

// The scissor test comes back on only for drawing into the host's framebuffer; our buffers are
// drawn with it off.
void DrawContext::BindOutput(int32_t x, int32_t y, int32_t width, int32_t height) {
  gl.glBindFramebuffer(GL_FRAMEBUFFER, outputFramebuffer);
  glViewport(x, y, width, height);
  if (hostScissor) glEnable(GL_SCISSOR_TEST);
}

void DrawContext::BindVertexArray() {
  // Once a frame: nothing between our draws binds another.
  if (!arrayBound) gl.glBindVertexArray(vertexArray);
  arrayBound = true;
}

// Three vertices and no attributes: the vertex stage must place the covering triangle from the
// vertex index.
void DrawContext::DrawFullscreen() {
  BindVertexArray();
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void DrawContext::DrawTiles(int32_t instances) {
  BindVertexArray();
  gl.glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, instances);
}

// No call when blending has not been turned on since BeginFrame.
void DrawContext::BlendOff() {
  if (blendOn) glDisable(GL_BLEND);
  blendOn = false;
}

// Premultiplied over: colour and alpha are both src + dst*(1-srcAlpha).
void DrawContext::BlendPremultiplied() {
  glEnable(GL_BLEND);
  gl.glBlendEquation(GL_FUNC_ADD);
  gl.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  blendOn = true;
}

// Additive colour, src + dst; the alpha factors ZERO and ONE keep the destination's alpha.
void DrawContext::BlendAdditive() {
  glEnable(GL_BLEND);
  gl.glBlendEquation(GL_FUNC_ADD);
  gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  blendOn = true;
}

// Screen per colour channel, src + dst*(1-src); alpha blends as premultiplied over.
void DrawContext::BlendScreen() {
  glEnable(GL_BLEND);
  gl.glBlendEquation(GL_FUNC_ADD);
  gl.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  blendOn = true;
}

// Blend state goes back to the GL defaults (off, ADD, ONE/ZERO) unconditionally, whatever the
// passes set.
void DrawContext::EndFrame() {
  glDisable(GL_BLEND);
  gl.glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ZERO);
  blendOn = false;
  // Walking down ends on unit 0, so the ActivateUnit(0) below costs no call whenever a unit was
  // used.
  for (int32_t unit = highestUnit; unit >= 0; --unit) {
    ActivateUnit(unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (unit < kTrackedUnits) unitTextures[unit] = 0;
    if (arrayUnitMask & (1u << (static_cast<uint32_t>(unit) % 32u))) glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    // Untracked units are always unbound from their sampler, tracked ones only when this frame
    // bound one.
    if (unit >= kTrackedUnits || unitSamplers[unit] != 0) gl.glBindSampler(static_cast<GLuint>(unit), 0);
    if (unit < kTrackedUnits) unitSamplers[unit] = 0;
  }
  arrayUnitMask = 0;
  ActivateUnit(0);
  // Unknown again after handing back GL_TEXTURE0, since the host may change the active unit before
  // the next BeginFrame.
  activeUnit = -1;
  highestUnit = -1;
  gl.glUseProgram(0);
  gl.glBindVertexArray(0);
  arrayBound = false;
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Rebinds the host framebuffer even when the frame ended on one of our targets.
  gl.glBindFramebuffer(GL_FRAMEBUFFER, outputFramebuffer);
  if (hostScissor) glEnable(GL_SCISSOR_TEST);
  hostScissor = false;

  for (uint32_t i = 0; i < sizeof kHostCapabilities / sizeof kHostCapabilities[0]; ++i)
    if (hostEnabled & (1u << i)) glEnable(kHostCapabilities[i]);
  hostEnabled = 0;
  if (hostMaskChanged) glColorMask(hostMask[0], hostMask[1], hostMask[2], hostMask[3]);
  hostMaskChanged = false;
  if (hostPolygonMode != GL_FILL) glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(hostPolygonMode));
  hostPolygonMode = GL_FILL;
}

}  // namespace fxgl
