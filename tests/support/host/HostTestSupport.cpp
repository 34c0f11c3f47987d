/*
 * Loads the probe plugin and reaches its frame recorder through exported symbols, and builds a
 * gradient input texture. Compares the live GL state with the FFGL default, and checks refused
 * frames against a framebuffer cleared to the marker colour. Log messages are kept in one static
 * list shared by the whole test program.
 */
#include "support/host/HostTestSupport.h"

#include <cmath>

#include "ffglhost/DynamicLibrary.h"
#include "ffglhost/GlState.h"

namespace hosttest {

// Unload deinitialises first when the library is loaded, so destroying a loaded probe also tears
// it down.
Probe::~Probe() { Unload(); }

bool Probe::Load() {
  if (!plugin_.Load(QORFX_PROBE_PATH)) {
    ADD_FAILURE() << plugin_.Error();
    return false;
  }
  // The symbols are looked up only after a successful load; either one missing, or a failed
  // Initialise, fails the test and returns false.
  frames_ = reinterpret_cast<QorFXProbeFramesFunc>(host::LibrarySymbol(plugin_.LibraryHandle(), "QorFXProbeFrames"));
  reset_ = reinterpret_cast<QorFXProbeResetFunc>(host::LibrarySymbol(plugin_.LibraryHandle(), "QorFXProbeReset"));
  if (frames_ == nullptr || reset_ == nullptr || !plugin_.Initialise()) {
    ADD_FAILURE() << "the probe exports no recorder or refuses to initialise";
    return false;
  }
  reset_();
  return true;
}

void Probe::Unload() {
  if (plugin_.Loaded()) plugin_.Deinitialise();
  plugin_.Unload();
  frames_ = nullptr;
  reset_ = nullptr;
}

std::vector<QorFXProbeFrame> Probe::Frames() const {
  if (frames_ == nullptr) return {};
  // The recorder is called twice: once with a null buffer to size the vector, then to fill it. The
  // vector is trimmed to the second answer.
  std::vector<QorFXProbeFrame> frames(frames_(nullptr, 0));
  frames.resize(frames_(frames.data(), static_cast<uint32_t>(frames.size())));
  return frames;
}

void Probe::ResetFrames() const {
  if (reset_ != nullptr) reset_();
}

void MakeInput(host::HostTexture& texture, uint32_t width, uint32_t height, uint32_t hardwareWidth,
               uint32_t hardwareHeight) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      // A ramp: red runs from 0 in the first column to 255 in the last, and green does the same
      // over rows. Width 3 gives 0, 127, 255. The guard keeps a width or height of 1 from dividing
      // by zero.
      p[0] = static_cast<uint8_t>(255 * x / (width > 1 ? width - 1 : 1));
      p[1] = static_cast<uint8_t>(255 * y / (height > 1 ? height - 1 : 1));
      p[2] = 128;
      p[3] = 255;
    }
  }
  // ASSERT_TRUE only returns from this function; a caller keeps running unless it checks for a
  // fatal failure itself.
  ASSERT_TRUE(host::UploadTexture(texture, host::PixelFormat::Rgba8, width, height, pixels.data(), hardwareWidth,
                                  hardwareHeight));
}

std::vector<std::string> DefaultStateDifferences(uint32_t hostFramebuffer, const FFGLViewportStruct& viewport) {
  std::vector<std::string> out =
      host::GlStateChanges(host::DefaultGlState(hostFramebuffer, viewport), host::CaptureGlState());
  // Pending GL errors are drained into the same list, so an error alone also makes the result
  // non-empty.
  for (const std::string& error : host::TakeGlErrors()) out.push_back("GL error " + error);
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

int ChannelsOffMarker(const host::HostFramebuffer& output, float tolerance) {
  const std::vector<float> pixels = host::ReadPixels(output);
  int off = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i)
    if (std::fabs(pixels[i] - kMarker[i % 4]) > tolerance) ++off;
  return off;
}

void ExpectRefusedFrames(const std::function<FFResult()>& frame, const host::HostFramebuffer& output,
                         const FFGLViewportStruct& viewport, int frames) {
  // The framebuffer is cleared once before all frames, so a draw in any frame stays visible to
  // every later check.
  host::ClearFramebuffer(output, kMarker);
  for (int i = 0; i < frames; ++i) {
    SCOPED_TRACE(testing::Message() << "refused frame " << i);
    EXPECT_EQ(frame(), FF_FAIL);
    // Join puts each difference on its own indented line, so comparing with "" makes gtest print
    // every difference.
    EXPECT_EQ(Join(DefaultStateDifferences(output.framebuffer, viewport)), "");
    EXPECT_EQ(ChannelsOffMarker(output), 0) << "a refused frame drew";
  }
}

std::vector<std::string>& LoggedMessages() {
  static std::vector<std::string> messages;
  return messages;
}

// A null message is stored as "(null)" instead of building a string from a null pointer.
void FFGL_CALL CaptureLog(char* message) { LoggedMessages().emplace_back(message != nullptr ? message : "(null)"); }

}  // namespace hosttest
