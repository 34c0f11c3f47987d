/*
 * Snapshots, resets and compares the GL state a plugin could leave changed. CaptureGlState reads
 * bindings, pipeline switches, the host's own items and each texture unit's bindings into named
 * text pairs. DefaultGlState lists the expected values for the first group under the same names
 * and spellings, and SetDefaultGlState puts the current context into those values plus the host's
 * own items. GlStateChanges compares two lists by name into "name: from -> to" lines, and
 * TakeGlErrors drains the error queue.
 */
#include "ffglhost/GlState.h"

#include <cstdio>
#include <map>

#include "ffglhost/HostGlFunctions.h"

namespace host {

namespace {

// Null for any value not listed, so callers print the number instead. A stencil op of 0 prints as
// GL_ZERO, the name it shares with that op.
const char* EnumName(GLint value) {
  switch (value) {
    case GL_ZERO: return "GL_ZERO";
    case GL_ONE: return "GL_ONE";
    case GL_SRC_COLOR: return "GL_SRC_COLOR";
    case GL_ONE_MINUS_SRC_COLOR: return "GL_ONE_MINUS_SRC_COLOR";
    case GL_SRC_ALPHA: return "GL_SRC_ALPHA";
    case GL_ONE_MINUS_SRC_ALPHA: return "GL_ONE_MINUS_SRC_ALPHA";
    case GL_DST_ALPHA: return "GL_DST_ALPHA";
    case GL_ONE_MINUS_DST_ALPHA: return "GL_ONE_MINUS_DST_ALPHA";
    case GL_DST_COLOR: return "GL_DST_COLOR";
    case GL_ONE_MINUS_DST_COLOR: return "GL_ONE_MINUS_DST_COLOR";
    case GL_FUNC_ADD: return "GL_FUNC_ADD";
    case GL_FUNC_SUBTRACT: return "GL_FUNC_SUBTRACT";
    case GL_FUNC_REVERSE_SUBTRACT: return "GL_FUNC_REVERSE_SUBTRACT";
    case GL_MIN: return "GL_MIN";
    case GL_MAX: return "GL_MAX";
    case GL_NEVER: return "GL_NEVER";
    case GL_LESS: return "GL_LESS";
    case GL_EQUAL: return "GL_EQUAL";
    case GL_LEQUAL: return "GL_LEQUAL";
    case GL_GREATER: return "GL_GREATER";
    case GL_NOTEQUAL: return "GL_NOTEQUAL";
    case GL_GEQUAL: return "GL_GEQUAL";
    case GL_ALWAYS: return "GL_ALWAYS";
    case GL_CW: return "GL_CW";
    case GL_CCW: return "GL_CCW";
    case GL_POINT: return "GL_POINT";
    case GL_LINE: return "GL_LINE";
    case GL_FILL: return "GL_FILL";
    case GL_KEEP: return "GL_KEEP";
    case GL_REPLACE: return "GL_REPLACE";
    case GL_INCR: return "GL_INCR";
    case GL_DECR: return "GL_DECR";
    case GL_INVERT: return "GL_INVERT";
    default: return nullptr;
  }
}

// Appends each reading to `out` in call order as text, so two lists compare as strings.
struct Capture {
  GlState& out;
  void Int(const char* name, GLenum query) {
    GLint v = 0;
    glGetIntegerv(query, &v);
    out.emplace_back(name, std::to_string(v));
  }
  void Enum(const char* name, GLenum query) {
    GLint v = 0;
    glGetIntegerv(query, &v);
    const char* text = EnumName(v);
    out.emplace_back(name, text != nullptr ? text : std::to_string(v));
  }
  void Boolean(const char* name, GLenum query) {
    GLboolean v = GL_FALSE;
    glGetBooleanv(query, &v);
    out.emplace_back(name, v ? "true" : "false");
  }
  void Enabled(const char* name, GLenum capability) {
    out.emplace_back(name, glIsEnabled(capability) == GL_TRUE ? "enabled" : "disabled");
  }
  // `count` must stay at most 4, the size of the array the query fills.
  void Ints(const char* name, GLenum query, int count) {
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(query, v);
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::to_string(v[i]);
    out.emplace_back(name, text);
  }
};

// Texture targets a plugin may bind, with their binding queries.
struct Target {
  GLenum binding;
  const char* name;
};
// Each binding query with the label used in "unit N <label> texture" items; the targets
// SetDefaultGlState unbinds are the same.
constexpr Target kTextureTargets[] = {{GL_TEXTURE_BINDING_1D, "1D"},
                                      {GL_TEXTURE_BINDING_2D, "2D"},
                                      {GL_TEXTURE_BINDING_3D, "3D"},
                                      {GL_TEXTURE_BINDING_1D_ARRAY, "1D array"},
                                      {GL_TEXTURE_BINDING_2D_ARRAY, "2D array"},
                                      {GL_TEXTURE_BINDING_RECTANGLE, "rectangle"},
                                      {GL_TEXTURE_BINDING_CUBE_MAP, "cube map"},
                                      {GL_TEXTURE_BINDING_CUBE_MAP_ARRAY, "cube map array"},
                                      {GL_TEXTURE_BINDING_BUFFER, "buffer"},
                                      {GL_TEXTURE_BINDING_2D_MULTISAMPLE, "2D multisample"},
                                      {GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY, "2D multisample array"}};

// Per-unit bindings are listed only when something is bound, so an item of that kind missing
// from either side means nothing bound.
bool IsUnitItem(const std::string& name) { return name.compare(0, 5, "unit ") == 0; }

// Spelled as Capture::Ints spells "viewport", four numbers joined by single spaces, so equal
// viewports compare equal.
std::string ViewportText(const FFGLViewportStruct& v) {
  return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.width) + " " +
         std::to_string(v.height);
}

}  // namespace

