#include "gl/DrawContext.h"

#include "gl/GlFunctions.h"

namespace fxgl {

bool DrawContext::CreateVertexArray() {
  if (vertexArray == 0) gl.glGenVertexArrays(1, &vertexArray);
  return vertexArray != 0;
}

void DrawContext::ReleaseVertexArray() {
  if (vertexArray != 0) gl.glDeleteVertexArrays(1, &vertexArray);
  vertexArray = 0;
}

void DrawContext::BeginFrame(GLuint hostFramebuffer) {
  outputFramebuffer = hostFramebuffer;
  hostScissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  if (hostScissor) glDisable(GL_SCISSOR_TEST);
  highestUnit = -1;
  blendOn = false;
}

void DrawContext::BindTexture(int32_t unit, GLuint texture, GLenum target) {
  gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(target, texture);
  if (target == GL_TEXTURE_2D_ARRAY) arrayUnitMask |= 1u << (static_cast<uint32_t>(unit) % 32u);
  if (unit > highestUnit) highestUnit = unit;
}

void DrawContext::BindOutput(int32_t width, int32_t height) {
  gl.glBindFramebuffer(GL_FRAMEBUFFER, outputFramebuffer);
  glViewport(0, 0, width, height);
  if (hostScissor) glEnable(GL_SCISSOR_TEST);
}

void DrawContext::DrawFullscreen() {
  gl.glBindVertexArray(vertexArray);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void DrawContext::BlendOff() {
  if (blendOn) glDisable(GL_BLEND);
  blendOn = false;
}

void DrawContext::BlendPremultiplied() {
  glEnable(GL_BLEND);
  gl.glBlendEquation(GL_FUNC_ADD);
  gl.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  blendOn = true;
}

void DrawContext::BlendAdditive() {
  glEnable(GL_BLEND);
  gl.glBlendEquation(GL_FUNC_ADD);
  gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  blendOn = true;
}

void DrawContext::BlendScreen() {
  glEnable(GL_BLEND);
  gl.glBlendEquation(GL_FUNC_ADD);
  gl.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  blendOn = true;
}

void DrawContext::EndFrame() {
  glDisable(GL_BLEND);
  gl.glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ZERO);
  blendOn = false;
  for (int32_t unit = highestUnit; unit >= 0; --unit) {
    gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, 0);
    if (arrayUnitMask & (1u << (static_cast<uint32_t>(unit) % 32u))) glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  }
  arrayUnitMask = 0;
  gl.glActiveTexture(GL_TEXTURE0);
  highestUnit = -1;
  gl.glUseProgram(0);
  gl.glBindVertexArray(0);
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, outputFramebuffer);
  if (hostScissor) glEnable(GL_SCISSOR_TEST);
  hostScissor = false;
}

}  // namespace fxgl
