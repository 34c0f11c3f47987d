// Messages reach the host's log window as well as standard error: one per shader or link
// failure, and one per run of failed frames, not one per frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostileHostSupport.h"
#include "gl/Messages.h"
#include "gl/ShaderProgram.h"
#include "support/gl/GlTest.h"

namespace {

using hosttest::CaptureLog;

// The GL layer's own message hook, into the same list as the host's log.
void CaptureHook(const char* message) { hosttest::LoggedMessages().emplace_back(message); }

class HostLogTest : public robust::HostileHost {};

TEST_F(HostLogTest, OneMessagePerRunOfFailedFramesReachesTheHostsLog) {
  std::vector<std::string>& logged = hosttest::LoggedMessages();
  logged.clear();
  ASSERT_TRUE(plugin_.SetLogCallback(&CaptureLog));
  host::HostFramebuffer output;
  ASSERT_TRUE(host::CreateFramebuffer(output, 32, 24, host::PixelFormat::Rgba8));
  host::HostTexture input;
  hosttest::MakeInput(input, 32, 24);
  const FFGLViewportStruct viewport{0, 0, 32, 24};
  FFInstanceID instance = Instantiate(32, 24);
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(logged.empty()) << "a good instantiation logged: " << logged.front();

  const FFGLViewportStruct huge{0, 0, 0x80000000u, 24};
  for (int run = 1; run <= 2; ++run) {
    ASSERT_TRUE(plugin_.Resize(instance, huge));
    for (int frame = 0; frame < 4; ++frame) EXPECT_EQ(Frame(instance, input.record, output, viewport), FF_FAIL);
    ASSERT_EQ(logged.size(), static_cast<std::size_t>(run)) << "run " << run;
    EXPECT_EQ(logged.back().rfind("[QorFX] ", 0), 0u) << logged.back();
    EXPECT_NE(logged.back().find("2147483648x24"), std::string::npos) << logged.back();
    ASSERT_TRUE(plugin_.Resize(instance, viewport));
    for (int frame = 0; frame < 2; ++frame) EXPECT_EQ(Frame(instance, input.record, output, viewport), FF_SUCCESS);
    EXPECT_EQ(logged.size(), static_cast<std::size_t>(run)) << "a good frame logged";
  }

  // Without a callback the messages go to standard error only.
  ASSERT_TRUE(plugin_.SetLogCallback(nullptr));
  ASSERT_TRUE(plugin_.Resize(instance, huge));
  EXPECT_EQ(Frame(instance, input.record, output, viewport), FF_FAIL);
  EXPECT_EQ(logged.size(), 2u);
  EXPECT_TRUE(plugin_.Deinstantiate(instance));
  input.Release();
  output.Release();
}

class ShaderMessageTest : public testsupport::GlTest {};

TEST_F(ShaderMessageTest, ACompileAndALinkFailureEachSendOneMessageWithTheDriversLog) {
  std::vector<std::string>& logged = hosttest::LoggedMessages();
  logged.clear();
  fxgl::SetMessageHook(&CaptureHook);
  struct Case {
    const char* what;
    const char* fragment;
    const char* expected;
  };
  // The second calls a function it only declares: it compiles, and fails to link.
  const Case cases[] = {
      {"compile", "#version 410\nout vec4 fragColor;\nvoid main() { fragColor = undefinedThing; }\n",
       "[QorFX] shader broken failed:\n"},
      {"link", "#version 410\nout vec4 fragColor;\nfloat level();\nvoid main() { fragColor = vec4(level()); }\n",
       "[QorFX] link broken failed:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logged.clear();
    fxgl::ShaderProgram program;
    EXPECT_FALSE(program.Build(c.fragment, "broken", nullptr));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind(c.expected, 0), 0u) << logged[0];
    EXPECT_GT(logged[0].size(), std::string(c.expected).size()) << "the driver's log is missing";
    program.Release();
  }
  fxgl::SetMessageHook(nullptr);
}

}  // namespace
