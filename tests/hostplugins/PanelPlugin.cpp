// An effect written straight on plugMain with the habits of SDK-based plugins that a host's panel
// must survive: a hue, saturation, brightness and alpha run (one colour), a name longer than any
// label column, an option, an event, and the SDK's strings: a text parameter whose display answer is the
// failure sentinel (char*)0xFFFFFFFF, and float displays formatted into one shared 16-byte
// buffer that has no terminator when all 16 characters are used. It fills the output with its
// colour, and appends each caption it is sent to the file named by QORFX_TEST_RECORD.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ffgl/FfglAbi.h"
#include "ffgl/PlugMain.h"

namespace {

// Parameter indices, with kCount as the number of parameters. The order must match kParams,
// because every query indexes that table by the host's number.
enum Param : uint32_t { kHue, kSaturation, kBrightness, kAlpha, kFarLight, kCaption, kFlash, kShape, kCount };
const char* const kShapes[] = {"Circle", "Square", "Star"};

// One row per parameter: its name, its FFGL type and its default. Instantiation copies the
// defaults into each instance.
struct Definition {
  const char* name;
  uint32_t type;
  float value;
};
const Definition kParams[kCount] = {
    {"Glow Hue", FF_TYPE_HUE, 0.6f},
    {"Glow Saturation", FF_TYPE_SATURATION, 0.7f},
    {"Glow Brightness", FF_TYPE_BRIGHTNESS, 0.9f},
    {"Glow Alpha", FF_TYPE_ALPHA, 1.0f},
    {"Brightness of the second light in the far corner", FF_TYPE_STANDARD, 0.5f},
    {"Caption", FF_TYPE_TEXT, 0.0f},
    {"Flash", FF_TYPE_EVENT, 0.0f},
    {"Shape", FF_TYPE_OPTION, 0.0f},
};

// values holds every parameter as a float, by index. The caption's slot is unused, because the
// text lives in caption.
struct Instance {
  float values[kCount] = {};
  std::string caption = "hello";
};

// The SDK's display buffer: shared, 16 bytes, filled by a bounded copy. What follows it in memory
// is not part of any answer.
struct {
  // The 16 bytes returned for every float display, shared by all instances, so each answer
  // overwrites the one handed out before it.
  char text[16];
  // Holds readable text directly after the answer, so a reader that runs past 16 unterminated
  // bytes meets this text rather than zeros.
  char after[16];
} gDisplay = {{}, "NOT A DISPLAY"};

PluginInfoStruct MakeInfo() {
  PluginInfoStruct info{};
  info.APIMajorVersion = 2;
  info.APIMinorVersion = 1;
  std::memcpy(info.PluginUniqueID, "XTPN", 4);
  std::memcpy(info.PluginName, "Test Panel", 10);
  info.PluginType = FF_EFFECT;
  return info;
}
PluginInfoStruct gInfo = MakeInfo();

// Converts hue, saturation and brightness in 0..1 to RGB, where channel c uses k = (5 - 2c + 6h)
// mod 6. With h 0, s 1, v 1, red's k is 5 and clamps to 0, which gives pure red. The defaults 0.6,
// 0.7, 0.9 give about 0.27, 0.52, 0.9.
void HsbToRgb(float h, float s, float v, float rgb[3]) {
  for (int c = 0; c < 3; ++c) {
    const float k = std::fmod(static_cast<float>(5 - 2 * c) + h * 6.0f, 6.0f);
    rgb[c] = v - v * s * std::fmax(0.0f, std::fmin(std::fmin(k, 4.0f - k), 1.0f));
  }
}

}  // namespace

