// Host-level test support: a headless context per test, the probe plugin with its frame
// recorder, small input pictures, and the GL default-state check hosts rely on.
#pragma once

#include <gtest/gtest.h>

#include <functional>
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

// The colour a host clears its framebuffer to before a frame, so that what the plugin drew
// shows against it.
constexpr float kMarker[4] = {0.25f, 0.5f, 0.75f, 1.0f};
// The marker in 8 bits: 0.5 becomes 128 / 255.
constexpr float kMarkerTolerance = 1.0f / 255.0f;
// Channels of the framebuffer further than `tolerance` from the marker.
int ChannelsOffMarker(const host::HostFramebuffer& output, float tolerance = kMarkerTolerance);

// Frames the plugin must refuse, as a host sees a refusal: the output is cleared to the marker,
// then each of `frames` calls of `frame` answers FF_FAIL, leaves the FFGL default state (the
// host's framebuffer bound and `viewport` set) and leaves every channel the marker.
void ExpectRefusedFrames(const std::function<FFResult()>& frame, const host::HostFramebuffer& output,
                         const FFGLViewportStruct& viewport, int frames);

// The messages the host's log callback received, oldest first. The callback is a plain
// function, so there is one list for the test program; a test clears it before it listens.
std::vector<std::string>& LoggedMessages();
// The log callback that keeps each message in LoggedMessages() ("(null)" for a null one).
void FFGL_CALL CaptureLog(char* message);

}  // namespace hosttest
