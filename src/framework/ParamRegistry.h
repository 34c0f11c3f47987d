// The parameter registry: the current values of the effect's declared controls, indexed by
// ParamId (equal to the host's parameter index). What a parameter is (name, type, default,
// range, group, option names) is its record in the binding's parameter list; the registry
// reads it from there and keeps only what changes while the effect runs.
//
// Values are clamped on the way in, so the effect reads only values inside the declared
// ranges; an event fires once per rising edge, because hosts repeat "1" while a button is
// held. Display texts never depend on the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/CFFGLPluginManager.h"

namespace fx {

using ParamId = int32_t;
using ParamRecord = ffgl::CFFGLPluginManager::ParamRecord;

constexpr std::size_t kMaxTextBytes = 4096;

// The entry an option value selects: value + 0.5 truncated toward zero (halves go up).
int32_t OptionIndex(float value);

// The value stored when the host sends `value` to a parameter holding `stored`. Sets `fired`
// when an event sees a rising edge. `value` must be finite.
float ClampParamValue(const ParamRecord& record, float stored, float value, bool& fired);

class ParamRegistry {
 public:
  // `records` holds the parameters' records and outlives the registry.
  explicit ParamRegistry(const ffgl::CFFGLPluginManager& records) : records_(records) {}

  // Adds the running state of the record declared last; returns its id, or -1 when no record
  // waits for one. Only while the effect is being constructed, right after the declaration.
  ParamId Append(float initialValue, std::string text = std::string());

  std::size_t Size() const { return values_.size(); }
  bool Has(uint32_t index) const { return index < values_.size(); }

  // False (and nothing stored) for an undeclared index or a value that is not finite.
  bool SetValue(uint32_t index, float value);
  // False for an undeclared index or a type other than text. Null counts as empty; at most
  // the first kMaxTextBytes bytes are kept.
  bool SetText(uint32_t index, const char* text);

  float Value(uint32_t index) const;       // 0 when undeclared
  const char* Text(uint32_t index) const;  // null when undeclared, empty for non-text types
  const char* Display(uint32_t index);     // null when undeclared; valid until the next call for it
  // True once for one or more firings since the previous call; false for an unknown id.
  bool ConsumeTrigger(ParamId id);

 private:
  const ParamRecord& Record(uint32_t index) const { return *records_.GetParam(index); }

  const ffgl::CFFGLPluginManager& records_;
  std::vector<float> values_;
  std::vector<std::string> texts_;
  std::vector<int32_t> triggerCounts_;
  std::vector<int32_t> consumedTriggerCounts_;
  std::vector<std::string> displays_;
};

}  // namespace fx
