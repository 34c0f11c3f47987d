// The loader's all-or-nothing verdict and lookup rules, through injected lookups that count
// calls and answer as a scripted driver would.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "gl/GlFunctions.h"

namespace {

// A scripted driver: the context lookup answers `contextAnswer` for `contextMissing` and a
// valid fake address for every other name; the system library has that name unless told not.
struct FakeDriver {
  std::string contextMissing;  // the one name the context lookup answers with `contextAnswer`
  std::uintptr_t contextAnswer = 0;
  bool libraryHasIt = true;
  bool libraryOpens = true;
  int contextCalls = 0;
  int missingCalls = 0;  // context lookups of `contextMissing`
  int openCalls = 0;
  int libraryCalls = 0;
};

FakeDriver* gDriver = nullptr;
char gFakeCode[1];  // addresses handed out as "entry points"
char gFakeLibrary[1];

void* ContextLookup(const char* name) {
  ++gDriver->contextCalls;
  if (name == gDriver->contextMissing) {
    ++gDriver->missingCalls;
    return reinterpret_cast<void*>(gDriver->contextAnswer);
  }
  return gFakeCode;
}
void* OpenLibrary() {
  ++gDriver->openCalls;
  return gDriver->libraryOpens ? gFakeLibrary : nullptr;
}
void* LibraryLookup(void* library, const char* name) {
  ++gDriver->libraryCalls;
  EXPECT_EQ(library, gFakeLibrary);
  if (name == gDriver->contextMissing && !gDriver->libraryHasIt) return nullptr;
  return gFakeCode;  // only presence matters
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gDriver = &driver;
    fxgl::ResetGlLoaderForTesting(fxgl::GlLookups{&ContextLookup, &OpenLibrary, &LibraryLookup});
  }
  void TearDown() override {
    fxgl::ResetGlLoaderForTesting(fxgl::PlatformGlLookups());
    gDriver = nullptr;
  }
  // A fresh driver that lacks `name` in both lookups, and the loader back at its start.
  void DriverWithout(const char* name) {
    driver = FakeDriver{};
    driver.contextMissing = name;
    driver.libraryHasIt = false;
    fxgl::ResetGlLoaderForTesting(fxgl::GlLookups{&ContextLookup, &OpenLibrary, &LibraryLookup});
  }
  FakeDriver driver;
};

TEST_F(LoaderTest, EveryNameResolvedFromTheContextLoadsWithoutOpeningTheLibrary) {
  EXPECT_TRUE(fxgl::LoadGlFunctions());
  EXPECT_EQ(fxgl::GetGlLoadState(), fxgl::GlLoadState::Loaded);
  EXPECT_EQ(driver.contextCalls, fxgl::kGlFunctionCount);
  EXPECT_EQ(driver.openCalls, 0);
  EXPECT_NE(fxgl::gl.glActiveTexture, nullptr);
  EXPECT_NE(fxgl::gl.glSamplerParameteri, nullptr);

  // Loaded: a second load asks nothing.
  EXPECT_TRUE(fxgl::LoadGlFunctions());
  EXPECT_EQ(driver.contextCalls, fxgl::kGlFunctionCount);
}

TEST_F(LoaderTest, InvalidContextAnswersGoToTheFallback) {
  const std::uintptr_t kInvalid[] = {0, 1, 2, 3, ~std::uintptr_t{0}};
  for (std::uintptr_t answer : kInvalid) {
    for (bool libraryHasIt : {true, false}) {
      SCOPED_TRACE(testing::Message() << "context answer " << answer << ", library has it " << libraryHasIt);
      driver = FakeDriver{};
      driver.contextMissing = "glUseProgram";
      driver.contextAnswer = answer;
      driver.libraryHasIt = libraryHasIt;
      fxgl::ResetGlLoaderForTesting(fxgl::GlLookups{&ContextLookup, &OpenLibrary, &LibraryLookup});

      void* p = fxgl::GetGlProcAddress("glUseProgram");
      EXPECT_EQ(driver.libraryCalls, 1);
      EXPECT_EQ(p, libraryHasIt ? static_cast<void*>(gFakeCode) : nullptr);
      EXPECT_EQ(fxgl::LoadGlFunctions(), libraryHasIt);
      EXPECT_EQ(fxgl::gl.glUseProgram == nullptr, !libraryHasIt);
    }
  }
}

TEST_F(LoaderTest, OneMissingEntryFailsTheWholeLoadAfterLookingUpEveryName) {
  for (const char* missing : {fxgl::kGlFunctionNames[0], fxgl::kGlFunctionNames[fxgl::kGlFunctionCount - 1]}) {
    SCOPED_TRACE(missing);
    DriverWithout(missing);

    EXPECT_FALSE(fxgl::LoadGlFunctions());
    EXPECT_EQ(fxgl::GetGlLoadState(), fxgl::GlLoadState::Failed);
    EXPECT_EQ(driver.contextCalls, fxgl::kGlFunctionCount) << "the walk must not stop at the first miss";
    // The slots of every other name are still filled.
    EXPECT_NE(fxgl::gl.glCreateProgram, nullptr);
  }
}

// Core entry points the plugin does not call: a driver without one of them loads, and is never
// asked for it.
TEST_F(LoaderTest, AnEntryThePluginNeverCallsIsNeitherAskedForNorRequired) {
  for (const char* missing : {"glFenceSync", "glGetStringi", "glTexImage3D", "glBlitFramebuffer", "glMapBufferRange",
                              "glVertexAttribPointer", "glUniformMatrix4fv"}) {
    SCOPED_TRACE(missing);
    DriverWithout(missing);

    EXPECT_TRUE(fxgl::LoadGlFunctions());
    EXPECT_EQ(fxgl::GetGlLoadState(), fxgl::GlLoadState::Loaded);
    EXPECT_EQ(driver.missingCalls, 0);
    EXPECT_EQ(driver.openCalls, 0);
  }
}

TEST_F(LoaderTest, SystemLibraryIsOpenedAtMostOnceEvenWhenItFailsToOpen) {
  for (bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "library opens" : "library fails to open");
    driver = FakeDriver{};
    driver.libraryOpens = opens;
    fxgl::ResetGlLoaderForTesting(fxgl::GlLookups{&ContextLookup, &OpenLibrary, &LibraryLookup});
    // Every name needs the fallback.
    for (int i = 0; i < fxgl::kGlFunctionCount; ++i) {
      driver.contextMissing = fxgl::kGlFunctionNames[i];
      fxgl::GetGlProcAddress(fxgl::kGlFunctionNames[i]);
    }
    EXPECT_EQ(driver.openCalls, 1);
    EXPECT_EQ(driver.libraryCalls, opens ? fxgl::kGlFunctionCount : 0);
  }
}

TEST(LoaderNames, DistinctNamesInResolutionOrder) {
  std::set<std::string> names(fxgl::kGlFunctionNames, fxgl::kGlFunctionNames + fxgl::kGlFunctionCount);
  EXPECT_EQ(names.size(), static_cast<size_t>(fxgl::kGlFunctionCount));
  EXPECT_STREQ(fxgl::kGlFunctionNames[0], "glActiveTexture");
  EXPECT_STREQ(fxgl::kGlFunctionNames[fxgl::kGlFunctionCount - 1], "glSamplerParameteri");
}

}  // namespace
