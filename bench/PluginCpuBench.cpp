// The plugin's own CPU time in one steady ProcessOpenGL call: parameter reads, uniform records,
// bindings and the GL calls themselves, without the driver's work behind them. The effect runs
// in this process on a real headless context and is warmed up with every call real; the timed
// frames then run with the draws (the composite's instanced ones too) and the mip-chain
// generation as no-ops (on llvmpipe those do the rasterisation set-up, the mip filtering and the
// waits on the calling thread). Every other GL call stays real. Google Benchmark's CPU time is
// the calling thread's, so llvmpipe's worker threads are not in it either.
//
// glDrawArrays is a GL 1.1 entry point the effect links directly: the definition below, in this
// program, takes precedence over the GL library's at link time. (The GL calls of a steady frame
// are counted by the steady-frame tests.)
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effect/Tidewrap.h"
#include "ffgl/FfglAbi.h"
#include "ffglhost/HeadlessContext.h"
#include "gl/GlFunctions.h"
#include "gl/RenderTarget.h"
#include "performer/Performer.h"

namespace {

bool gStubDraws = false;
long gStubbedDraws = 0;
long gStubbedMipmaps = 0;

// The GL library's own entry point, opened by name: with this definition in place the linker
// may leave the library out of this program's needs.
template <typename Fn>
Fn Next(const char* name) {
  static void* const library = dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_LOCAL);
  void* entry = library != nullptr ? dlsym(library, name) : nullptr;
  if (entry == nullptr) entry = dlsym(RTLD_NEXT, name);
  return reinterpret_cast<Fn>(entry);
}

}  // namespace

extern "C" {
void APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static const auto real = Next<void(APIENTRY*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  if (gStubDraws) {
    ++gStubbedDraws;
    return;
  }
  real(mode, first, count);
}
}

namespace {

void APIENTRY NoMipmap(GLenum) { ++gStubbedMipmaps; }
// The composite's tiles, drawn through the GL table.
void APIENTRY NoInstancedDraw(GLenum, GLint, GLsizei, GLsizei) { ++gStubbedDraws; }

int ParamIndex(tide::Tidewrap& effect, const char* name) {
  for (uint32_t i = 0; i < effect.GetNumParams(); ++i)
    if (std::strcmp(effect.GetParamName(i), name) == 0) return static_cast<int>(i);
  return -1;
}

// Everything a frame needs, made and released on this thread's context.
struct Rig {
  host::HeadlessContext context;
  fxgl::Texture input;
  fxgl::RenderTarget output;
  tide::Tidewrap effect;
  bool initialised = false;
  FFGLTextureStruct texture{};
  FFGLTextureStruct* inputs[1] = {nullptr};
  ProcessOpenGLStruct process{};

  ~Rig() {
    if (!context.Valid()) return;
    if (initialised) effect.DeInitGL();
    output.Release();
    if (input.name != 0) glDeleteTextures(1, &input.name);
    context.Destroy();
  }

