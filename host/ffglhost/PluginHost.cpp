/*
 * Drives an FFGL plugin library through its exported plugMain. Load resolves plugMain and the
 * optional SetLogCallback, and every query goes through Call, which answers FF_FAIL while nothing
 * is loaded. Answers are tested against FF_FAIL on their low 32 bits, and strings the plugin
 * returns are read with a length bound. The global queries build PluginDescription and
 * ParameterInfo records; the instance calls pass the FFInstanceID from Instantiate and pack values
 * into FFMixed or into ABI structs on the stack.
 */
#include "ffglhost/PluginHost.h"

#include <algorithm>
#include <cstring>

#include "ffglhost/DynamicLibrary.h"

namespace host {

// Any type code not listed reads as "unknown".
const char* ParameterTypeName(uint32_t type) {
  switch (type) {
    case FF_TYPE_BOOLEAN: return "boolean";
    case FF_TYPE_EVENT: return "event";
    case FF_TYPE_RED: return "red";
    case FF_TYPE_GREEN: return "green";
    case FF_TYPE_BLUE: return "blue";
    case FF_TYPE_XPOS: return "x";
    case FF_TYPE_YPOS: return "y";
    case FF_TYPE_STANDARD: return "standard";
    case FF_TYPE_OPTION: return "option";
    case FF_TYPE_BUFFER: return "buffer";
    case FF_TYPE_INTEGER: return "integer";
    case FF_TYPE_FILE: return "file";
    case FF_TYPE_TEXT: return "text";
    case FF_TYPE_HUE: return "hue";
    case FF_TYPE_SATURATION: return "saturation";
    case FF_TYPE_BRIGHTNESS: return "brightness";
    case FF_TYPE_ALPHA: return "alpha";
    default: return "unknown";
  }
}

const char* PluginTypeName(uint32_t type) {
  switch (type) {
    case FF_EFFECT: return "effect";
    case FF_SOURCE: return "source";
    case FF_MIXER: return "mixer";
    default: return "unknown";
  }
}

std::optional<std::string> ReadPluginString(const void* text, size_t limit) {
  // The sentinel is tested on the low half, as some failures leave the upper half unset.
  if (text == nullptr || static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text)) == FF_FAIL) return std::nullopt;
  const auto* chars = static_cast<const char*>(text);
  // memchr searches at most `limit` bytes, so a string with no terminator inside the limit yields
  // exactly `limit` characters.
  const void* end = std::memchr(chars, '\0', limit);
  return std::string(chars, end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - chars) : limit);
}

// Examples by position: red, green, blue, alpha gives 4; red, green, blue, standard gives 3; red,
// green at the panel's end gives 0.
size_t ColourPartsAt(const std::vector<ParameterInfo>& panel, size_t at) {
  if (at >= panel.size()) return 0;
  const bool rgb = panel[at].type == FF_TYPE_RED;
  if (!rgb && panel[at].type != FF_TYPE_HUE) return 0;
  const uint32_t second = rgb ? FF_TYPE_GREEN : FF_TYPE_SATURATION;
  const uint32_t third = rgb ? FF_TYPE_BLUE : FF_TYPE_BRIGHTNESS;
  // The at + 2 bound keeps the look-ahead inside the panel before the types are read.
  if (at + 2 >= panel.size() || panel[at + 1].type != second || panel[at + 2].type != third) return 0;
  return at + 3 < panel.size() && panel[at + 3].type == FF_TYPE_ALPHA ? 4 : 3;
}

PluginHost::~PluginHost() { Unload(); }

bool PluginHost::Load(const std::string& path) {
  // Unloading first means a second Load releases the earlier library; the error is cleared only
  // here.
  Unload();
  error_.clear();
  std::string why;
  library_ = OpenLibrary(path, why);
  if (library_ == nullptr) {
    error_ = "cannot load " + path + ": " + why;
    return false;
  }
  // SetLogCallback may be absent; only plugMain decides success.
  plugMain_ = reinterpret_cast<FFPlugMainFunc>(LibrarySymbol(library_, "plugMain"));
  setLogCallback_ = reinterpret_cast<FFSetLogCallbackFunc>(LibrarySymbol(library_, "SetLogCallback"));
  if (plugMain_ == nullptr) {
    error_ = path + " exports no plugMain";
    // Closing the library on this failure leaves Loaded() false, while Error() keeps the message.
    Unload();
    return false;
  }
  return true;
}

