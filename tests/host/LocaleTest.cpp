// A host running in a comma-decimal locale must still get FXQOR_FIXED_DT=0.02 read as 0.02
// and display texts written with a '.', because the plugin shares the host's C library.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/host/HostTestSupport.h"

namespace {

using hosttest::HostTest;

// Switches the process to a locale whose decimal point is ','. Tries installed locales first;
// without one, compiles de_DE.UTF-8 from the system's locale sources into a private folder.
bool UseCommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8"})
    if (std::setlocale(LC_ALL, name) != nullptr) return true;
  const std::string folder = ::testing::TempDir() + "qorfx-locales";
  const std::string command =
      "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
  std::system(command.c_str());  // localedef may warn (non-zero status) and still write the locale
  setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

class CommaLocale : public HostTest {
 protected:
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    HostTest::TearDown();
  }
};

TEST_F(CommaLocale, FixedStepAndDisplayIgnoreTheLocale) {
  ASSERT_TRUE(UseCommaLocale()) << "no comma-decimal locale: install the locales package (de_DE.UTF-8)";
  char probeText[16];
  std::snprintf(probeText, sizeof probeText, "%.2f", 0.5);
  ASSERT_STREQ(probeText, "0,50") << "the locale in use must really write a decimal comma";
  ASSERT_EQ(setenv("FXQOR_FIXED_DT", "0.02", 1), 0);

  hosttest::Probe probe;
  ASSERT_TRUE(probe.Load());
  host::PluginHost& plugin = probe.Plugin();
  host::HostFramebuffer output;
  ASSERT_TRUE(host::CreateFramebuffer(output, 8, 8, host::PixelFormat::Rgba8));
  host::HostTexture input;
  hosttest::MakeInput(input, 8, 8);
  const FFGLViewportStruct viewport{0, 0, 8, 8};
  host::BindFramebuffer(output, viewport);
  FFInstanceID instance = plugin.Instantiate(viewport);
  ASSERT_NE(instance, nullptr);

  ASSERT_TRUE(plugin.SetFloat(instance, probe::kFloat, 0.5f));
  EXPECT_EQ(plugin.GetDisplay(instance, probe::kFloat), "0.50");
  ASSERT_TRUE(plugin.SetFloat(instance, probe::kFloat, -0.3f));
  EXPECT_EQ(plugin.GetDisplay(instance, probe::kFloat), "-0.30");
  for (int i = 0; i < 2; ++i) ASSERT_EQ(plugin.Process(instance, &input.record, output.framebuffer), FF_SUCCESS);
  unsetenv("FXQOR_FIXED_DT");

  const std::vector<QorFXProbeFrame> frames = probe.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].timeStep, 0.02f);
  EXPECT_EQ(frames[1].time, 0.04);
  plugin.Deinstantiate(instance);
  input.Release();
  output.Release();
}

}  // namespace
