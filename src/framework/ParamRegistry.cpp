#include "framework/ParamRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/DecimalText.h"

namespace fx {

int32_t OptionIndex(float value) {
  const float shifted = value + 0.5f;
  if (!(shifted > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  if (!(shifted < 2147483648.0f)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(shifted);
}

float ClampParamValue(const ParamDescriptor& descriptor, float stored, float value, bool& fired) {
  fired = false;
  switch (descriptor.kind) {
    case ParamKind::Float: return std::min(std::max(value, descriptor.minimum), descriptor.maximum);
    case ParamKind::Option: {
      const float last = static_cast<float>(descriptor.optionNames.size()) - 1.0f;
      return value < 0.0f ? 0.0f : std::min(value, last);
    }
    case ParamKind::Event:
      if (!(stored > 0.5f) && value > 0.5f) {
        fired = true;
        return 1.0f;
      }
      return value > 0.5f ? 1.0f : 0.0f;
    case ParamKind::Bool: return value > 0.5f ? 1.0f : 0.0f;
    case ParamKind::Text:
    case ParamKind::ColorRed:
    case ParamKind::ColorGreen:
    case ParamKind::ColorBlue: return value < 0.0f ? 0.0f : std::min(value, 1.0f);
  }
  return stored;
}

ParamId ParamRegistry::Append(ParamDescriptor descriptor, float initialValue, std::string text) {
  const auto id = static_cast<ParamId>(descriptors_.size());
  descriptors_.push_back(std::move(descriptor));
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
  values_[index] = ClampParamValue(descriptors_[index], values_[index], value, fired);
  if (fired) ++triggerCounts_[index];
  return true;
}

bool ParamRegistry::SetText(uint32_t index, const char* text) {
  if (!Has(index) || descriptors_[index].kind != ParamKind::Text) return false;
  const char* source = text != nullptr ? text : "";
  std::size_t length = 0;
  while (length < kMaxTextBytes && source[length] != '\0') ++length;
  std::string& stored = texts_[index];
  if (stored.size() != length || std::memcmp(stored.data(), source, length) != 0) stored.assign(source, length);
  return true;
}

float ParamRegistry::Value(uint32_t index) const { return Has(index) ? values_[index] : 0.0f; }

const char* ParamRegistry::Text(uint32_t index) const { return Has(index) ? texts_[index].c_str() : nullptr; }

const char* ParamRegistry::Display(uint32_t index) {
  if (!Has(index)) return nullptr;
  const ParamDescriptor& d = descriptors_[index];
  const float value = values_[index];
  std::string& display = displays_[index];
  switch (d.kind) {
    case ParamKind::Float:
    case ParamKind::ColorRed:
    case ParamKind::ColorGreen:
    case ParamKind::ColorBlue: display = FormatTwoDecimals(value); break;
    case ParamKind::Option: {
      const int32_t i = OptionIndex(value);
      const bool inList = i >= 0 && static_cast<std::size_t>(i) < d.optionNames.size();
      display = inList ? d.optionNames[static_cast<std::size_t>(i)] : std::string();
      break;
    }
    case ParamKind::Bool:
    case ParamKind::Event: display = value > 0.5f ? "On" : "Off"; break;
    case ParamKind::Text: display = texts_[index]; break;
  }
  return display.c_str();
}

bool ParamRegistry::ConsumeTrigger(ParamId id) {
  if (id < 0 || static_cast<std::size_t>(id) >= descriptors_.size()) return false;
  const auto i = static_cast<std::size_t>(id);
  if (triggerCounts_[i] == consumedTriggerCounts_[i]) return false;
  consumedTriggerCounts_[i] = triggerCounts_[i];
  return true;
}

}  // namespace fx
