/*
 * Keeps the declared parameters as records in a vector indexed by parameter number and answers
 * each host query after bounds-checking the index, so an unknown index yields null, FF_FAIL or
 * false. Declaration goes through AppendParam, which accepts only the next free index, so records
 * stay in declaration order; the SetParamInfo overloads then fill defaults, and option and buffer
 * declarations size the element list. Setters that change what the host shows set pendingEvents
 * bits, which GetParamEvents reports and clears when the host polls.
 */
#include "ffgl/CFFGLPluginManager.h"

#include <algorithm>
#include <cstring>

namespace ffgl {

namespace {

// 1.x hosts read a name as 16 bytes; keep at least that many, zero-padded.
constexpr std::size_t kNameFieldLength = 16;

}  // namespace

// The bounds check behind every query; MutableParam is its writable twin for the setters.
const CFFGLPluginManager::ParamRecord* CFFGLPluginManager::GetParam(uint32_t index) const {
  return index < params_.size() ? &params_[index] : nullptr;
}

CFFGLPluginManager::ParamRecord* CFFGLPluginManager::MutableParam(uint32_t index) {
  return index < params_.size() ? &params_[index] : nullptr;
}

const char* CFFGLPluginManager::GetParamName(uint32_t index) const {
  const ParamRecord* p = GetParam(index);
  return p ? p->name.c_str() : nullptr;
}

uint32_t CFFGLPluginManager::GetParamType(uint32_t index) const {
  const ParamRecord* p = GetParam(index);
  // No listed parameter type equals FF_FAIL, so the host can tell an unknown index from a real
  // type.
  return p ? p->type : FF_FAIL;
}

FFMixed CFFGLPluginManager::GetParamDefault(uint32_t index) const {
  FFMixed m;
  // Zeroing the whole pointer-sized union first keeps the upper half clear when only UIntValue is
  // written below.
  m.PointerValue = nullptr;
  const ParamRecord* p = GetParam(index);
  if (p == nullptr) {
    m.UIntValue = FF_FAIL;
  } else if (IsTextParameterType(p->type)) {
    // The pointer refers into the record's own string, as the header requires for every string
    // handed to the host.
    m.PointerValue = const_cast<char*>(p->defaultText.c_str());
  } else {
    // Every non-text type, including options, booleans and buffers, reports its float default as
    // its bit pattern.
    m = MixedFromFloat(p->defaultValue);
  }
  return m;
}

RangeStruct CFFGLPluginManager::GetParamRange(uint32_t index) const {
  const ParamRecord* p = GetParam(index);
  return p ? p->range : RangeStruct{0.0f, 1.0f};
}

uint32_t CFFGLPluginManager::GetNumParamElements(uint32_t index) const {
  const ParamRecord* p = GetParam(index);
  // A parameter declared without elements answers 0, not FF_FAIL; only an unknown index fails.
  return p ? static_cast<uint32_t>(p->elements.size()) : FF_FAIL;
}

const char* CFFGLPluginManager::GetParamElementName(uint32_t index, uint32_t element) const {
  const ParamRecord* p = GetParam(index);
  if (p == nullptr || element >= p->elements.size()) return nullptr;
  return p->elements[element].name.c_str();
}

bool CFFGLPluginManager::GetParamElementValue(uint32_t index, uint32_t element, float& value) const {
  const ParamRecord* p = GetParam(index);
  if (p == nullptr || element >= p->elements.size()) return false;
  value = p->elements[element].value;
  return true;
}

FFResult CFFGLPluginManager::SetParamElementValue(uint32_t index, uint32_t element, float value) {
  ParamRecord* p = MutableParam(index);
  // Through this call only buffer parameters accept element values; option entries get theirs from
  // SetParamElementInfo.
  if (p == nullptr || p->type != FF_TYPE_BUFFER || element >= p->elements.size()) return FF_FAIL;
  p->elements[element].value = value;
  return FF_SUCCESS;
}

uint32_t CFFGLPluginManager::GetParamUsage(uint32_t index) const {
  const ParamRecord* p = GetParam(index);
  return p ? p->usage : FF_FAIL;
}

uint32_t CFFGLPluginManager::GetParamVisibility(uint32_t index) const {
  const ParamRecord* p = GetParam(index);
  if (p == nullptr) return FF_FAIL;
  return p->visible ? FF_TRUE : FF_FALSE;
}

const char* CFFGLPluginManager::GetParamGroup(uint32_t index) const {
  const ParamRecord* p = GetParam(index);
  return p ? p->group.c_str() : nullptr;
}

const char* CFFGLPluginManager::GetParamDisplayName(uint32_t index) const {
  const ParamRecord* p = GetParam(index);
  return p ? p->displayName.c_str() : nullptr;
}

void CFFGLPluginManager::GetParamEvents(GetParamEventsStruct& query) {
  // First phase: only counts parameters with pending flags and clears nothing, so the count still
  // holds for the second call.
  if (query.events == nullptr) {
    query.numEvents = static_cast<uint32_t>(
        std::count_if(params_.begin(), params_.end(), [](const ParamRecord& p) { return p.pendingEvents != 0; }));
    return;
  }
  uint32_t written = 0;
  // Second phase: walks indices in order and stops when the host's numEvents slots are full; later
  // flags stay pending. Example: three parameters pending and numEvents 2 writes the first two,
  // clears them and leaves the third for the next poll.
  for (uint32_t i = 0; i < params_.size() && written < query.numEvents; ++i) {
    if (params_[i].pendingEvents == 0) continue;
    query.events[written].ParameterNumber = i;
    query.events[written].eventFlags = params_[i].pendingEvents;
    params_[i].pendingEvents = 0;
    ++written;
  }
  // numEvents is overwritten with the count actually written, which can be less than the host's
  // capacity.
  query.numEvents = written;
}

FFResult CFFGLPluginManager::EnablePluginCap(uint32_t capability) {
  // Any other capability, or top-left without declared support, is refused and leaves the flag
  // off.
  if (capability != FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION || !topLeftSupported_) return FF_FAIL;
  topLeftEnabled_ = true;
  return FF_SUCCESS;
}

FFResult CFFGLPluginManager::AppendParam(uint32_t index, const char* name, uint32_t type) {
  // Requiring index == size keeps the vector position equal to the parameter number; a repeated or
  // skipped index fails, as does a null name.
  if (index != params_.size() || name == nullptr) return FF_FAIL;
  ParamRecord record;
  record.name = name;
  // Padding with NULs to 16 characters means a host reading a fixed 16-byte name sees zeros after
  // the text; longer names are kept whole.
  if (record.name.size() < kNameFieldLength) record.name.resize(kNameFieldLength, '\0');
  record.type = type;
  params_.push_back(std::move(record));
  return FF_SUCCESS;
}

FFResult CFFGLPluginManager::SetParamInfo(uint32_t index, const char* name, uint32_t type, float defaultValue) {
  if (AppendParam(index, name, type) != FF_SUCCESS) return FF_FAIL;
  params_.back().defaultValue = defaultValue;
  return FF_SUCCESS;
}

FFResult CFFGLPluginManager::SetParamInfo(uint32_t index, const char* name, uint32_t type, bool defaultValue) {
  // A boolean default is stored as 1.0 or 0.0.
  return SetParamInfo(index, name, type, defaultValue ? 1.0f : 0.0f);
}

FFResult CFFGLPluginManager::SetParamInfo(uint32_t index, const char* name, uint32_t type, const char* defaultText) {
  if (AppendParam(index, name, type) != FF_SUCCESS) return FF_FAIL;
  // A null default text is stored as empty.
  params_.back().defaultText = defaultText ? defaultText : "";
  return FF_SUCCESS;
}

FFResult CFFGLPluginManager::SetOptionParamInfo(uint32_t index, const char* name, uint32_t numElements,
                                                float defaultValue) {
  if (SetParamInfo(index, name, FF_TYPE_OPTION, defaultValue) != FF_SUCCESS) return FF_FAIL;
  // Each entry's value starts as its index (0, 1, 2, ...) and its name empty until
  // SetParamElementInfo replaces both.
  params_.back().elements.resize(numElements);
  for (uint32_t i = 0; i < numElements; ++i) params_.back().elements[i].value = static_cast<float>(i);
  return FF_SUCCESS;
}

FFResult CFFGLPluginManager::SetBufferParamInfo(uint32_t index, const char* name, uint32_t numElements,
                                                uint32_t usage) {
  // A buffer's default is 0 and its elements start zero-valued, for the host to fill through
  // SetParamElementValue.
  if (SetParamInfo(index, name, FF_TYPE_BUFFER, 0.0f) != FF_SUCCESS) return FF_FAIL;
  params_.back().elements.resize(numElements);
  params_.back().usage = usage;
  return FF_SUCCESS;
}

FFResult CFFGLPluginManager::SetParamElementInfo(uint32_t index, uint32_t element, const char* name, float value) {
  ParamRecord* p = MutableParam(index);
  // Fails on an unknown index, an element past the list sized by SetOptionParamInfo or
  // SetBufferParamInfo, or a null name.
  if (p == nullptr || element >= p->elements.size() || name == nullptr) return FF_FAIL;
  p->elements[element].name = name;
  p->elements[element].value = value;
  return FF_SUCCESS;
}

FFResult CFFGLPluginManager::SetParamRange(uint32_t index, float min, float max) {
  ParamRecord* p = MutableParam(index);
  if (p == nullptr) return FF_FAIL;
  // Replaces the default {0, 1} range; min and max are stored as given.
  p->range = RangeStruct{min, max};
  return FF_SUCCESS;
}

FFResult CFFGLPluginManager::SetParamGroup(uint32_t index, const char* group) {
  ParamRecord* p = MutableParam(index);
  if (p == nullptr) return FF_FAIL;
  p->group = group ? group : "";
  return FF_SUCCESS;
}

FFResult CFFGLPluginManager::SetParamDisplayName(uint32_t index, const char* displayName) {
  ParamRecord* p = MutableParam(index);
  if (p == nullptr) return FF_FAIL;
  p->displayName = displayName ? displayName : "";
  // Every call raises the display-name event, even when the name is unchanged, unlike visibility
  // below.
  p->pendingEvents |= FF_EVENT_FLAG_DISPLAY_NAME;
  return FF_SUCCESS;
}

FFResult CFFGLPluginManager::SetParamVisibility(uint32_t index, bool visible, bool notifyHost) {
  ParamRecord* p = MutableParam(index);
  if (p == nullptr) return FF_FAIL;
  // The event is raised only on an actual change with notifyHost set; the stored flag updates
  // either way, so a silent change during setup leaves nothing for the host to poll.
  if (p->visible != visible && notifyHost) p->pendingEvents |= FF_EVENT_FLAG_VISIBILITY;
  p->visible = visible;
  return FF_SUCCESS;
}

}  // namespace ffgl
