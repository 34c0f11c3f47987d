// A small effect written straight on plugMain that behaves as hosts expect, built once clean
// and once per planted fault (QORFX_FAULT names it), so each fault can be shown to be found by
// the validation test meant for it. It copies its input and draws a bar as wide as "Amount".
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ffgl/FfglAbi.h"
#include "ffgl/PlugMain.h"

// QORFX_FAULT selects one of these numbers at compile time. Each check below compares it with a
// constant, so every build takes exactly one fixed path through each fault branch.
#define FAULT_NONE 0
#define FAULT_STATE 1        // leaves blending on
#define FAULT_ERROR 2        // leaves a GL error pending
#define FAULT_BAD_INDEX 3    // looks names up without checking the index
#define FAULT_NULL 4         // reads beat info through a NULL pointer
#define FAULT_OVERRUN 5      // copies a group name past maxToWrite
#define FAULT_LEAK 6         // makes a texture every frame and keeps it
#define FAULT_HANG 7         // walks time down a second at a time
#define FAULT_CROSSTALK 8    // keeps "Amount" for all instances at once
#define FAULT_DEFAULT 9      // a default outside its range
#define FAULT_DISPLAY 10     // one display buffer for all instances
#define FAULT_THUMBNAIL 11   // writes a pixel past the thumbnail
#define FAULT_NAN 12         // draws NaN at full "Amount"
#define FAULT_VISIBILITY 13  // hides "Amount" in "Tint" mode without saying so
#define FAULT_GROW 14        // keeps a block of memory from every frame

#ifndef QORFX_FAULT
#error "QORFX_FAULT names the fault to plant (0: none)"
#endif