void PluginHost::Unload() {
  // All three handles are reset together; error_ is kept.
  CloseLibrary(library_);
  library_ = nullptr;
  plugMain_ = nullptr;
  setLogCallback_ = nullptr;
}

FFMixed PluginHost::Call(uint32_t code, FFMixed input, FFInstanceID instance) const {
  // With no plugMain, every wrapper sees FF_FAIL and reports failure.
  if (plugMain_ == nullptr) return MixedFromUInt(FF_FAIL);
  return plugMain_(code, input, instance);
}

bool PluginHost::SetLogCallback(FFLogFunc log) const {
  if (setLogCallback_ == nullptr) return false;
  setLogCallback_(log);
  return true;
}

bool PluginHost::GetInfo(PluginDescription& description) const {
  const FFMixed info = Call(FF_GET_INFO, MixedFromUInt(0));
  // Only a missing basic info record fails; extended info is optional.
  if (info.UIntValue == FF_FAIL || info.PointerValue == nullptr) return false;
  const auto* record = static_cast<const PluginInfoStruct*>(info.PointerValue);
  // All four ID bytes are copied as they are, even zeros; the name stops at its first zero or at
  // the field's size.
  description.id.assign(record->PluginUniqueID, sizeof record->PluginUniqueID);
  description.name.assign(record->PluginName, strnlen(record->PluginName, sizeof record->PluginName));
  description.type = record->PluginType;
  description.apiMajor = record->APIMajorVersion;
  description.apiMinor = record->APIMinorVersion;

  // When extended info is missing, the version and text fields keep whatever the caller's
  // description already held.
  const FFMixed extended = Call(FF_GET_EXTENDED_INFO, MixedFromUInt(0));
  if (extended.UIntValue != FF_FAIL && extended.PointerValue != nullptr) {
    const auto* ext = static_cast<const PluginExtendedInfoStruct*>(extended.PointerValue);
    description.versionMajor = ext->PluginMajorVersion;
    description.versionMinor = ext->PluginMinorVersion;
    description.description = ReadPluginString(ext->Description, kPluginStringLimit).value_or("");
    description.about = ReadPluginString(ext->About, kPluginStringLimit).value_or("");
  }
  return true;
}

bool PluginHost::Initialise() const { return Call(FF_INITIALISE_V2, MixedFromUInt(0)).UIntValue == FF_SUCCESS; }

bool PluginHost::Deinitialise() const { return Call(FF_DEINITIALISE, MixedFromUInt(0)).UIntValue == FF_SUCCESS; }

uint32_t PluginHost::Capability(uint32_t capability) const {
  return Call(FF_GET_PLUGIN_CAPS, MixedFromUInt(capability)).UIntValue;
}

std::string PluginHost::ShortName() const {
  const FFMixed name = Call(FF_GET_PLUGIN_SHORT_NAME, MixedFromUInt(0));
  // A null pointer or the failure sentinel gives an empty name.
  if (name.PointerValue == nullptr || name.UIntValue == FF_FAIL) return std::string();
  return static_cast<const char*>(name.PointerValue);
}

uint32_t PluginHost::NumParameters() const {
  const uint32_t n = Call(FF_GET_NUM_PARAMETERS, MixedFromUInt(0)).UIntValue;
  // An FF_FAIL count reads as no parameters.
  return n == FF_FAIL ? 0 : n;
}