extern "C" FFGL_EXPORT FFMixed FFGL_CALL plugMain(uint32_t code, FFMixed input, FFInstanceID instanceId) {
  auto* instance = static_cast<Instance*>(instanceId);
  // Read once for every code, but only codes whose input is an index use it; the others read
  // input.PointerValue.
  const uint32_t index = input.UIntValue;
  switch (code) {
    case FF_GET_INFO: return MixedFromPointer(&gInfo);
    case FF_INITIALISE_V2:
    case FF_DEINITIALISE: return MixedFromUInt(FF_SUCCESS);
    case FF_GET_NUM_PARAMETERS: return MixedFromUInt(kCount);
    case FF_GET_PARAMETER_NAME:
      return index < kCount ? MixedFromPointer(kParams[index].name) : MixedFromPointer(nullptr);
    case FF_GET_PARAMETER_TYPE: return MixedFromUInt(index < kCount ? kParams[index].type : FF_FAIL);
    case FF_GET_PARAMETER_DEFAULT:
      if (index >= kCount) return MixedFromUInt(FF_FAIL);
      // The caption's default is a string pointer; every other default is a float from the table.
      return index == kCaption ? MixedFromPointer("hello") : MixedFromFloat(kParams[index].value);
    // Only Shape has elements, three of them. Any other index gets FF_FAIL as its count.
    case FF_GET_NUM_PARAMETER_ELEMENTS: return MixedFromUInt(index == kShape ? 3u : FF_FAIL);
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
      const auto* element = static_cast<const GetParameterElementStruct*>(input.PointerValue);
      // Only Shape's three entries are answered, and each entry's value equals its index.
      if (element == nullptr || element->ParameterNumber != kShape || element->ElementNumber >= 3)
        return MixedFromPointer(nullptr);
      if (code == FF_GET_PARAMETER_ELEMENT_NAME) return MixedFromPointer(kShapes[element->ElementNumber]);
      return MixedFromFloat(static_cast<float>(element->ElementNumber));
    }
    case FF_GET_PLUGIN_CAPS:
      // Claims exactly one input, as both minimum and maximum, and no other capability.
      return MixedFromUInt(index == FF_CAP_MINIMUM_INPUT_FRAMES || index == FF_CAP_MAXIMUM_INPUT_FRAMES ? 1u
                                                                                                        : FF_FALSE);
    case FF_INSTANTIATE_GL: {
      auto* created = new Instance;
      // Each instance starts from the table defaults; the caption starts as "hello" from its
      // member initialiser.
      for (uint32_t i = 0; i < kCount; ++i) created->values[i] = kParams[i].value;
      return MixedFromPointer(created);
    }
    case FF_DEINSTANTIATE_GL: delete instance; return MixedFromUInt(FF_SUCCESS);
    case FF_SET_PARAMETER: {
      const auto* set = static_cast<const SetParameterStruct*>(input.PointerValue);
      if (instance == nullptr || set == nullptr || set->ParameterNumber >= kCount) return MixedFromUInt(FF_FAIL);
      if (set->ParameterNumber == kCaption) {
        const auto* text = static_cast<const char*>(set->NewParameterValue.PointerValue);
        // The text is copied into the instance, so the host's buffer need not outlive the call. A
        // null pointer becomes an empty caption.
        instance->caption = text != nullptr ? text : "";
        const char* record = std::getenv("QORFX_TEST_RECORD");
        if (record != nullptr && *record != '\0')
          if (std::FILE* f = std::fopen(record, "a")) {
            std::fprintf(f, "caption %s\n", instance->caption.c_str());
            std::fclose(f);
          }
      } else {
        // Copies the float's bits out of the mixed value's 32-bit field rather than converting an
        // integer.
        std::memcpy(&instance->values[set->ParameterNumber], &set->NewParameterValue.UIntValue, sizeof(float));
      }
      return MixedFromUInt(FF_SUCCESS);
    }
    case FF_GET_PARAMETER:
      if (instance == nullptr || index >= kCount) return MixedFromUInt(FF_FAIL);
      return index == kCaption ? MixedFromPointer(instance->caption.c_str()) : MixedFromFloat(instance->values[index]);
    case FF_GET_PARAMETER_DISPLAY: {
      // The caption and calls that cannot be answered get the SDK's failure sentinel, not a null
      // pointer.
      if (instance == nullptr || index >= kCount || index == kCaption)
        return MixedFromPointer(reinterpret_cast<void*>(0xFFFFFFFFu));
      char formatted[32];
      // The far light is formatted with 14 decimals, so 0.5 becomes "0.50000000000000", exactly 16
      // characters, and the copy fills the buffer with no terminator. "%f" of 0.6 gives
      // "0.600000", which stays terminated thanks to the memset.
      std::snprintf(formatted, sizeof formatted, index == kFarLight ? "%.14f" : "%f",
                    static_cast<double>(instance->values[index]));
      std::memset(gDisplay.text, 0, sizeof gDisplay.text);
      // Copies at most 16 bytes, dropping any longer tail along with the terminator.
      std::memcpy(gDisplay.text, formatted, std::min(std::strlen(formatted), sizeof gDisplay.text));
      return MixedFromPointer(gDisplay.text);
    }
    case FF_PROCESS_OPENGL: {
      const auto* frame = static_cast<const ProcessOpenGLStruct*>(input.PointerValue);
      if (instance == nullptr || frame == nullptr) return MixedFromUInt(FF_FAIL);
      float rgb[3];
      HsbToRgb(instance->values[kHue], instance->values[kSaturation], instance->values[kBrightness], rgb);
      // The colour is premultiplied by alpha, so at alpha 0.5 each channel is halved.
      const float a = instance->values[kAlpha];
      glBindFramebuffer(GL_FRAMEBUFFER, frame->HostFBO);
      glClearColor(rgb[0] * a, rgb[1] * a, rgb[2] * a, a);
      glClear(GL_COLOR_BUFFER_BIT);
      return MixedFromUInt(FF_SUCCESS);
    }
    default: return MixedFromUInt(FF_FAIL);
  }
}