namespace {

// Parameter tables indexed by parameter number: 0 is Amount (standard), 1 is Mode (an option with
// two entries) and 2 is Pulse (an event).
constexpr uint32_t kCount = 3;
const char* const kNames[kCount] = {"Amount", "Mode", "Pulse"};
const uint32_t kTypes[kCount] = {FF_TYPE_STANDARD, FF_TYPE_OPTION, FF_TYPE_EVENT};
const char* const kModes[2] = {"Copy", "Tint"};
// In the default-fault build, 1.5 lies outside the 0..1 range that FF_GET_RANGE reports for every
// parameter.
constexpr float kAmountDefault = QORFX_FAULT == FAULT_DEFAULT ? 1.5f : 0.5f;
const char kGroup[] = "Look";

// Per-instance state, created on FF_INSTANTIATE_GL and deleted on FF_DEINSTANTIATE_GL.
// pendingEvents holds event flags per parameter until the host reads them. readFramebuffer is made
// at the first processed frame.
struct Instance {
  uint32_t width = 0, height = 0;
  float amount = kAmountDefault;
  float mode = 0.0f;
  double timeMs = 0.0;
  GLuint readFramebuffer = 0;
  char display[16] = {};
  uint64_t pendingEvents[kCount] = {};
};

// "Amount" means nothing in "Tint" mode, so it is hidden there.
bool AmountVisible(const Instance& in) { return in.mode < 0.5f; }

FFLogFunc gLog = nullptr;

// Logs only once the host has registered a callback through SetLogCallback.
void Log(const char* message) {
  if (gLog != nullptr) gLog(const_cast<char*>(message));
}

// Process-wide copies, used only by the crosstalk and display faults.
float gSharedAmount = kAmountDefault;
char gSharedDisplay[16];

// Every read and write of Amount goes through here. In the crosstalk build, every instance
// therefore shares one value.
float& Amount(Instance& in) { return QORFX_FAULT == FAULT_CROSSTALK ? gSharedAmount : in.amount; }

PluginInfoStruct MakeInfo() {
  // info{} zero-fills the struct, so the fixed-width ID and name fields need no terminator copied.
  PluginInfoStruct info{};
  info.APIMajorVersion = 2;
  info.APIMinorVersion = 1;
  std::memcpy(info.PluginUniqueID, "XFLT", 4);
  std::memcpy(info.PluginName, "Fault Effect", 12);
  info.PluginType = FF_EFFECT;
  return info;
}
PluginInfoStruct gInfo = MakeInfo();
PluginExtendedInfoStruct gExtended{1, 0, "A plugin for validation tests.", "qorfx tests", 0, nullptr};

FFMixed Uint(uint32_t v) { return MixedFromUInt(v); }
FFMixed Fail() { return MixedFromUInt(FF_FAIL); }

// Blits the input texture into the host framebuffer over the current viewport. It then clears a
// bar from the viewport's left edge as wide as Amount times the viewport width, and restores the
// host's scissor box and scissor enable. For example, Amount 0.5 on a 32-pixel viewport clears a
// 16-pixel bar.
FFResult Process(Instance& in, const ProcessOpenGLStruct& frame) {
  // Fails without drawing when the host passes no usable input texture.
  if (frame.numInputTextures < 1 || frame.inputTextures == nullptr || frame.inputTextures[0] == nullptr) return FF_FAIL;
  const FFGLTextureStruct& input = *frame.inputTextures[0];
  if (input.Handle == 0 || glIsTexture(input.Handle) != GL_TRUE) return FF_FAIL;
  if (QORFX_FAULT == FAULT_HANG) {
    // Subtracts 1000 per step, so the loop runs about timeMs / 1000 times; 3,600,000 ms takes 3600
    // steps. volatile keeps the loop from being folded away.
    volatile double phase = in.timeMs;
    while (phase >= 1000.0) phase = phase - 1000.0;
  }
  // Saved so the scissor changes below can be undone for the host.
  GLint viewport[4], scissor[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_SCISSOR_BOX, scissor);
  const GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
  if (in.readFramebuffer == 0) glGenFramebuffers(1, &in.readFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, in.readFramebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input.Handle, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame.HostFBO);
  // Scissor is turned off so the blit covers the whole viewport, whatever box the host left.
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(0, 0, static_cast<GLint>(input.Width), static_cast<GLint>(input.Height), viewport[0], viewport[1],
                    viewport[0] + viewport[2], viewport[1] + viewport[3], GL_COLOR_BUFFER_BIT, GL_LINEAR);
  // Binding both read and draw targets sends the clears below into the host's framebuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, frame.HostFBO);
  // The bar: as wide as "Amount", red by mode.
  const float amount = Amount(in);
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport[0], viewport[1], static_cast<GLsizei>(amount * static_cast<float>(viewport[2])), viewport[3]);
  // The NaN fault touches only the red channel, and only when Amount is at least 1.
  const float value = QORFX_FAULT == FAULT_NAN && amount >= 1.0f ? NAN : amount;
  glClearColor(value, in.mode, 0.2f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
  if (!scissorOn) glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  if (QORFX_FAULT == FAULT_STATE) glEnable(GL_BLEND);
  if (QORFX_FAULT == FAULT_ERROR) glEnable(0x1234);
  if (QORFX_FAULT == FAULT_GROW) {
    static std::vector<std::vector<char>> kept;
    kept.emplace_back(64 * 1024, static_cast<char>(kept.size()));
  }
  if (QORFX_FAULT == FAULT_LEAK) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  return FF_SUCCESS;
}

// Fails on a missing or empty buffer. Otherwise it clamps the copy to maxToWrite bytes, so "Look"
// with room for 3 writes "Loo".
FFMixed CopyString(const char* text, const GetStringStruct* query) {
  if (query == nullptr || query->stringBuffer.address == nullptr || query->stringBuffer.maxToWrite == 0) return Fail();
  size_t length = std::strlen(text);
  if (QORFX_FAULT == FAULT_OVERRUN) {
    std::memcpy(query->stringBuffer.address, text, length + 1);
    return Uint(FF_SUCCESS);
  }
  if (length > query->stringBuffer.maxToWrite) length = query->stringBuffer.maxToWrite;
  std::memcpy(query->stringBuffer.address, text, length);
  return Uint(FF_SUCCESS);
}

// Bounds check used by the name and type lookups. In the bad-index build it accepts every index.
bool Known(uint32_t index) { return QORFX_FAULT == FAULT_BAD_INDEX || index < kCount; }

}  // namespace

extern "C" FFGL_EXPORT void FFGL_CALL SetLogCallback(FFLogFunc log) { gLog = log; }

