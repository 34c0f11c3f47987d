// The binding resolves the GL entry points once per process, at the first GL instantiation:
// a failed first load fails that and every later instantiation without looking up again, a
// successful one is never repeated. The tests drive plugMain in-process with lookups that count
// their calls, each starting as a fresh process would.
#include <gtest/gtest.h>

#include "ffgl/CFFGLPluginInfo.h"
#include "ffgl/PlugMain.h"
#include "framework/FxPlugin.h"
#include "framework/PluginFactory.h"
#include "gl/GlFunctions.h"
#include "support/gl/GlTest.h"

namespace {

class MinimalEffect final : public fx::FxPlugin {
 public:
  MinimalEffect() : fx::FxPlugin(FF_EFFECT) {}

 protected:
  bool CreateResources() override { return true; }
  void ReleaseResources() override {}
  void AbandonResources() override {}
  bool RenderFrame(const fx::FxFrame&) override { return true; }
};

const ffgl::CFFGLPluginInfo kInfo(fx::CreateInstance<MinimalEffect>, "XQTB", "Binding Test", 2, 1, FF_EFFECT, 1, 0,
                                  nullptr, nullptr, fxgl::LoadGlFunctions);

int gContextLookups = 0;
const char* gMissing = nullptr;  // the one name this "driver" lacks, or null
fxgl::GlLookups gPlatform;

void* CountingContextLookup(const char* name) {
  ++gContextLookups;
  if (gMissing != nullptr && std::string(name) == gMissing) return nullptr;
  return gPlatform.contextLookup(name);
}
void* NoLibrary() { return nullptr; }

class BindingGlLoad : public testsupport::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();  // loads the table for the test's own GL calls
    gPlatform = fxgl::PlatformGlLookups();
    fxgl::ResetGlLoaderForTesting(fxgl::GlLookups{&CountingContextLookup, &NoLibrary, gPlatform.libraryLookup});
    ffgl::ResetGlLoadAttemptForTesting();
    gContextLookups = 0;
  }
  void TearDown() override {
    ffgl::ResetGlLoadAttemptForTesting();
    fxgl::ResetGlLoaderForTesting(fxgl::PlatformGlLookups());
    GlTest::TearDown();
  }
  static FFInstanceID Instantiate() {
    FFGLViewportStruct viewport{0, 0, 32, 16};
    FFMixed answer = plugMain(FF_INSTANTIATE_GL, MixedFromPointer(&viewport), nullptr);
    return answer.UIntValue == FF_FAIL ? nullptr : answer.PointerValue;
  }
};

TEST_F(BindingGlLoad, OneMissingEntryFailsEveryInstantiationOfTheProcessWithoutANewLookup) {
  // The first and last names.
  for (const char* missing : {fxgl::kGlFunctionNames[0], fxgl::kGlFunctionNames[fxgl::kGlFunctionCount - 1]}) {
    SCOPED_TRACE(missing);
    ffgl::ResetGlLoadAttemptForTesting();
    fxgl::ResetGlLoaderForTesting(fxgl::GlLookups{&CountingContextLookup, &NoLibrary, gPlatform.libraryLookup});
    gContextLookups = 0;
    gMissing = missing;
    EXPECT_EQ(Instantiate(), nullptr);
    EXPECT_EQ(gContextLookups, fxgl::kGlFunctionCount) << "every name is looked up once";
    gMissing = nullptr;  // even a context that now has everything is not asked again
    EXPECT_EQ(Instantiate(), nullptr);
    EXPECT_EQ(Instantiate(), nullptr);
    EXPECT_EQ(gContextLookups, fxgl::kGlFunctionCount);
  }
}

// A driver without an entry point the plugin never calls (here one of the core profile's
// fences) serves it as well as one with every entry point.
TEST_F(BindingGlLoad, ASuccessfulLoadServesEveryLaterInstantiation) {
  for (const char* missing : {static_cast<const char*>(nullptr), "glFenceSync"}) {
    SCOPED_TRACE(missing != nullptr ? missing : "no name missing");
    ffgl::ResetGlLoadAttemptForTesting();
    fxgl::ResetGlLoaderForTesting(fxgl::GlLookups{&CountingContextLookup, &NoLibrary, gPlatform.libraryLookup});
    gContextLookups = 0;
    gMissing = missing;
    FFInstanceID first = Instantiate();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gContextLookups, fxgl::kGlFunctionCount);
    FFInstanceID second = Instantiate();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(gContextLookups, fxgl::kGlFunctionCount) << "no lookup after the first load";
    EXPECT_EQ(plugMain(FF_DEINSTANTIATE_GL, MixedFromUInt(0), first).UIntValue, FF_SUCCESS);
    EXPECT_EQ(plugMain(FF_DEINSTANTIATE_GL, MixedFromUInt(0), second).UIntValue, FF_SUCCESS);
  }
  gMissing = nullptr;
}

}  // namespace
