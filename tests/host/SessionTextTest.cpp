#include <gtest/gtest.h>

#include <string>

#include "ffglhost/EffectSession.h"

namespace host {
namespace {

TEST(SessionText, ATextParameterNeverTakesAFloat) {
  EffectSession session;
  SessionOptions options;
  options.pluginPath = QORFX_PROBE_PATH;
  options.width = 16;
  options.height = 8;
  ASSERT_TRUE(session.Open(options)) << session.Error();
  const int caption = session.IndexOf("Caption");
  ASSERT_GE(caption, 0);
  // A float's bits where the plugin expects a pointer would be followed into nowhere.
  EXPECT_FALSE(session.Set("Caption", 1.0f));
  EXPECT_EQ(session.Host().GetText(session.Instance(), static_cast<uint32_t>(caption)), "hello");
  EXPECT_TRUE(session.Set("Level", 0.5f));
}

}  // namespace
}  // namespace host