// Codes in the first switch need no instance: information, parameter description, capabilities,
// thumbnail and instantiation. Every other code reaches the second switch only with a non-null
// instance.
extern "C" FFGL_EXPORT FFMixed FFGL_CALL plugMain(uint32_t code, FFMixed input, FFInstanceID instanceId) {
  auto* in = static_cast<Instance*>(instanceId);
  // The input read as unsigned. It is meaningful only for codes that pass a parameter number or
  // capability.
  const uint32_t index = input.UIntValue;
  switch (code) {
    case FF_GET_INFO: return MixedFromPointer(&gInfo);
    case FF_GET_EXTENDED_INFO: return MixedFromPointer(&gExtended);
    case FF_INITIALISE_V2:
    case FF_DEINITIALISE: return Uint(FF_SUCCESS);
    case FF_GET_NUM_PARAMETERS: return Uint(kCount);
    case FF_GET_PARAMETER_NAME: return Known(index) ? MixedFromPointer(kNames[index]) : MixedFromPointer(nullptr);
    case FF_GET_PARAMETER_TYPE: return Known(index) ? Uint(kTypes[index]) : Fail();
    case FF_GET_PARAMETER_DEFAULT:
      if (index >= kCount) return Fail();
      return MixedFromFloat(index == 0 ? kAmountDefault : 0.0f);
    // Mode has two entries, the other parameters none, and any index past the three fails.
    case FF_GET_NUM_PARAMETER_ELEMENTS: return index == 1 ? Uint(2) : index < kCount ? Uint(0) : Fail();
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
      const auto* e = static_cast<const GetParameterElementStruct*>(input.PointerValue);
      if (e == nullptr || e->ParameterNumber != 1 || e->ElementNumber >= 2)
        return code == FF_GET_PARAMETER_ELEMENT_NAME ? MixedFromPointer(nullptr) : Fail();
      return code == FF_GET_PARAMETER_ELEMENT_NAME ? MixedFromPointer(kModes[e->ElementNumber])
                                                   : MixedFromFloat(static_cast<float>(e->ElementNumber));
    }
    case FF_GET_RANGE: {
      auto* range = static_cast<GetRangeStruct*>(input.PointerValue);
      if (range == nullptr) return Fail();
      // Every parameter ranges 0..1, Mode included, so its entry values 0 and 1 fit.
      range->range = RangeStruct{0.0f, 1.0f};
      return Uint(FF_SUCCESS);
    }
    case FF_GET_PARAM_GROUP: {
      const auto* query = static_cast<const GetStringStruct*>(input.PointerValue);
      if (query == nullptr || query->parameterNumber >= kCount) return Fail();
      return CopyString(kGroup, query);
    }
    case FF_GET_PLUGIN_CAPS:
      if (index == FF_CAP_SET_TIME) return Uint(FF_TRUE);
      if (index == FF_CAP_MINIMUM_INPUT_FRAMES || index == FF_CAP_MAXIMUM_INPUT_FRAMES) return Uint(1);
      return Uint(FF_FALSE);
    case FF_GET_THUMBNAIL: {
      auto* query = static_cast<GetThumbnailStruct*>(input.PointerValue);
      if (query == nullptr) return Fail();
      // Always reports 4x2. When a buffer is given it fills width * height = 8 words, or 9 in the
      // thumbnail fault.
      query->width = 4;
      query->height = 2;
      if (auto* words = static_cast<uint32_t*>(query->rgbaPixelBuffer)) {
        const uint32_t count = QORFX_FAULT == FAULT_THUMBNAIL ? 9 : 8;
        for (uint32_t i = 0; i < count; ++i) words[i] = 0x204080FFu + i;
      }
      return Uint(FF_SUCCESS);
    }
    case FF_GET_PARAMETER_VISIBILITY:
      if (index >= kCount) return Fail();
      // Without an instance every parameter is visible. With one, Amount is hidden once Mode is
      // 0.5 or more.
      return Uint(index == 0 && in != nullptr && !AmountVisible(*in) ? FF_FALSE : FF_TRUE);
    case FF_INSTANTIATE_GL: {
      const auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
      if (viewport == nullptr) return Fail();
      Log("[Fault Effect] instance made");
      // The host owns the returned pointer as the instance ID until FF_DEINSTANTIATE_GL deletes
      // it.
      auto* created = new Instance;
      created->width = viewport->width;
      created->height = viewport->height;
      return MixedFromPointer(created);
    }
    default: break;
  }
  if (in == nullptr) return Fail();
  switch (code) {
    case FF_DEINSTANTIATE_GL:
      if (in->readFramebuffer != 0) glDeleteFramebuffers(1, &in->readFramebuffer);
      delete in;
      return Uint(FF_SUCCESS);
    case FF_SET_PARAMETER: {
      const auto* set = static_cast<const SetParameterStruct*>(input.PointerValue);
      if (set == nullptr || set->ParameterNumber >= kCount) return Fail();
      const float value = FloatFromMixed(set->NewParameterValue);
      if (set->ParameterNumber == 0) Amount(*in) = value;
      if (set->ParameterNumber == 1) {
        // An event is raised only when a Mode change flips Amount's visibility. Going from 0 to 1
        // raises one; setting 1 again raises none.
        const bool wasVisible = AmountVisible(*in);
        in->mode = value;
        if (AmountVisible(*in) != wasVisible && QORFX_FAULT != FAULT_VISIBILITY)
          in->pendingEvents[0] |= FF_EVENT_FLAG_VISIBILITY;
      }
      return Uint(FF_SUCCESS);
    }
    case FF_GET_PARAMETER:
      if (index >= kCount) return Fail();
      return MixedFromFloat(index == 0 ? Amount(*in) : index == 1 ? in->mode : 0.0f);
    case FF_GET_PARAMETER_DISPLAY: {
      if (index >= kCount) return MixedFromPointer(nullptr);
      char* display = QORFX_FAULT == FAULT_DISPLAY ? gSharedDisplay : in->display;
      const float value = index == 0 ? Amount(*in) : index == 1 ? in->mode : 0.0f;
      // Rounds to a whole percent and prints three digits. For example, 0.5 becomes 50.5,
      // truncates to 50 and prints "050%". Only the last three digits are kept.
      const int percent = static_cast<int>(value * 100.0f + 0.5f);
      display[0] = static_cast<char>('0' + percent / 100 % 10);
      display[1] = static_cast<char>('0' + percent / 10 % 10);
      display[2] = static_cast<char>('0' + percent % 10);
      display[3] = '%';
      display[4] = '\0';
      return MixedFromPointer(display);
    }
    case FF_SET_TIME:
      if (input.PointerValue == nullptr) return Fail();
      // The input points to a double holding the host time in milliseconds.
      in->timeMs = *static_cast<const double*>(input.PointerValue);
      return Uint(FF_SUCCESS);
    case FF_SET_BEATINFO: {
      const auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
      if (QORFX_FAULT != FAULT_NULL && beat == nullptr) return Fail();
      return Uint(beat->bpm >= 0.0f ? FF_SUCCESS : FF_FAIL);
    }
    case FF_RESIZE: {
      const auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
      if (viewport == nullptr) return Fail();
      in->width = viewport->width;
      in->height = viewport->height;
      return Uint(FF_SUCCESS);
    }
    // With no array, it only counts parameters with pending events. With an array, it writes at
    // most numEvents records, clears each one it writes and sets numEvents to the number written.
    // Anything left over stays pending for the next call.
    case FF_GET_PARAMETER_EVENTS: {
      auto* events = static_cast<GetParamEventsStruct*>(input.PointerValue);
      if (events == nullptr) return Fail();
      uint32_t written = 0;
      for (uint32_t i = 0; i < kCount; ++i) {
        if (in->pendingEvents[i] == 0) continue;
        if (events->events != nullptr) {
          if (written == events->numEvents) break;
          events->events[written] = ParamEventStruct{i, in->pendingEvents[i]};
          in->pendingEvents[i] = 0;
        }
        ++written;
      }
      events->numEvents = written;
      return Uint(FF_SUCCESS);
    }
    case FF_PROCESS_OPENGL:
      // Fails when no frame description is passed; otherwise FF_SUCCESS or FF_FAIL from Process
      // becomes the result.
      if (input.PointerValue == nullptr) return Fail();
      return Uint(Process(*in, *static_cast<const ProcessOpenGLStruct*>(input.PointerValue)));
    default: return Fail();
  }
}
