// A small plugin written straight on plugMain, built three times: a source, a two-input mixer
// and an effect (QORFX_TEST_KIND 1, 2, 0). Each appends what the host sends (host times, input
// counts, thumbnail requests) to the file named by QORFX_TEST_RECORD, so a test can read what a
// host really did. The source draws a bar that moves with host time; the mixer puts its first
// input on the left half and its second on the right; the effect passes its input through.
// QORFX_TEST_FRAME_MS makes every frame take at least that long.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ffgl/FfglAbi.h"
#include "ffgl/PlugMain.h"

#ifndef QORFX_TEST_KIND
#error "QORFX_TEST_KIND names the type of plugin to build"
#endif

namespace {

// Set by the build: 1 gives the source, 2 the mixer and 0 the effect, and every choice below
// branches on it at compile time.
constexpr uint32_t kType = QORFX_TEST_KIND;
// The number of inputs the host must supply on each frame: none for the source, two for the mixer
// and one otherwise. Process fails below this count, and the caps query reports it as both the
// minimum and the maximum.
constexpr uint32_t kInputs = kType == FF_SOURCE ? 0 : kType == FF_MIXER ? 2 : 1;

// Created on instantiate and deleted on deinstantiate. width and height are the viewport the host
// gave, timeMs is the last host time, and readFramebuffer is created by Blit on first use.
struct Instance {
  uint32_t width = 0;
  uint32_t height = 0;
  double timeMs = 0.0;
  GLuint readFramebuffer = 0;
};

// Appends one formatted line to the record file. The file is opened and closed on each call, so
// every line is on disk when plugMain returns. When the variable is unset or empty, nothing is
// written.
void Record(const char* format, double value) {
  const char* path = std::getenv("QORFX_TEST_RECORD");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, format, value);
    std::fclose(f);
  }
}

PluginInfoStruct MakeInfo() {
  PluginInfoStruct info{};
  info.APIMajorVersion = 2;
  info.APIMinorVersion = 1;
  const char* id = kType == FF_SOURCE ? "XTSR" : kType == FF_MIXER ? "XTMX" : "XTEF";
  const char* name = kType == FF_SOURCE ? "Test Source" : kType == FF_MIXER ? "Test Mixer" : "Test Effect";
  for (int i = 0; i < 4; ++i) info.PluginUniqueID[i] = id[i];
  // Copies at most 16 characters; the rest of the name stays zero from the value-initialised
  // struct. The 4-byte ID is copied without a terminator.
  for (int i = 0; name[i] != '\0' && i < 16; ++i) info.PluginName[i] = name[i];
  info.PluginType = kType;
  return info;
}

PluginInfoStruct gInfo = MakeInfo();
PluginExtendedInfoStruct gExtended{3, 7, "A plugin for host tests.", "qorfx tests", 0, nullptr};

// The thumbnail: 4x2, each pixel's red its column and green its row, as 0xRRGGBBAA words.
constexpr uint32_t kThumbWidth = 4;
constexpr uint32_t kThumbHeight = 2;
// Packs one thumbnail pixel with red as the column times 60 and green as the row times 200. Pixel
// (3, 1) gives red 180, green 200, blue 0x40 and alpha 0xff, which is the word 0xB4C840FF.
uint32_t ThumbnailWord(uint32_t x, uint32_t y) { return ((x * 60u) << 24) | ((y * 200u) << 16) | (0x40u << 8) | 0xffu; }

// Fills output columns x0 to x1 from the matching columns of an input texture, stretched over the
// full output height. A null texture leaves those columns as they were.
void Blit(Instance& in, const FFGLTextureStruct* texture, GLint x0, GLint x1, GLuint target) {
  if (texture == nullptr) return;
  if (in.readFramebuffer == 0) glGenFramebuffers(1, &in.readFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, in.readFramebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->Handle, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  const GLint w = static_cast<GLint>(texture->Width);
  const GLint h = static_cast<GLint>(texture->Height);
  // Maps output columns onto texture columns in proportion. With a 1920-wide output and a 960-wide
  // texture, x0 960 and x1 1920 read source columns 480 to 960. The product is taken in long long
  // so it cannot overflow before the division.
  const GLint sx0 = static_cast<GLint>(static_cast<long long>(x0) * w / static_cast<GLint>(in.width));
  const GLint sx1 = static_cast<GLint>(static_cast<long long>(x1) * w / static_cast<GLint>(in.width));
  glBlitFramebuffer(sx0, 0, sx1, h, x0, 0, x1, static_cast<GLint>(in.height), GL_COLOR_BUFFER_BIT, GL_LINEAR);
  // Leaves the target bound for reading as well as drawing, instead of the private read
  // framebuffer.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
}

FFResult Process(Instance& in, const ProcessOpenGLStruct& frame) {
  // Recorded before the slow-frame sleep and the input check, so a call that then fails still
  // shows in the record.
  Record("process %g\n", frame.numInputTextures);
  // QORFX_TEST_FRAME_MS: a plugin slower than the frame rate.
  if (const char* slow = std::getenv("QORFX_TEST_FRAME_MS"))
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(slow)));
  // A host that sends fewer inputs than kInputs gets FF_FAIL and nothing is drawn.
  if (frame.numInputTextures < kInputs) return FF_FAIL;
  glBindFramebuffer(GL_FRAMEBUFFER, frame.HostFBO);
  if (kType == FF_SOURCE) {
    // Dark blue, with a bar that crosses the picture once every two seconds of host time.
    const double seconds = in.timeMs / 1000.0;
    // phase is the fraction already passed of the current two-second cycle. At 3000 ms, seconds/2
    // is 1.5 and phase is 0.5, so the bar starts halfway across.
    const double phase = seconds / 2.0 - std::floor(seconds / 2.0);
    // Scissor is turned off first so the clear fills the whole picture, whatever scissor state the
    // host left.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.05f, 0.1f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The bar is one eighth of the width plus one: a 640-wide output gets an 81-pixel bar, and
    // even a very narrow one gets at least one column.
    const GLint bar = static_cast<GLint>(in.width / 8 + 1);
    glScissor(static_cast<GLint>(phase * in.width), 0, bar, static_cast<GLsizei>(in.height));
    glClearColor(1.0f, 0.8f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  } else if (kType == FF_MIXER) {
    // With an odd width such as 5, half is 2, so the first input fills columns 0 to 2 and the
    // second fills columns 2 to 5.
    const GLint half = static_cast<GLint>(in.width / 2);
    Blit(in, frame.inputTextures[0], 0, half, frame.HostFBO);
    Blit(in, frame.inputTextures[1], half, static_cast<GLint>(in.width), frame.HostFBO);
  } else {
    Blit(in, frame.inputTextures[0], 0, static_cast<GLint>(in.width), frame.HostFBO);
  }
  // Rebinds the host framebuffer for both read and draw, since Blit changed the read binding along
  // the way.
  glBindFramebuffer(GL_FRAMEBUFFER, frame.HostFBO);
  return FF_SUCCESS;
}

}  // namespace