  const char* Open(int width, int height) {
    if (!context.Create(4, 1)) return "no OpenGL 4.1 core context";
    fxgl::ResetGlLoaderForTesting(fxgl::PlatformGlLookups());
    if (!fxgl::LoadGlFunctions()) return "GL entry points missing on this context";
    std::vector<float> pixels;
    if (!host::RenderPerformer(1.0, width, height, pixels)) return "the performer could not be drawn";
    if (!fxgl::CreateTexture(input, width, height, GL_RGBA32F, GL_LINEAR, GL_CLAMP_TO_EDGE, pixels.data(), GL_RGBA,
                             GL_FLOAT, false) ||
        !output.Create(width, height, GL_RGBA16F, GL_LINEAR, GL_CLAMP_TO_EDGE))
      return "the input or output could not be made";
    const int quality = ParamIndex(effect, "Quality");
    if (quality < 0 || effect.SetFloatParameter(static_cast<uint32_t>(quality), 0.0f) != FF_SUCCESS ||
        std::strcmp(effect.GetParameterDisplay(static_cast<uint32_t>(quality)), "Auto") != 0)
      return "\"Quality\" could not be set to \"Auto\"";
    if (effect.InitGL(FFGLViewportStruct{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) !=
        FF_SUCCESS)
      return "InitGL failed";
    initialised = true;
    texture = FFGLTextureStruct{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                static_cast<uint32_t>(width), static_cast<uint32_t>(height), input.name};
    inputs[0] = &texture;
    process = ProcessOpenGLStruct{1, inputs, output.framebuffer};
    return nullptr;
  }
};

void PluginCpuPerFrame(benchmark::State& state) {
  setenv("FXQOR_FIXED_DT", "0.0166666666667", 0);
  Rig rig;
  if (const char* why = rig.Open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
    state.SkipWithError(why);
    return;
  }
  // Warm-up with the driver doing all its work: programs linked, buffers made, the wake running.
  for (int i = 0; i < 5; ++i) {
    if (rig.effect.ProcessOpenGL(&rig.process) != FF_SUCCESS) {
      state.SkipWithError("the effect refused a warm-up frame");
      return;
    }
  }
  glFinish();

  const auto realMipmap = fxgl::gl.glGenerateMipmap;
  const auto realInstanced = fxgl::gl.glDrawArraysInstanced;
  fxgl::gl.glGenerateMipmap = &NoMipmap;
  fxgl::gl.glDrawArraysInstanced = &NoInstancedDraw;
  gStubDraws = true;

  const long drawsBefore = gStubbedDraws, mipmapsBefore = gStubbedMipmaps;
  long refused = 0;
  for (auto _ : state) refused += rig.effect.ProcessOpenGL(&rig.process) != FF_SUCCESS;
  const long draws = gStubbedDraws - drawsBefore, mipmaps = gStubbedMipmaps - mipmapsBefore;

  gStubDraws = false;
  fxgl::gl.glGenerateMipmap = realMipmap;
  fxgl::gl.glDrawArraysInstanced = realInstanced;
  if (refused != 0) {
    state.SkipWithError("the effect refused a timed frame");
    return;
  }
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    state.SkipWithError("the timed frames left a GL error");
    return;
  }
  const double frames = static_cast<double>(state.iterations());
  // Each timed frame must have gone through the stubs, or the driver's work was timed.
  state.counters["stubbed_draws"] = static_cast<double>(draws) / frames;
  state.counters["stubbed_mipmaps"] = static_cast<double>(mipmaps) / frames;
}

// Output width and height, "Quality" on "Auto".
BENCHMARK(PluginCpuPerFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

// The audio onset detector's share of a frame (it runs every frame, whatever "Audio Splash"):
// one update on the host's 512-bin spectrum, here a kick every half second at 60 frames a second.
void AudioOnsetPerFrame(benchmark::State& state) {
  constexpr int kFrames = 60;
  std::vector<std::vector<float>> spectra(kFrames, std::vector<float>(tide::kSpectrumBins, 0.01f));
  for (int f = 0; f < kFrames; ++f) {
    const float kick = std::exp(-static_cast<float>(f % 30) / 4.0f);
    spectra[static_cast<std::size_t>(f)][1] += kick;
    spectra[static_cast<std::size_t>(f)][2] += 0.6f * kick;
  }
  fx::AudioOnset onset(tide::kSpectrumBins);
  int frame = 0;
  long onsets = 0;
  for (auto _ : state) {
    const std::vector<float>& spectrum = spectra[static_cast<std::size_t>(frame)];
    onsets += onset.Update(spectrum.data(), spectrum.size(), 48000, 1.0f / 60.0f) ? 1 : 0;
    frame = (frame + 1) % kFrames;
  }
  state.counters["onsets_per_second"] = static_cast<double>(onsets) / static_cast<double>(state.iterations()) * 60.0;
}
BENCHMARK(AudioOnsetPerFrame)->Unit(benchmark::kNanosecond);

}  // namespace