bool PluginHost::GetParameter(uint32_t index, ParameterInfo& info) const {
  const FFMixed name = Call(FF_GET_PARAMETER_NAME, MixedFromUInt(index));
  const uint32_t type = Call(FF_GET_PARAMETER_TYPE, MixedFromUInt(index)).UIntValue;
  const std::optional<std::string> named = ReadPluginString(name.PointerValue, kPluginStringLimit);
  // Both the name and the type must come back, or the parameter is skipped by GetParameters.
  if (!named || type == FF_FAIL) return false;
  // Resetting first stops fields from a previously filled record carrying over.
  info = ParameterInfo();
  info.index = index;
  info.name = *named;
  info.type = type;

  const FFMixed def = Call(FF_GET_PARAMETER_DEFAULT, MixedFromUInt(index));
  // Text and file parameters return their default as a string pointer; the others return float
  // bits.
  if (IsTextParameterType(type)) {
    info.defaultText = ReadPluginString(def.PointerValue, kPluginStringLimit).value_or("");
  } else {
    info.defaultValue = FloatFromMixed(def);
  }

  // Preset to 0 to 1, which stays when the plugin refuses the range query.
  GetRangeStruct range{index, {0.0f, 1.0f}};
  if (Call(FF_GET_RANGE, MixedFromPointer(&range)).UIntValue == FF_SUCCESS) {
    info.minimum = range.range.min;
    info.maximum = range.range.max;
  }

  char group[256] = {};  // the plugin writes no terminator
  // One byte short of the buffer, so the zeroed last byte always ends the string.
  GetStringStruct groupQuery{index, {group, sizeof group - 1}};
  if (Call(FF_GET_PARAM_GROUP, MixedFromPointer(&groupQuery)).UIntValue == FF_SUCCESS) info.group = group;

  if (type == FF_TYPE_BUFFER) {
    const uint32_t count = Call(FF_GET_NUM_PARAMETER_ELEMENTS, MixedFromUInt(index)).UIntValue;
    // An FF_FAIL count reads as zero elements, which TakesAudio treats as no audio buffer.
    info.elements = count == FF_FAIL ? 0 : count;
  }
  if (type == FF_TYPE_OPTION) {
    const uint32_t count = Call(FF_GET_NUM_PARAMETER_ELEMENTS, MixedFromUInt(index)).UIntValue;
    // An FF_FAIL count gives no entries; an entry whose name fails is kept with an empty name.
    for (uint32_t e = 0; count != FF_FAIL && e < count; ++e) {
      GetParameterElementStruct element{index, e};
      const FFMixed elementName = Call(FF_GET_PARAMETER_ELEMENT_NAME, MixedFromPointer(&element));
      const FFMixed elementValue = Call(FF_GET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&element));
      OptionEntry entry;
      entry.name = ReadPluginString(elementName.PointerValue, kPluginStringLimit).value_or("");
      entry.value = FloatFromMixed(elementValue);
      info.options.push_back(entry);
    }
  }
  const uint32_t usage = Call(FF_GET_PARAMETER_USAGE, MixedFromUInt(index)).UIntValue;
  info.usage = usage == FF_FAIL ? 0 : usage;
  // Only FF_FALSE hides a parameter; FF_FAIL or any other answer counts as visible.
  info.visible = Call(FF_GET_PARAMETER_VISIBILITY, MixedFromUInt(index)).UIntValue != FF_FALSE;
  return true;
}

std::vector<ParameterInfo> PluginHost::GetParameters() const {
  std::vector<ParameterInfo> parameters;
  const uint32_t n = NumParameters();
  // Parameters whose query fails are left out, so a ParameterInfo's position in the result can
  // differ from its index.
  for (uint32_t i = 0; i < n; ++i) {
    ParameterInfo info;
    if (GetParameter(i, info)) parameters.push_back(std::move(info));
  }
  return parameters;
}

FFInstanceID PluginHost::Instantiate(const FFGLViewportStruct& viewport) const {
  const FFMixed result = Call(FF_INSTANTIATE_GL, MixedFromPointer(&viewport));
  // Failure is 0x00000000FFFFFFFF, not null: test the low half.
  if (result.UIntValue == FF_FAIL || result.PointerValue == nullptr) return nullptr;
  return result.PointerValue;
}

bool PluginHost::Deinstantiate(FFInstanceID instance) const {
  // The instance comes from the third argument; the input value is unused.
  return Call(FF_DEINSTANTIATE_GL, MixedFromUInt(0), instance).UIntValue == FF_SUCCESS;
}

bool PluginHost::SetFloat(FFInstanceID instance, uint32_t index, float value) const {
  SetParameterStruct set{index, MixedFromFloat(value)};
  return Call(FF_SET_PARAMETER, MixedFromPointer(&set), instance).UIntValue == FF_SUCCESS;
}

