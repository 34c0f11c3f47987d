// PluginHost: loads an FFGL 2.x plugin library and talks to it the way a host does, through
// plugMain alone. It knows the plugin only by the exported symbols and the ABI types.
//
// A host's order: GetInfo, Initialise (code 34), parameter queries, Instantiate with a
// viewport (GL context current), per frame SetParameter / SetTime / SetBeatInfo / Process,
// Resize when the viewport changes, Deinstantiate, Deinitialise, Unload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ffgl/FfglAbi.h"

namespace host {

struct PluginDescription {
  std::string id;    // the 4 ID characters
  std::string name;  // up to 16 characters
  uint32_t type = 0;
  uint32_t apiMajor = 0;
  uint32_t apiMinor = 0;
  uint32_t versionMajor = 0;
  uint32_t versionMinor = 0;
  std::string description;
  std::string about;
};

struct OptionEntry {
  std::string name;
  float value = 0.0f;
};

struct ParameterInfo {
  uint32_t index = 0;
  std::string name;
  uint32_t type = 0;
  float defaultValue = 0.0f;  // float types
  std::string defaultText;    // text and file types
  float minimum = 0.0f;
  float maximum = 1.0f;
  std::string group;
  std::vector<OptionEntry> options;  // option types
  uint32_t usage = 0;
  bool visible = true;
  std::string displayName;  // what the instance calls it now (FF_GET_PARAM_DISPLAY_NAME); empty: `name`
  uint32_t elements = 0;    // a buffer's element count
};

// A buffer the host fills with its audio's spectrum.
inline bool TakesAudio(const ParameterInfo& p) {
  return p.type == FF_TYPE_BUFFER && p.usage == FF_USAGE_FFT && p.elements > 0;
}

// The name a panel shows for a parameter.
inline const std::string& ShownName(const ParameterInfo& p) { return p.displayName.empty() ? p.name : p.displayName; }

// How many parameters make the colour whose first part is panel[at]: 3 for red, green and blue
// (or hue, saturation and brightness) in a row, 4 with the alpha that follows them; 0 when no
// colour starts there.
size_t ColourPartsAt(const std::vector<ParameterInfo>& panel, size_t at);

// No host feeds a plugin more inputs than this; a plugin asking for more is taken at its type's
// usual count, and every array of input records is this long.
constexpr uint32_t kMaxHostInputs = 16;

// One FF_GET_PARAMETER_EVENTS record: what changed about a parameter since the last poll.
struct ParameterEvent {
  uint32_t index = 0;
  uint64_t flags = 0;  // FF_EVENT_FLAG_*
};

using ::IsTextParameterType;

// Every string a plugin hands back is read through this. Null and the failure sentinel
// (char*)0xFFFFFFFF, which SDK-based plugins answer for some strings, are no string; at most
// `limit` bytes are read, since some plugins fill fixed buffers with no terminator.
std::optional<std::string> ReadPluginString(const void* text, size_t limit);
// The longest string taken from a plugin: a text parameter, a name, a description.
constexpr size_t kPluginStringLimit = 65536;
// The SDK formats displays into a 16-byte buffer, unterminated when all 16 are used.
constexpr size_t kPluginDisplayLimit = 16;
const char* ParameterTypeName(uint32_t type);
// "effect", "source", "mixer" or "unknown".
const char* PluginTypeName(uint32_t type);

class PluginHost {
 public:
  PluginHost() = default;
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // The library plus the two symbols; false with Error() set when the library or plugMain is
  // missing. SetLogCallback is optional.
  bool Load(const std::string& path);
  void Unload();
  bool Loaded() const { return plugMain_ != nullptr; }
  const std::string& Error() const { return error_; }
  void* LibraryHandle() const { return library_; }

  // The raw entry, for codes the wrappers below do not cover.
  FFMixed Call(uint32_t code, FFMixed input, FFInstanceID instance = nullptr) const;
  bool SetLogCallback(FFLogFunc log) const;

  // ---- global ----
  bool GetInfo(PluginDescription& description) const;
  bool Initialise() const;    // FF_INITIALISE_V2
  bool Deinitialise() const;  // FF_DEINITIALISE
  uint32_t Capability(uint32_t capability) const;
  // The short name for hosts that show one (code 33), empty when the plugin has none.
  std::string ShortName() const;
  uint32_t NumParameters() const;  // 0 when the query fails
  bool GetParameter(uint32_t index, ParameterInfo& info) const;
  std::vector<ParameterInfo> GetParameters() const;
  // How many input textures the plugin takes each frame (its minimum and maximum input
  // capabilities): 0 and 0 for a source, 1 and 1 for an effect, 2 and 2 for a two-input mixer.
  // A plugin that does not answer is taken at its type's usual counts.
  void InputCounts(uint32_t type, uint32_t& minimum, uint32_t& maximum) const;
  // The plugin's thumbnail (code 42) as 8-bit straight RGBA, rows top to bottom. False when it
  // has none; `width` and `height` are then 0.
  bool GetThumbnail(uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba) const;

  // ---- instances (GL context current) ----
  FFInstanceID Instantiate(const FFGLViewportStruct& viewport) const;  // null on failure
  bool Deinstantiate(FFInstanceID instance) const;
  bool SetFloat(FFInstanceID instance, uint32_t index, float value) const;
  bool SetText(FFInstanceID instance, uint32_t index, const char* text) const;
  float GetFloat(FFInstanceID instance, uint32_t index) const;
  // Nothing when the plugin answers no text.
  std::optional<std::string> GetText(FFInstanceID instance, uint32_t index) const;
  std::optional<std::string> GetDisplay(FFInstanceID instance, uint32_t index) const;
  // The instance's display name for a parameter (code 51); empty when it has none.
  std::string GetDisplayName(FFInstanceID instance, uint32_t index) const;
  // Whether the instance shows a parameter now (code 45); a plugin that does not say shows it.
  bool GetVisible(FFInstanceID instance, uint32_t index) const;
  // The events the instance has pending (code 46, both calls), cleared in the plugin by asking.
  void GetParameterEvents(FFInstanceID instance, std::vector<ParameterEvent>& events) const;
  // Code 40 then code 37 per element, for a buffer parameter (FFT usage). False when refused.
  bool SetSampleRate(FFInstanceID instance, uint32_t hertz) const;
  bool SetElement(FFInstanceID instance, uint32_t index, uint32_t element, float value) const;
  // FF_SET_TIME: the host time in milliseconds, as hosts send it and plugins expect it.
  bool SetTime(FFInstanceID instance, double milliseconds) const;
  bool SetBeatInfo(FFInstanceID instance, float bpm, float barPhase) const;
  bool Resize(FFInstanceID instance, const FFGLViewportStruct& viewport) const;
  // One frame: `input` may be null for a source; the plugin draws into `hostFramebuffer`,
  // which the caller has bound together with the instance's viewport.
  FFResult Process(FFInstanceID instance, const FFGLTextureStruct* input, uint32_t hostFramebuffer) const;
  // One frame on `count` inputs (none for a source, two for a two-input mixer).
  FFResult Process(FFInstanceID instance, const FFGLTextureStruct* const* inputs, uint32_t count,
                   uint32_t hostFramebuffer) const;

 private:
  void* library_ = nullptr;
  FFPlugMainFunc plugMain_ = nullptr;
  FFSetLogCallbackFunc setLogCallback_ = nullptr;
  std::string error_;
};

}  // namespace host
