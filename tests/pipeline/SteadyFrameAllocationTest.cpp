// A steady frame allocates nothing: every operator new of this program is counted while the
// effect renders frames after its warm-up. (The driver's own C allocations are not ours.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "Performer.h"
#include "effect/StyleTable.h"
#include "effect/Tidewrap.h"
#include "ffgl/FfglAbi.h"
#include "gl/RenderTarget.h"
#include "support/gl/GlTest.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// AddressSanitizer owns operator new in its builds; the count is taken in the plain build.
#if defined(__SANITIZE_ADDRESS__)
#define QORFX_COUNT_ALLOCATIONS 0
#else
#define QORFX_COUNT_ALLOCATIONS 1

// GCC cannot see that these replacements pair malloc with free on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace {

using SteadyFrame = testsupport::GlTest;

TEST_F(SteadyFrame, AllocatesNothing) {
  if (!QORFX_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are counted in the build without AddressSanitizer";
  constexpr int kW = 96, kH = 54;
  std::vector<float> pixels;
  ASSERT_TRUE(host::RenderPerformer(1.0, kW, kH, pixels));
  fxgl::Texture input;
  ASSERT_TRUE(fxgl::CreateTexture(input, kW, kH, GL_RGBA32F, GL_LINEAR, GL_CLAMP_TO_EDGE, pixels.data(), GL_RGBA,
                                  GL_FLOAT, false));
  fxgl::RenderTarget output;
  ASSERT_TRUE(output.Create(kW, kH, GL_RGBA16F, GL_LINEAR, GL_CLAMP_TO_EDGE));

  auto effect = std::make_unique<tide::Tidewrap>();
  ASSERT_EQ(effect->InitGL(FFGLViewportStruct{0, 0, kW, kH}), FF_SUCCESS);
  FFGLTextureStruct texture{kW, kH, kW, kH, input.name};
  FFGLTextureStruct* list[1] = {&texture};
  ProcessOpenGLStruct process{1, list, output.framebuffer};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(effect->ProcessOpenGL(&process), FF_SUCCESS);

  gCounting = true;
  for (int i = 0; i < 5; ++i) {
    // Parameters change between frames as hosts send them; that must not allocate either.
    effect->SetFloatParameter(0, static_cast<float>(i % tide::kStyleCount));
    effect->ProcessOpenGL(&process);
    effect->GetParameterDisplay(1);
  }
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);

  effect->DeInitGL();
  output.Release();
  glDeleteTextures(1, &input.name);
}

}  // namespace
