// A steady frame allocates nothing: every operator new of this program is counted while the
// effect renders frames after its warm-up. (The driver's own C allocations are not ours.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "effect/StyleTable.h"
#include "pipeline/SteadyFrameFixture.h"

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

using SteadyFrame = pipelinetest::SteadyFrameTest;

TEST_P(SteadyFrame, AllocatesNothing) {
  if (!QORFX_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are counted in the build without AddressSanitizer";
  FFResult results[5] = {};
  gCounting = true;
  for (int i = 0; i < 5; ++i) {
    // Parameters change between frames as hosts send them; that must not allocate either.
    effect_->SetFloatParameter(0, static_cast<float>(i % tide::kStyleCount));
    results[i] = effect_->ProcessOpenGL(&process_);
    effect_->GetParameterDisplay(1);
  }
  gCounting = false;
  // A frame that gave up early allocates nothing too: only made frames count.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(results[i], FF_SUCCESS) << "frame " << i;
  EXPECT_EQ(gAllocations.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SteadyFrame, ::testing::ValuesIn(pipelinetest::kSteadyFrameSizes),
                         pipelinetest::SteadyFrameSizeName);

}  // namespace
