// Host-level test support: a headless context per test, the probe plugin with its frame
// recorder, small input pictures, and the GL default-state check hosts rely on.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ffglhost/HostGl.h"
#include "ffglhost/PluginHost.h"
#include "probe/ProbeFrame.h"
#include "support/ContextTest.h"

namespace hosttest {

// Host-level tests run on the shared context fixture.
class HostTest : public testsupport::ContextTest {};

// The probe plugin and its recorder.
class Probe {
 public:
  ~Probe();
  // Loads and initialises the probe; false (with a test failure) when it cannot.
  bool Load();
  void Unload();
  host::PluginHost& Plugin() { return plugin_; }
  std::vector<QorFXProbeFrame> Frames() const;
  void ResetFrames() const;

 private:
  host::PluginHost plugin_;
  QorFXProbeFramesFunc frames_ = nullptr;
  QorFXProbeResetFunc reset_ = nullptr;
};

// An opaque RGBA8 picture (a colour ramp) in a texture of the given allocated size.
void MakeInput(host::HostTexture& texture, uint32_t width, uint32_t height, uint32_t hardwareWidth = 0,
               uint32_t hardwareHeight = 0);

// Every way the current GL state differs from the FFGL default state a plugin must leave,
// with the host's framebuffer bound (draw and read) and the host's viewport set. Empty when
// it matches.
std::vector<std::string> DefaultStateDifferences(uint32_t hostFramebuffer, const FFGLViewportStruct& viewport);

std::string Join(const std::vector<std::string>& lines);

}  // namespace hosttest
