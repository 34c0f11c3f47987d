#include "support/host/HostTestSupport.h"

#include <cstdio>

#include "ffglhost/DynamicLibrary.h"
#include "ffglhost/HostGlFunctions.h"

namespace hosttest {

Probe::~Probe() { Unload(); }

bool Probe::Load() {
  if (!plugin_.Load(QORFX_PROBE_PATH)) {
    ADD_FAILURE() << plugin_.Error();
    return false;
  }
  frames_ = reinterpret_cast<QorFXProbeFramesFunc>(host::LibrarySymbol(plugin_.LibraryHandle(), "QorFXProbeFrames"));
  reset_ = reinterpret_cast<QorFXProbeResetFunc>(host::LibrarySymbol(plugin_.LibraryHandle(), "QorFXProbeReset"));
  if (frames_ == nullptr || reset_ == nullptr || !plugin_.Initialise()) {
    ADD_FAILURE() << "the probe exports no recorder or refuses to initialise";
    return false;
  }
  reset_();
  return true;
}

void Probe::Unload() {
  if (plugin_.Loaded()) plugin_.Deinitialise();
  plugin_.Unload();
  frames_ = nullptr;
  reset_ = nullptr;
}

std::vector<QorFXProbeFrame> Probe::Frames() const {
  if (frames_ == nullptr) return {};
  std::vector<QorFXProbeFrame> frames(frames_(nullptr, 0));
  frames.resize(frames_(frames.data(), static_cast<uint32_t>(frames.size())));
  return frames;
}

void Probe::ResetFrames() const {
  if (reset_ != nullptr) reset_();
}

void MakeInput(host::HostTexture& texture, uint32_t width, uint32_t height, uint32_t hardwareWidth,
               uint32_t hardwareHeight) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<uint8_t>(255 * x / (width > 1 ? width - 1 : 1));
      p[1] = static_cast<uint8_t>(255 * y / (height > 1 ? height - 1 : 1));
      p[2] = 128;
      p[3] = 255;
    }
  }
  ASSERT_TRUE(host::UploadTexture(texture, host::PixelFormat::Rgba8, width, height, pixels.data(), hardwareWidth,
                                  hardwareHeight));
}

namespace {

struct Expect {
  std::vector<std::string>& out;
  void Int(GLenum query, GLint expected, const char* what) {
    GLint value = -12345;
    glGetIntegerv(query, &value);
    if (value != expected) {
      char line[160];
      std::snprintf(line, sizeof line, "%s is %d (0x%X), expected %d (0x%X)", what, value, value, expected, expected);
      out.emplace_back(line);
    }
  }
  void Enabled(GLenum capability, bool expected, const char* what) {
    if ((glIsEnabled(capability) == GL_TRUE) != expected)
      out.emplace_back(std::string(what) + (expected ? " is disabled" : " is enabled"));
  }
};

}  // namespace

std::vector<std::string> DefaultStateDifferences(uint32_t hostFramebuffer, const FFGLViewportStruct& viewport) {
  std::vector<std::string> out;
  Expect e{out};
  e.Int(GL_CURRENT_PROGRAM, 0, "program");
  e.Int(GL_ACTIVE_TEXTURE, GL_TEXTURE0, "active texture unit");
  e.Int(GL_VERTEX_ARRAY_BINDING, 0, "vertex array");
  e.Int(GL_ARRAY_BUFFER_BINDING, 0, "array buffer");
  e.Int(GL_ELEMENT_ARRAY_BUFFER_BINDING, 0, "element array buffer");
  e.Int(GL_UNIFORM_BUFFER_BINDING, 0, "uniform buffer");
  e.Int(GL_DRAW_INDIRECT_BUFFER_BINDING, 0, "draw indirect buffer");
  e.Int(GL_PIXEL_PACK_BUFFER_BINDING, 0, "pixel pack buffer");
  e.Int(GL_PIXEL_UNPACK_BUFFER_BINDING, 0, "pixel unpack buffer");
  e.Int(GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, 0, "transform feedback buffer");
  GLint polygonMode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  if (polygonMode[0] != GL_FILL) out.emplace_back("polygon mode is not FILL");
  e.Enabled(GL_CULL_FACE, false, "cull face");
  e.Int(GL_FRONT_FACE, GL_CCW, "front face");
  e.Enabled(GL_BLEND, false, "blend");
  e.Int(GL_BLEND_EQUATION_RGB, GL_FUNC_ADD, "blend equation rgb");
  e.Int(GL_BLEND_EQUATION_ALPHA, GL_FUNC_ADD, "blend equation alpha");
  e.Int(GL_BLEND_SRC_RGB, GL_ONE, "blend src rgb");
  e.Int(GL_BLEND_SRC_ALPHA, GL_ONE, "blend src alpha");
  e.Int(GL_BLEND_DST_RGB, GL_ZERO, "blend dst rgb");
  e.Int(GL_BLEND_DST_ALPHA, GL_ZERO, "blend dst alpha");
  e.Enabled(GL_DEPTH_TEST, false, "depth test");
  e.Int(GL_DEPTH_WRITEMASK, GL_TRUE, "depth mask");
  e.Int(GL_DEPTH_FUNC, GL_LESS, "depth func");
  e.Enabled(GL_STENCIL_TEST, false, "stencil test");
  e.Enabled(GL_RASTERIZER_DISCARD, false, "rasterizer discard");
  e.Enabled(GL_COLOR_LOGIC_OP, false, "logic op");
  GLboolean colorMask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  if (!(colorMask[0] && colorMask[1] && colorMask[2] && colorMask[3])) out.emplace_back("colour mask is not all on");

  e.Int(GL_DRAW_FRAMEBUFFER_BINDING, static_cast<GLint>(hostFramebuffer), "draw framebuffer");
  e.Int(GL_READ_FRAMEBUFFER_BINDING, static_cast<GLint>(hostFramebuffer), "read framebuffer");
  GLint v[4] = {-1, -1, -1, -1};
  glGetIntegerv(GL_VIEWPORT, v);
  if (v[0] != static_cast<GLint>(viewport.x) || v[1] != static_cast<GLint>(viewport.y) ||
      v[2] != static_cast<GLint>(viewport.width) || v[3] != static_cast<GLint>(viewport.height)) {
    char line[160];
    std::snprintf(line, sizeof line, "viewport is %d %d %d %d, expected %u %u %u %u", v[0], v[1], v[2], v[3],
                  viewport.x, viewport.y, viewport.width, viewport.height);
    out.emplace_back(line);
  }

  // No texture on any unit for any target. The walk changes the active unit, so it puts
  // back whatever was there.
  struct Target {
    GLenum binding;
    const char* name;
  };
  const Target targets[] = {{GL_TEXTURE_BINDING_1D, "1D"},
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
  GLint active = GL_TEXTURE0, units = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  for (GLint unit = 0; unit < units; ++unit) {
    host::hostGl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    for (const Target& t : targets) {
      GLint bound = 0;
      glGetIntegerv(t.binding, &bound);
      if (bound != 0) out.emplace_back("unit " + std::to_string(unit) + " has a " + t.name + " texture bound");
    }
    GLint sampler = 0;
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    if (sampler != 0) out.emplace_back("unit " + std::to_string(unit) + " has a sampler bound");
  }
  host::hostGl.glActiveTexture(static_cast<GLenum>(active));

  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    out.emplace_back("GL error " + std::to_string(error));
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

}  // namespace hosttest
