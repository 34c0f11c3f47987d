// A steady frame creates no GL object and stays within a small budget of GL calls. Every call
// is seen: the entry points above 1.1 through wrapped slots of the function table, the 1.1
// entry points the code links directly through definitions in this program, which the linker
// prefers over the GL library's and which forward to it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>

#include "effect/StyleTable.h"
#include "ffgl/FfglAbi.h"
#include "gl/GlFunctions.h"
#include "pipeline/SteadyFrameFixture.h"

namespace {

bool gCounting = false;
long gDirectCalls = 0;
long gDirectCreations = 0;

enum TableSlot {
#define FXGL_SLOT_INDEX(name) k_##name,
  FXGL_FUNCTION_LIST(FXGL_SLOT_INDEX)
#undef FXGL_SLOT_INDEX
      kTableSlots
};
std::array<long, kTableSlots> gTableCalls{};
fxgl::GlFunctions gReal;

template <int Index, auto Member, typename R, typename... A>
R APIENTRY Forward(A... args) {
  if (gCounting) ++gTableCalls[Index];
  return (gReal.*Member)(args...);
}
template <int Index, auto Member, typename R, typename... A>
auto Trampoline(R(APIENTRY*)(A...)) -> R(APIENTRY*)(A...) {
  return &Forward<Index, Member, R, A...>;
}

void WrapTable() {
  gReal = fxgl::gl;
#define FXGL_WRAP_SLOT(name) fxgl::gl.name = Trampoline<k_##name, &fxgl::GlFunctions::name>(fxgl::gl.name);
  FXGL_FUNCTION_LIST(FXGL_WRAP_SLOT)
#undef FXGL_WRAP_SLOT
}
void UnwrapTable() { fxgl::gl = gReal; }

// The GL library's own entry point. With these definitions in place the linker may leave the
// library out of this program's needs, so it is opened by name.
template <typename Fn>
Fn Next(const char* name) {
  static void* const library = dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_LOCAL);
  void* entry = library != nullptr ? dlsym(library, name) : nullptr;
  if (entry == nullptr) entry = dlsym(RTLD_NEXT, name);
  return reinterpret_cast<Fn>(entry);
}

void Count(bool creates = false) {
  if (!gCounting) return;
  ++gDirectCalls;
  if (creates) ++gDirectCreations;
}

}  // namespace

