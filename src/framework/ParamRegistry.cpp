/*
 * Keeps the running values behind the binding's parameter records. ClampParamValue shapes each
 * incoming float by record type, SetValue stores it and counts event rising edges, and
 * ConsumeTrigger compares those counts with the ones already consumed. Display rebuilds a
 * per-index string on each call, using FormatTwoDecimals for numbers.
 */
#include "framework/ParamRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/DecimalText.h"

namespace fx {

// The comparisons are negated so that NaN maps to the int32 minimum; the bounds are ±2^31 because
// the int32 maximum is no float. Examples: 1.5 gives 2, -0.7 gives 0 by truncation, and -1.6 gives
// -1.
int32_t OptionIndex(float value) {
  const float shifted = value + 0.5f;
  if (!(shifted > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  if (!(shifted < 2147483648.0f)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(shifted);
}

float ClampParamValue(const ParamRecord& record, float stored, float value, bool& fired) {
  fired = false;
  switch (record.type) {
    case FF_TYPE_STANDARD: return std::min(std::max(value, record.range.min), record.range.max);
    // Options clamp to [0, count-1] but keep fractions: 1.4 is stored as 1.4, and Display later
    // shows entry 1.
    case FF_TYPE_OPTION: {
      const float last = static_cast<float>(record.elements.size()) - 1.0f;
      return value < 0.0f ? 0.0f : std::min(value, last);
    }
    case FF_TYPE_EVENT:
      // Rising edge only: stored 0 followed by 1 fires. A repeated 1 while held stores 1 without
      // firing, and anything at or below 0.5 rearms it.
      if (!(stored > 0.5f) && value > 0.5f) {
        fired = true;
        return 1.0f;
      }
      return value > 0.5f ? 1.0f : 0.0f;
    case FF_TYPE_BOOLEAN: return value > 0.5f ? 1.0f : 0.0f;
    default: return value < 0.0f ? 0.0f : std::min(value, 1.0f);  // colour components, text
  }
}

ParamId ParamRegistry::Append(float initialValue, std::string text) {
  const auto id = static_cast<ParamId>(values_.size());
  if (records_.GetNumParams() != values_.size() + 1) return -1;  // no record was declared for it
  values_.push_back(initialValue);
  texts_.push_back(std::move(text));
  triggerCounts_.push_back(0);
  consumedTriggerCounts_.push_back(0);
  displays_.emplace_back();
  return id;
}

bool ParamRegistry::SetValue(uint32_t index, float value) {
  if (!Has(index) || !std::isfinite(value)) return false;
  bool fired = false;
  values_[index] = ClampParamValue(Record(index), values_[index], value, fired);
  if (fired) ++triggerCounts_[index];
  return true;
}

bool ParamRegistry::SetText(uint32_t index, const char* text) {
  if (!Has(index) || !IsTextParameterType(Record(index).type)) return false;
  const char* source = text != nullptr ? text : "";
  std::size_t length = 0;
  while (length < kMaxTextBytes && source[length] != '\0') ++length;
  std::string& stored = texts_[index];
  // Reading stops at kMaxTextBytes even without a terminator, and an unchanged text is left as
  // stored.
  if (stored.size() != length || std::memcmp(stored.data(), source, length) != 0) stored.assign(source, length);
  return true;
}

float ParamRegistry::Value(uint32_t index) const { return Has(index) ? values_[index] : 0.0f; }

const char* ParamRegistry::Text(uint32_t index) const { return Has(index) ? texts_[index].c_str() : nullptr; }

const char* ParamRegistry::Display(uint32_t index) {
  if (!Has(index)) return nullptr;
  const ParamRecord& record = Record(index);
  const float value = values_[index];
  std::string& display = displays_[index];
  if (record.type == FF_TYPE_OPTION) {
    const int32_t i = OptionIndex(value);
    const bool inList = i >= 0 && static_cast<std::size_t>(i) < record.elements.size();
    display = inList ? record.elements[static_cast<std::size_t>(i)].name : std::string();
  } else if (record.type == FF_TYPE_BOOLEAN || record.type == FF_TYPE_EVENT) {
    display = value > 0.5f ? "On" : "Off";
  } else if (IsTextParameterType(record.type)) {
    display = texts_[index];
  } else {
    display = FormatTwoDecimals(value);
  }
  return display.c_str();
}

bool ParamRegistry::ConsumeTrigger(ParamId id) {
  if (id < 0 || static_cast<std::size_t>(id) >= values_.size()) return false;
  const auto i = static_cast<std::size_t>(id);
  // Several firings between calls collapse into one true, since only the equality of the two
  // counts is checked.
  if (triggerCounts_[i] == consumedTriggerCounts_[i]) return false;
  consumedTriggerCounts_[i] = triggerCounts_[i];
  return true;
}

}  // namespace fx
