// Host-level support of the robustness tests: the real plugin loaded as a host loads it, on a
// real 4.1 core context, with a fixed frame step so two runs of the same frames give the same
// picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ffglhost/HostGl.h"
#include "ffglhost/PluginHost.h"
#include "support/host/HostTestSupport.h"

namespace robust {

// The fixed frame step every picture comparison runs at.
constexpr const char* kFixedStep = "0.04";

class HostileHost : public hosttest::HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Null (with a test failure) when the plugin refuses.
  FFInstanceID Instantiate(uint32_t width, uint32_t height);
  // One frame as a host makes it: its framebuffer and viewport bound, then the process call.
  FFResult Frame(FFInstanceID instance, const FFGLTextureStruct& input, const host::HostFramebuffer& output,
                 const FFGLViewportStruct& hostViewport);

  host::PluginHost plugin_;
};

// The smaller of GL_MAX_TEXTURE_SIZE and the viewport limits of the current context.
int32_t LargestSide();

// Channels of `a` and `b` further apart than `tolerance`; the sizes must match.
int CountDifferent(const std::vector<float>& a, const std::vector<float>& b, float tolerance);

}  // namespace robust