bool PluginHost::SetText(FFInstanceID instance, uint32_t index, const char* text) const {
  // The plugin receives the caller's pointer, so the text must outlive this call.
  SetParameterStruct set{index, MixedFromPointer(text)};
  return Call(FF_SET_PARAMETER, MixedFromPointer(&set), instance).UIntValue == FF_SUCCESS;
}

float PluginHost::GetFloat(FFInstanceID instance, uint32_t index) const {
  return FloatFromMixed(Call(FF_GET_PARAMETER, MixedFromUInt(index), instance));
}

std::optional<std::string> PluginHost::GetText(FFInstanceID instance, uint32_t index) const {
  return ReadPluginString(Call(FF_GET_PARAMETER, MixedFromUInt(index), instance).PointerValue, kPluginStringLimit);
}

std::optional<std::string> PluginHost::GetDisplay(FFInstanceID instance, uint32_t index) const {
  return ReadPluginString(Call(FF_GET_PARAMETER_DISPLAY, MixedFromUInt(index), instance).PointerValue,
                          kPluginDisplayLimit);
}

std::string PluginHost::GetDisplayName(FFInstanceID instance, uint32_t index) const {
  char name[256] = {};  // the plugin writes no terminator
  // Same scheme as the group query: 255 bytes offered, with the last byte left as the terminator.
  GetStringStruct query{index, {name, sizeof name - 1}};
  if (Call(FF_GET_PARAM_DISPLAY_NAME, MixedFromPointer(&query), instance).UIntValue != FF_SUCCESS) return {};
  return name;
}

bool PluginHost::GetVisible(FFInstanceID instance, uint32_t index) const {
  return Call(FF_GET_PARAMETER_VISIBILITY, MixedFromUInt(index), instance).UIntValue != FF_FALSE;
}

void PluginHost::GetParameterEvents(FFInstanceID instance, std::vector<ParameterEvent>& events) const {
  events.clear();
  // Two calls: this one passes no array to learn the count, and the second fills an array of that
  // size.
  GetParamEventsStruct count{0, nullptr};
  if (Call(FF_GET_PARAMETER_EVENTS, MixedFromPointer(&count), instance).UIntValue != FF_SUCCESS || count.numEvents == 0)
    return;
  // No plugin has more parameters with news than this; a larger answer is no count.
  constexpr uint32_t kMaxEvents = 4096;
  // The count is capped at 4096 records.
  std::vector<ParamEventStruct> records(std::min(count.numEvents, kMaxEvents), ParamEventStruct{0, 0});
  GetParamEventsStruct fill{static_cast<uint32_t>(records.size()), records.data()};
  if (Call(FF_GET_PARAMETER_EVENTS, MixedFromPointer(&fill), instance).UIntValue != FF_SUCCESS) return;
  // Bounded by both the count the plugin returns and the array's size.
  for (uint32_t i = 0; i < fill.numEvents && i < records.size(); ++i)
    events.push_back(ParameterEvent{records[i].ParameterNumber, records[i].eventFlags});
}

bool PluginHost::SetSampleRate(FFInstanceID instance, uint32_t hertz) const {
  return Call(FF_SET_SAMPLERATE, MixedFromUInt(hertz), instance).UIntValue == FF_SUCCESS;
}

bool PluginHost::SetElement(FFInstanceID instance, uint32_t index, uint32_t element, float value) const {
  SetParameterElementValueStruct set{index, element, MixedFromFloat(value)};
  return Call(FF_SET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&set), instance).UIntValue == FF_SUCCESS;
}

bool PluginHost::SetTime(FFInstanceID instance, double milliseconds) const {
  // The time goes by pointer to a double, not packed into the FFMixed.
  return Call(FF_SET_TIME, MixedFromPointer(&milliseconds), instance).UIntValue == FF_SUCCESS;
}

bool PluginHost::SetBeatInfo(FFInstanceID instance, float bpm, float barPhase) const {
  SetBeatinfoStruct beat{bpm, barPhase};
  return Call(FF_SET_BEATINFO, MixedFromPointer(&beat), instance).UIntValue == FF_SUCCESS;
}

bool PluginHost::Resize(FFInstanceID instance, const FFGLViewportStruct& viewport) const {
  return Call(FF_RESIZE, MixedFromPointer(&viewport), instance).UIntValue == FF_SUCCESS;
}