GlState CaptureGlState() {
  GlState state;
  Capture c{state};
  c.Int("program", GL_CURRENT_PROGRAM);
  // Kept as an enum to restore after the unit scan, and stored as an index, e.g. GL_TEXTURE3 as
  // "3".
  GLint active = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  state.emplace_back("active texture unit", std::to_string(active - GL_TEXTURE0));
  c.Int("vertex array", GL_VERTEX_ARRAY_BINDING);
  c.Int("array buffer", GL_ARRAY_BUFFER_BINDING);
  c.Int("element array buffer", GL_ELEMENT_ARRAY_BUFFER_BINDING);
  c.Int("uniform buffer", GL_UNIFORM_BUFFER_BINDING);
  c.Int("draw indirect buffer", GL_DRAW_INDIRECT_BUFFER_BINDING);
  c.Int("pixel pack buffer", GL_PIXEL_PACK_BUFFER_BINDING);
  c.Int("pixel unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING);
  c.Int("transform feedback buffer", GL_TRANSFORM_FEEDBACK_BUFFER_BINDING);
  c.Int("copy read buffer", GL_COPY_READ_BUFFER_BINDING);
  c.Int("copy write buffer", GL_COPY_WRITE_BUFFER_BINDING);
  // Room for two values, as the query can return one for front and one for back faces; only the
  // first is recorded.
  GLint polygonMode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  const char* mode = EnumName(polygonMode[0]);
  state.emplace_back("polygon mode", mode != nullptr ? mode : std::to_string(polygonMode[0]));
  c.Enabled("cull face", GL_CULL_FACE);
  c.Enum("front face", GL_FRONT_FACE);
  c.Enabled("blend", GL_BLEND);
  c.Enum("blend equation rgb", GL_BLEND_EQUATION_RGB);
  c.Enum("blend equation alpha", GL_BLEND_EQUATION_ALPHA);
  c.Enum("blend src rgb", GL_BLEND_SRC_RGB);
  c.Enum("blend src alpha", GL_BLEND_SRC_ALPHA);
  c.Enum("blend dst rgb", GL_BLEND_DST_RGB);
  c.Enum("blend dst alpha", GL_BLEND_DST_ALPHA);
  c.Enabled("depth test", GL_DEPTH_TEST);
  c.Boolean("depth mask", GL_DEPTH_WRITEMASK);
  c.Enum("depth func", GL_DEPTH_FUNC);
  GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  std::string maskText;
  // Example: a mask of true, true, true, false reads "RGB-".
  for (int i = 0; i < 4; ++i) maskText += mask[i] ? "RGBA"[i] : '-';
  state.emplace_back("colour mask", maskText);
  c.Enabled("stencil test", GL_STENCIL_TEST);
  c.Enabled("rasterizer discard", GL_RASTERIZER_DISCARD);
  c.Enabled("logic op", GL_COLOR_LOGIC_OP);
  c.Int("draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING);
  c.Int("read framebuffer", GL_READ_FRAMEBUFFER_BINDING);
  c.Ints("viewport", GL_VIEWPORT, 4);

  // The host's own items: expected back as the host set them.
  c.Enabled("scissor test", GL_SCISSOR_TEST);
  // DefaultGlState lists none of these host items, so GlStateChanges compares them only when the
  // expected list is itself a capture.
  c.Ints("scissor box", GL_SCISSOR_BOX, 4);
  c.Enum("stencil func", GL_STENCIL_FUNC);
  c.Int("stencil ref", GL_STENCIL_REF);
  c.Int("stencil value mask", GL_STENCIL_VALUE_MASK);
  c.Int("stencil write mask", GL_STENCIL_WRITEMASK);
  c.Enum("stencil fail", GL_STENCIL_FAIL);
  c.Enum("stencil depth fail", GL_STENCIL_PASS_DEPTH_FAIL);
  c.Enum("stencil depth pass", GL_STENCIL_PASS_DEPTH_PASS);
  c.Enum("stencil back func", GL_STENCIL_BACK_FUNC);
  c.Int("stencil back write mask", GL_STENCIL_BACK_WRITEMASK);
  c.Int("unpack alignment", GL_UNPACK_ALIGNMENT);
  c.Int("pack alignment", GL_PACK_ALIGNMENT);
  c.Int("unpack row length", GL_UNPACK_ROW_LENGTH);
  c.Int("pack row length", GL_PACK_ROW_LENGTH);
  c.Enabled("framebuffer sRGB", GL_FRAMEBUFFER_SRGB);

  GLint units = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  // Each unit is made active in turn to read its bindings; only nonzero ones are listed, so a unit
  // with nothing bound adds no items.
  for (GLint unit = 0; unit < units; ++unit) {
    hostGl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    const std::string prefix = "unit " + std::to_string(unit) + " ";
    for (const Target& t : kTextureTargets) {
      GLint bound = 0;
      glGetIntegerv(t.binding, &bound);
      if (bound != 0) state.emplace_back(prefix + t.name + " texture", std::to_string(bound));
    }
    GLint sampler = 0;
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    if (sampler != 0) state.emplace_back(prefix + "sampler", std::to_string(sampler));
  }
  // Without this the capture would leave the last unit active and change the state it reports.
  hostGl.glActiveTexture(static_cast<GLenum>(active));
  return state;
}

// No unit items are listed, so any texture or sampler bound after a reset shows as a change from
// 0. The blend factors go through EnumName so their spelling matches a capture.
GlState DefaultGlState(uint32_t hostFramebuffer, const FFGLViewportStruct& viewport) {
  const std::string fbo = std::to_string(hostFramebuffer);
  return {{"program", "0"},
          {"active texture unit", "0"},
          {"vertex array", "0"},
          {"array buffer", "0"},
          {"element array buffer", "0"},
          {"uniform buffer", "0"},
          {"draw indirect buffer", "0"},
          {"pixel pack buffer", "0"},
          {"pixel unpack buffer", "0"},
          {"transform feedback buffer", "0"},
          {"polygon mode", "GL_FILL"},
          {"cull face", "disabled"},
          {"front face", "GL_CCW"},
          {"blend", "disabled"},
          {"blend equation rgb", "GL_FUNC_ADD"},
          {"blend equation alpha", "GL_FUNC_ADD"},
          {"blend src rgb", EnumName(GL_ONE)},
          {"blend src alpha", EnumName(GL_ONE)},
          {"blend dst rgb", EnumName(GL_ZERO)},
          {"blend dst alpha", EnumName(GL_ZERO)},
          {"depth test", "disabled"},
          {"depth mask", "true"},
          {"depth func", "GL_LESS"},
          {"colour mask", "RGBA"},
          {"stencil test", "disabled"},
          {"rasterizer discard", "disabled"},
          {"logic op", "disabled"},
          {"draw framebuffer", fbo},
          {"read framebuffer", fbo},
          {"viewport", ViewportText(viewport)}};
}

// Texture units come first, as their loop switches the active unit; unit 0 is made active
// afterwards to match "active texture unit" 0.
void SetDefaultGlState(uint32_t hostFramebuffer, const FFGLViewportStruct& viewport) {
  GLint units = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  for (GLint unit = 0; unit < units; ++unit) {
    hostGl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_1D_ARRAY, GL_TEXTURE_2D_ARRAY,
                          GL_TEXTURE_RECTANGLE, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BUFFER,
                          GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_2D_MULTISAMPLE_ARRAY})
      glBindTexture(target, 0);
    // glBindSampler takes the unit number, not a GL_TEXTUREn enum.
    hostGl.glBindSampler(static_cast<GLuint>(unit), 0);
  }
  hostGl.glActiveTexture(GL_TEXTURE0);
  hostGl.glUseProgram(0);
  hostGl.glBindVertexArray(0);
  for (GLenum buffer :
       {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_UNIFORM_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_PIXEL_PACK_BUFFER,
        GL_PIXEL_UNPACK_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER, GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER})
    hostGl.glBindBuffer(buffer, 0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);
  hostGl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  hostGl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_RASTERIZER_DISCARD);
  glDisable(GL_COLOR_LOGIC_OP);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_SCISSOR_TEST);
  // ~0u sets every bit of the stencil masks.
  glStencilFunc(GL_ALWAYS, 0, ~0u);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glStencilMask(~0u);
  // 4 and 0 are GL's initial pixel store values.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // GL_FRAMEBUFFER binds both draw and read, which DefaultGlState expects to be the same
  // framebuffer.
  hostGl.glBindFramebuffer(GL_FRAMEBUFFER, hostFramebuffer);
  const auto x = static_cast<GLint>(viewport.x), y = static_cast<GLint>(viewport.y);
  const auto w = static_cast<GLsizei>(viewport.width), h = static_cast<GLsizei>(viewport.height);
  glViewport(x, y, w, h);
  // The scissor box follows the viewport even with the test disabled, so a captured box matches
  // it.
  glScissor(x, y, w, h);
}

