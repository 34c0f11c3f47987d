// The parameter registry: the effect's declared controls and their current values, indexed
// by ParamId (equal to the host's parameter index).
//
// Values are clamped on the way in, so the effect reads only values inside the declared
// ranges; an event fires once per rising edge, because hosts repeat "1" while a button is
// held. Display texts never depend on the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fx {

using ParamId = int32_t;

enum class ParamKind : int32_t {
  Float = 0,
  Option = 1,
  Bool = 2,
  Event = 3,
  Text = 4,
  ColorRed = 5,
  ColorGreen = 6,
  ColorBlue = 7,
};

struct ParamDescriptor {
  ParamKind kind = ParamKind::Float;
  std::string name;
  float minimum = 0.0f;  // Float: declared; Option: 0; others: 0
  float maximum = 1.0f;  // Float: declared; Option: entries - 1; others: 1
  std::vector<std::string> optionNames;
};

constexpr std::size_t kMaxTextBytes = 4096;

// The entry an option value selects: value + 0.5 truncated toward zero (halves go up).
int32_t OptionIndex(float value);

// The value stored when the host sends `value` to a parameter holding `stored`. Sets `fired`
// when an event sees a rising edge. `value` must be finite.
float ClampParamValue(const ParamDescriptor& descriptor, float stored, float value, bool& fired);

class ParamRegistry {
 public:
  // Appends one parameter and returns its id. Only while the effect is being constructed.
  ParamId Append(ParamDescriptor descriptor, float initialValue, std::string text = std::string());

  std::size_t Size() const { return descriptors_.size(); }
  bool Has(uint32_t index) const { return index < descriptors_.size(); }
  const ParamDescriptor& Descriptor(ParamId id) const { return descriptors_[static_cast<std::size_t>(id)]; }

  // False (and nothing stored) for an undeclared index or a value that is not finite.
  bool SetValue(uint32_t index, float value);
  // False for an undeclared index or a kind other than Text. Null counts as empty; at most
  // the first kMaxTextBytes bytes are kept.
  bool SetText(uint32_t index, const char* text);

  float Value(uint32_t index) const;       // 0 when undeclared
  const char* Text(uint32_t index) const;  // null when undeclared, empty for non-text kinds
  const char* Display(uint32_t index);     // null when undeclared; valid until the next call for it
  // True once for one or more firings since the previous call; false for an unknown id.
  bool ConsumeTrigger(ParamId id);

 private:
  std::vector<ParamDescriptor> descriptors_;
  std::vector<float> values_;
  std::vector<std::string> texts_;
  std::vector<int32_t> triggerCounts_;
  std::vector<int32_t> consumedTriggerCounts_;
  std::vector<std::string> displays_;
};

}  // namespace fx
