// CFFGLPluginManager: the parameter records and plugin-wide flags a plugin declares, and the
// queries the host's parameter codes are answered from.
//
// Parameters are addressed by index 0..N-1 and declared in that order, because hosts assume
// the index is the identity. Every string handed to the host points into a record, so it
// stays valid as long as the object (for global queries: the prototype instance).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/FfglAbi.h"

namespace ffgl {

class CFFGLPluginManager {
 public:
  struct Element {
    std::string name;
    float value = 0.0f;
  };

  struct ParamRecord {
    std::string name;  // zero-padded to at least 16 characters (see SetParamInfo)
    std::string displayName;
    uint32_t type = FF_TYPE_STANDARD;
    float defaultValue = 0.0f;
    std::string defaultText;
    RangeStruct range{0.0f, 1.0f};
    std::string group;
    std::vector<Element> elements;
    uint32_t usage = FF_USAGE_STANDARD;
    bool visible = true;
    uint64_t pendingEvents = 0;
  };

  CFFGLPluginManager() = default;
  virtual ~CFFGLPluginManager() = default;
  CFFGLPluginManager(const CFFGLPluginManager&) = delete;
  CFFGLPluginManager& operator=(const CFFGLPluginManager&) = delete;

  // Queries behind the host's codes; an unknown index answers null, FF_FAIL or false.
  uint32_t GetNumParams() const { return static_cast<uint32_t>(params_.size()); }
  const ParamRecord* GetParam(uint32_t index) const;
  const char* GetParamName(uint32_t index) const;
  uint32_t GetParamType(uint32_t index) const;
  // Float bits, or a pointer to the default text for text and file parameters.
  FFMixed GetParamDefault(uint32_t index) const;
  RangeStruct GetParamRange(uint32_t index) const;  // {0, 1} for an unknown index
  uint32_t GetNumParamElements(uint32_t index) const;
  const char* GetParamElementName(uint32_t index, uint32_t element) const;
  bool GetParamElementValue(uint32_t index, uint32_t element, float& value) const;
  FFResult SetParamElementValue(uint32_t index, uint32_t element, float value);
  uint32_t GetParamUsage(uint32_t index) const;
  uint32_t GetParamVisibility(uint32_t index) const;
  const char* GetParamGroup(uint32_t index) const;
  const char* GetParamDisplayName(uint32_t index) const;
  // The two-phase event poll: with no buffer, counts parameters with pending flags; with one,
  // writes up to numEvents records in index order and clears what it wrote.
  void GetParamEvents(GetParamEventsStruct& query);

  uint32_t GetMinInputs() const { return minInputs_; }
  uint32_t GetMaxInputs() const { return maxInputs_; }
  bool GetTimeSupported() const { return timeSupported_; }
  bool GetTopLeftSupported() const { return topLeftSupported_; }
  bool GetTopLeftEnabled() const { return topLeftEnabled_; }
  // Only top-left orientation can be switched on, and only when supported.
  FFResult EnablePluginCap(uint32_t capability);

 protected:
  // Declaration. `index` must be the next free index (FF_FAIL otherwise). Names shorter than
  // 16 characters are zero-padded, for hosts that read 16 bytes.
  FFResult SetParamInfo(uint32_t index, const char* name, uint32_t type, float defaultValue);
  FFResult SetParamInfo(uint32_t index, const char* name, uint32_t type, bool defaultValue);
  FFResult SetParamInfo(uint32_t index, const char* name, uint32_t type, const char* defaultText);
  // An option list of `numElements` entries, filled by SetParamElementInfo.
  FFResult SetOptionParamInfo(uint32_t index, const char* name, uint32_t numElements, float defaultValue);
  // A buffer of `numElements` zeros the host fills through code 37, for `usage` (e.g. FF_USAGE_FFT).
  FFResult SetBufferParamInfo(uint32_t index, const char* name, uint32_t numElements, uint32_t usage);
  FFResult SetParamElementInfo(uint32_t index, uint32_t element, const char* name, float value);
  FFResult SetParamRange(uint32_t index, float min, float max);
  FFResult SetParamGroup(uint32_t index, const char* group);
  FFResult SetParamDisplayName(uint32_t index, const char* displayName);
  // A change raises the visibility event for the host to poll, unless `notifyHost` is false
  // (while the plugin sets up, before a host has read the panel).
  FFResult SetParamVisibility(uint32_t index, bool visible, bool notifyHost = true);

  void SetMinInputs(uint32_t n) { minInputs_ = n; }
  void SetMaxInputs(uint32_t n) { maxInputs_ = n; }
  void SetTimeSupported(bool supported) { timeSupported_ = supported; }
  void SetTopLeftSupported(bool supported) { topLeftSupported_ = supported; }

 private:
  ParamRecord* MutableParam(uint32_t index);
  FFResult AppendParam(uint32_t index, const char* name, uint32_t type);

  std::vector<ParamRecord> params_;
  uint32_t minInputs_ = 0;
  uint32_t maxInputs_ = 0;
  bool timeSupported_ = true;
  bool topLeftSupported_ = false;
  bool topLeftEnabled_ = false;
};

}  // namespace ffgl