// Handles every host request: input is read as an integer or a pointer according to code, and
// instanceId is the Instance made by FF_INSTANTIATE_GL.
extern "C" FFGL_EXPORT FFMixed FFGL_CALL plugMain(uint32_t code, FFMixed input, FFInstanceID instanceId) {
  auto* instance = static_cast<Instance*>(instanceId);
  switch (code) {
    case FF_GET_INFO: {
      FFMixed m;
      m.PointerValue = &gInfo;
      return m;
    }
    case FF_GET_EXTENDED_INFO: {
      FFMixed m;
      m.PointerValue = &gExtended;
      return m;
    }
    case FF_INITIALISE_V2:
    case FF_DEINITIALISE: return MixedFromUInt(FF_SUCCESS);
    case FF_GET_NUM_PARAMETERS: return MixedFromUInt(0);
    case FF_GET_PLUGIN_CAPS:
      // Only host time and the input-frame counts are claimed; every other capability is refused.
      if (input.UIntValue == FF_CAP_SET_TIME) return MixedFromUInt(FF_TRUE);
      if (input.UIntValue == FF_CAP_MINIMUM_INPUT_FRAMES || input.UIntValue == FF_CAP_MAXIMUM_INPUT_FRAMES)
        return MixedFromUInt(kInputs);
      return MixedFromUInt(FF_FALSE);
    case FF_GET_THUMBNAIL: {
      // Each thumbnail request is recorded, whether or not it is answered.
      Record("thumbnail %g\n", 0);
      auto* query = static_cast<GetThumbnailStruct*>(input.PointerValue);
      // Only the source has a thumbnail. The other kinds report a 0x0 size when they have a query
      // to write to, and then fail.
      if (query == nullptr || kType != FF_SOURCE) {
        if (query != nullptr) query->width = query->height = 0;
        return MixedFromUInt(FF_FAIL);
      }
      query->width = kThumbWidth;
      query->height = kThumbHeight;
      // A null pixel buffer makes this a size query: the dimensions are filled in and no pixels
      // are written.
      if (auto* words = static_cast<uint32_t*>(query->rgbaPixelBuffer))
        for (uint32_t y = 0; y < kThumbHeight; ++y)
          for (uint32_t x = 0; x < kThumbWidth; ++x) words[y * kThumbWidth + x] = ThumbnailWord(x, y);
      return MixedFromUInt(FF_SUCCESS);
    }
    case FF_INSTANTIATE_GL: {
      const auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
      if (viewport == nullptr) return MixedFromUInt(FF_FAIL);
      // Only the viewport size is stored here; GL objects are made later, on first use.
      auto* created = new Instance;
      created->width = viewport->width;
      created->height = viewport->height;
      FFMixed m;
      m.PointerValue = created;
      return m;
    }
    case FF_DEINSTANTIATE_GL:
      if (instance == nullptr) return MixedFromUInt(FF_FAIL);
      // Deletes the read framebuffer only if a Blit created one.
      if (instance->readFramebuffer != 0) glDeleteFramebuffers(1, &instance->readFramebuffer);
      delete instance;
      return MixedFromUInt(FF_SUCCESS);
    case FF_RESIZE: {
      const auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
      if (instance == nullptr || viewport == nullptr) return MixedFromUInt(FF_FAIL);
      instance->width = viewport->width;
      instance->height = viewport->height;
      return MixedFromUInt(FF_SUCCESS);
    }
    case FF_SET_TIME:
      if (instance == nullptr || input.PointerValue == nullptr) return MixedFromUInt(FF_FAIL);
      // The host time arrives as a pointer to a double of milliseconds. The %.17g format below
      // writes enough digits to read back the exact value.
      instance->timeMs = *static_cast<const double*>(input.PointerValue);
      Record("time %.17g\n", instance->timeMs);
      return MixedFromUInt(FF_SUCCESS);
    case FF_PROCESS_OPENGL:
      if (instance == nullptr || input.PointerValue == nullptr) return MixedFromUInt(FF_FAIL);
      return MixedFromUInt(Process(*instance, *static_cast<const ProcessOpenGLStruct*>(input.PointerValue)));
    default: return MixedFromUInt(FF_FAIL);
  }
}