// Items are matched by name. An expected item missing from `actual` is skipped unless it is a unit
// item, which is then taken as "0". Unit items found only in `actual` are reported from "0", e.g.
// "unit 1 2D texture: 0 -> 7". Changes follow the expected list's order, and new unit items come
// after.
std::vector<std::string> GlStateChanges(const GlState& expected, const GlState& actual) {
  std::map<std::string, std::string> now(actual.begin(), actual.end());
  std::map<std::string, std::string> was(expected.begin(), expected.end());
  std::vector<std::string> changes;
  auto report = [&](const std::string& name, const std::string& from, const std::string& to) {
    if (from != to) changes.push_back(name + ": " + from + " -> " + to);
  };
  for (const auto& item : expected) {
    auto it = now.find(item.first);
    if (it != now.end()) {
      report(item.first, item.second, it->second);
    } else if (IsUnitItem(item.first)) {
      report(item.first, item.second, "0");
    }
  }
  for (const auto& item : actual)
    if (IsUnitItem(item.first) && was.count(item.first) == 0) report(item.first, "0", item.second);
  return changes;
}

std::vector<std::string> TakeGlErrors() {
  std::vector<std::string> errors;
  // A lost context can report errors forever; a handful says enough.
  for (int i = 0; i < 16; ++i) {
    // Each call returns and clears one error flag, so the loop reads until GL_NO_ERROR or the cap.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    switch (error) {
      case GL_INVALID_ENUM: errors.emplace_back("GL_INVALID_ENUM"); break;
      case GL_INVALID_VALUE: errors.emplace_back("GL_INVALID_VALUE"); break;
      case GL_INVALID_OPERATION: errors.emplace_back("GL_INVALID_OPERATION"); break;
      case GL_INVALID_FRAMEBUFFER_OPERATION: errors.emplace_back("GL_INVALID_FRAMEBUFFER_OPERATION"); break;
      case GL_OUT_OF_MEMORY: errors.emplace_back("GL_OUT_OF_MEMORY"); break;
      default: {
        char text[24];
        // Codes without a name are printed in hex, e.g. 1287 as "0x0507"; 24 bytes fits any 32-bit
        // value.
        std::snprintf(text, sizeof text, "0x%04X", error);
        errors.emplace_back(text);
      }
    }
  }
  return errors;
}

}  // namespace host