// The 1.1 entry points the plugin's code calls directly.
extern "C" {
void APIENTRY glBindTexture(GLenum target, GLuint texture) {
  static const auto real = Next<void(APIENTRY*)(GLenum, GLuint)>("glBindTexture");
  Count();
  real(target, texture);
}
void APIENTRY glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  static const auto real = Next<void(APIENTRY*)(GLboolean, GLboolean, GLboolean, GLboolean)>("glColorMask");
  Count();
  real(r, g, b, a);
}
void APIENTRY glBlendFunc(GLenum s, GLenum d) {
  static const auto real = Next<void(APIENTRY*)(GLenum, GLenum)>("glBlendFunc");
  Count();
  real(s, d);
}
void APIENTRY glDeleteTextures(GLsizei n, const GLuint* names) {
  static const auto real = Next<void(APIENTRY*)(GLsizei, const GLuint*)>("glDeleteTextures");
  Count();
  real(n, names);
}
void APIENTRY glDisable(GLenum cap) {
  static const auto real = Next<void(APIENTRY*)(GLenum)>("glDisable");
  Count();
  real(cap);
}
void APIENTRY glEnable(GLenum cap) {
  static const auto real = Next<void(APIENTRY*)(GLenum)>("glEnable");
  Count();
  real(cap);
}
void APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static const auto real = Next<void(APIENTRY*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  Count();
  real(mode, first, count);
}
void APIENTRY glGenTextures(GLsizei n, GLuint* names) {
  static const auto real = Next<void(APIENTRY*)(GLsizei, GLuint*)>("glGenTextures");
  Count(true);
  real(n, names);
}
GLenum APIENTRY glGetError(void) {
  static const auto real = Next<GLenum(APIENTRY*)(void)>("glGetError");
  Count();
  return real();
}
void APIENTRY glGetBooleanv(GLenum name, GLboolean* data) {
  static const auto real = Next<void(APIENTRY*)(GLenum, GLboolean*)>("glGetBooleanv");
  Count();
  real(name, data);
}
GLboolean APIENTRY glIsEnabled(GLenum cap) {
  static const auto real = Next<GLboolean(APIENTRY*)(GLenum)>("glIsEnabled");
  Count();
  return real(cap);
}
GLboolean APIENTRY glIsTexture(GLuint texture) {
  static const auto real = Next<GLboolean(APIENTRY*)(GLuint)>("glIsTexture");
  Count();
  return real(texture);
}
void APIENTRY glPolygonMode(GLenum face, GLenum mode) {
  static const auto real = Next<void(APIENTRY*)(GLenum, GLenum)>("glPolygonMode");
  Count();
  real(face, mode);
}
void APIENTRY glGetIntegerv(GLenum name, GLint* data) {
  static const auto real = Next<void(APIENTRY*)(GLenum, GLint*)>("glGetIntegerv");
  Count();
  real(name, data);
}
void APIENTRY glPixelStorei(GLenum name, GLint value) {
  static const auto real = Next<void(APIENTRY*)(GLenum, GLint)>("glPixelStorei");
  Count();
  real(name, value);
}
void APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                           GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
  static const auto real =
      Next<void(APIENTRY*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*)>(
          "glTexImage2D");
  Count(true);  // storage for a texture: a creation as far as a steady frame goes
  real(target, level, internalFormat, width, height, border, format, type, pixels);
}
void APIENTRY glTexParameteri(GLenum target, GLenum name, GLint value) {
  static const auto real = Next<void(APIENTRY*)(GLenum, GLenum, GLint)>("glTexParameteri");
  Count();
  real(target, name, value);
}
void APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  static const auto real = Next<void(APIENTRY*)(GLint, GLint, GLsizei, GLsizei)>("glViewport");
  Count();
  real(x, y, width, height);
}
}

namespace {

using SteadyFrameGl = pipelinetest::SteadyFrameTest;

// Generous over what the passes need (a target, a program, textures, the uniforms that changed,
// a draw each), tight enough that per-frame lookups, state queries or re-made targets break it.
constexpr long kMaxCallsPerFrame = 120;

TEST_P(SteadyFrameGl, CreatesNoObjectAndStaysWithinItsCallBudget) {
  gTableCalls = {};
  gDirectCalls = 0;
  gDirectCreations = 0;
  WrapTable();
  constexpr int kFrames = 5;
  gCounting = true;
  for (int i = 0; i < kFrames; ++i) {
    // Parameters change between frames as hosts send them; every option stays valid.
    effect_->SetFloatParameter(0, static_cast<float>(i % tide::kStyleCount));
    EXPECT_EQ(effect_->ProcessOpenGL(&process_), FF_SUCCESS);
  }
  gCounting = false;
  UnwrapTable();

  long tableCalls = 0;
  for (long n : gTableCalls) tableCalls += n;
  // Every entry of the table that makes an object (the table holds only those the plugin calls).
  const long creations = gTableCalls[k_glGenFramebuffers] + gTableCalls[k_glCreateProgram] +
                         gTableCalls[k_glCreateShader] + gTableCalls[k_glGenVertexArrays] +
                         gTableCalls[k_glGenSamplers] + gDirectCreations;
  EXPECT_EQ(creations, 0);
  // Something was counted on both sides: the wrapping and the interposition are in place.
  EXPECT_GE(gTableCalls[k_glUseProgram], 4 * kFrames);
  EXPECT_GE(gDirectCalls, 4 * kFrames);  // a draw per pass at least
  const long perFrame = (tableCalls + gDirectCalls) / kFrames;
  EXPECT_LE(perFrame, kMaxCallsPerFrame) << tableCalls / kFrames << " through the table, " << gDirectCalls / kFrames
                                         << " direct";
  RecordProperty("gl_calls_per_frame", static_cast<int>(perFrame));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SteadyFrameGl, ::testing::ValuesIn(pipelinetest::kSteadyFrameSizes),
                         pipelinetest::SteadyFrameSizeName);

}  // namespace
