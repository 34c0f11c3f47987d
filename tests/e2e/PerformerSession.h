// The plugin through the headless host on the built-in performer, for the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include "ffglhost/EffectSession.h"
#include "support/Environment.h"

namespace e2e {

// Opens `session` at `width` x `height`. Every run steps the clock by 1/30 s, so runs are
// reproducible. A session that cannot open fails the test.
inline bool OpenPerformer(host::EffectSession& session, int width, int height,
                          host::PerformerBackground background = host::PerformerBackground::kTransparent,
                          host::PixelFormat format = host::PixelFormat::Rgba16F) {
  testenv::Set("FXQOR_FIXED_DT", "0.0333333333333");
  host::SessionOptions options;
  options.pluginPath = QORFX_PLUGIN_PATH;
  options.width = width;
  options.height = height;
  options.background = background;
  options.outputFormat = format;
  const bool ok = session.Open(options);
  EXPECT_TRUE(ok) << session.Error();
  return ok;
}

}  // namespace e2e