FFResult PluginHost::Process(FFInstanceID instance, const FFGLTextureStruct* input, uint32_t hostFramebuffer) const {
  // Wraps the one texture in a one-entry array; a null input means zero inputs.
  const FFGLTextureStruct* const inputs[1] = {input};
  return Process(instance, inputs, input != nullptr ? 1u : 0u, hostFramebuffer);
}

FFResult PluginHost::Process(FFInstanceID instance, const FFGLTextureStruct* const* inputs, uint32_t count,
                             uint32_t hostFramebuffer) const {
  // The plugin gets copies: what it writes into the records never reaches the caller's.
  if (count > kMaxHostInputs) return FF_FAIL;
  // Fixed arrays of kMaxHostInputs, so the count check above keeps the copies in bounds; a null
  // entry fails before the plugin is called.
  FFGLTextureStruct copies[kMaxHostInputs] = {};
  FFGLTextureStruct* pointers[kMaxHostInputs] = {};
  for (uint32_t i = 0; i < count; ++i) {
    if (inputs[i] == nullptr) return FF_FAIL;
    copies[i] = *inputs[i];
    pointers[i] = &copies[i];
  }
  ProcessOpenGLStruct frame{};
  frame.numInputTextures = count;
  // No inputs send a null array rather than a pointer to empty slots.
  frame.inputTextures = count > 0 ? pointers : nullptr;
  frame.HostFBO = hostFramebuffer;
  return Call(FF_PROCESS_OPENGL, MixedFromPointer(&frame), instance).UIntValue;
}

void PluginHost::InputCounts(uint32_t type, uint32_t& minimum, uint32_t& maximum) const {
  // The usual counts are 0 for a source, 2 for a mixer and 1 otherwise. Example: an effect
  // answering minimum 0 and maximum 20 gets maximum 1, since 20 exceeds 16, and keeps minimum 0.
  const uint32_t usual = type == FF_SOURCE ? 0u : type == FF_MIXER ? 2u : 1u;
  minimum = Capability(FF_CAP_MINIMUM_INPUT_FRAMES);
  maximum = Capability(FF_CAP_MAXIMUM_INPUT_FRAMES);
  // FF_FAIL, or a count no host could feed, is no answer.
  if (maximum == FF_FAIL || maximum > kMaxHostInputs) maximum = usual;
  // A minimum above the maximum falls back to the usual count, capped by the maximum: a mixer
  // answering minimum 3 and maximum 1 gets 1 and 1.
  if (minimum == FF_FAIL || minimum > maximum) minimum = std::min(usual, maximum);
}

bool PluginHost::GetThumbnail(uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba) const {
  width = 0;
  height = 0;
  rgba.clear();
  GetThumbnailStruct query{0, 0, nullptr};
  // The first call passes no pixel array to learn the plugin's chosen size.
  if (Call(FF_GET_THUMBNAIL, MixedFromPointer(&query)).UIntValue != FF_SUCCESS) return false;
  // A plugin chooses the size; one beyond any sensible thumbnail is refused rather than allocated.
  if (query.width == 0 || query.height == 0 || query.width > 4096 || query.height > 4096) return false;
  // At most 4096 by 4096 words, or 64 MiB.
  std::vector<uint32_t> words(static_cast<size_t>(query.width) * query.height, 0);
  GetThumbnailStruct fill{query.width, query.height, words.data()};
  if (Call(FF_GET_THUMBNAIL, MixedFromPointer(&fill)).UIntValue != FF_SUCCESS) return false;
  // A size that changed between the two calls is refused.
  if (fill.width != query.width || fill.height != query.height) return false;
  // Each pixel is one native word 0xRRGGBBAA.
  rgba.resize(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) {
    // Red comes from the top byte: 0xFF8000FF becomes 255, 128, 0, 255.
    rgba[i * 4 + 0] = static_cast<uint8_t>(words[i] >> 24);
    rgba[i * 4 + 1] = static_cast<uint8_t>(words[i] >> 16);
    rgba[i * 4 + 2] = static_cast<uint8_t>(words[i] >> 8);
    rgba[i * 4 + 3] = static_cast<uint8_t>(words[i]);
  }
  // The sizes are set only on success, so every failure above leaves them at 0.
  width = query.width;
  height = query.height;
  return true;
}

}  // namespace host
