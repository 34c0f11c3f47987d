// Parameters: the panel a host builds from the plugin's answers, and every way it reads and
// writes values, strings and events.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <set>

#include "validate/Tests.h"

namespace validate {

namespace {

// Float-valued means every type that is neither text nor buffer, events included.
bool IsFloatType(uint32_t type) { return !IsTextParameterType(type) && type != FF_TYPE_BUFFER; }

// A type is known when ParameterTypeName gives it some name other than "unknown".
bool KnownType(uint32_t type) { return std::strcmp(host::ParameterTypeName(type), "unknown") != 0; }

// A call that answers a pointer can fail in two ways, with a NULL pointer or with the FF_FAIL
// value itself.
bool FailedPointer(const FFMixed& answer) { return answer.PointerValue == nullptr || answer.UIntValue == FF_FAIL; }

// A buffer the plugin writes into, with guard bytes either side to catch a write past its end.
struct Guarded {
  // The guards are 32 bytes on each side, filled with kFill, and data() points just past the front
  // guard.
  static constexpr size_t kGuard = 32;
  static constexpr uint8_t kFill = 0xA5;
  std::vector<uint8_t> bytes;
  explicit Guarded(size_t size, uint8_t fill = kFill) : bytes(size + 2 * kGuard, fill) {}
  uint8_t* data() { return bytes.data() + kGuard; }
  size_t Size() const { return bytes.size() - 2 * kGuard; }
  // Bytes changed outside the buffer itself.
  size_t Overrun() const {
    size_t n = 0;
    // Counts changed bytes in both guards without looking at the buffer itself. A write of kFill
    // into a guard goes unseen.
    for (size_t i = 0; i < kGuard; ++i) n += (bytes[i] != kFill) + (bytes[bytes.size() - 1 - i] != kFill);
    return n;
  }
};

// Every parameter test's instance is made 64x36 through Open, which also sets target.
FFInstanceID SmallInstance(Check& c, const Target*& target) { return c.Open(target, 64, 36); }

// An option list yields its entries' values in order, and a boolean yields 0, 1, 0 so the value
// changes twice. Any other type yields min, max, the midpoint and two random values in range from
// the caller's generator, rounded for integers. For example, an integer in [0, 10] gives 0, 10, 5
// and two rounded random values.
std::vector<float> TrialValues(const host::ParameterInfo& p, std::mt19937& random) {
  if (p.type == FF_TYPE_OPTION) {
    std::vector<float> values;
    for (const host::OptionEntry& e : p.options) values.push_back(e.value);
    return values;
  }
  if (p.type == FF_TYPE_BOOLEAN) return {0.0f, 1.0f, 0.0f};
  std::uniform_real_distribution<float> inRange(p.minimum, p.maximum);
  std::vector<float> values = {p.minimum, p.maximum, p.minimum + (p.maximum - p.minimum) / 2, inRange(random),
                               inRange(random)};
  if (p.type == FF_TYPE_INTEGER)
    for (float& v : values) v = std::round(v);
  return values;
}

}  // namespace

// Asks each index for its name and type globally, without an instance. The name must be present,
// non-empty, terminated within 256 bytes and unique, and the type must be known.
void CheckParameterNames(Check& c) {
  const uint32_t count = c.plugin.NumParameters();
  std::set<std::string> names;
  for (uint32_t i = 0; i < count; ++i) {
    const FFMixed name = c.plugin.Call(FF_GET_PARAMETER_NAME, MixedFromUInt(i));
    const uint32_t type = c.plugin.Call(FF_GET_PARAMETER_TYPE, MixedFromUInt(i)).UIntValue;
    const std::string where = "parameter " + std::to_string(i);
    if (FailedPointer(name)) {
      c.Fail(where + " has no name");
      continue;
    }
    const std::string text(static_cast<const char*>(name.PointerValue),
                           strnlen(static_cast<const char*>(name.PointerValue), 256));
    if (text.empty()) c.Fail(where + " has an empty name");
    if (text.size() >= 256) c.Fail(where + "'s name is not terminated within 256 bytes");
    if (!KnownType(type)) c.Fail(where + " \"" + text + "\" has unknown type " + std::to_string(type));
    // Hosts keep a value by the parameter's name, so two of one name lose one's setting.
    if (!text.empty() && !names.insert(text).second) c.Fail(where + " repeats the name \"" + text + "\"");
  }
}

// Tries every parameter query with index n, n+1 and the largest 32-bit value, where n is the
// parameter count. Calls that answer a name, type, default, display, element name or accept a set
// must fail; the rest only have to survive.
void CheckBadIndices(Check& c) {
  const uint32_t n = static_cast<uint32_t>(c.parameters.size());
  const Target* target = nullptr;
  // The global queries run even when no instance could be made. Only the instance calls are
  // skipped then.
  const FFInstanceID instance = SmallInstance(c, target);
  for (uint32_t index : {n, n + 1, 0xFFFFFFFFu}) {
    const std::string which = "index " + std::to_string(index);
    auto expectFail = [&](const char* name, FFMixed answer, bool pointer) {
      const bool failed = pointer ? FailedPointer(answer) : answer.UIntValue == FF_FAIL;
      if (!failed) c.Fail(std::string(name) + " for " + which + " answers as if the parameter existed");
    };
    const FFMixed in = MixedFromUInt(index);
    c.Step(std::string("parameter queries for ") + which);
    expectFail("FF_GET_PARAMETER_NAME", c.plugin.Call(FF_GET_PARAMETER_NAME, in), true);
    expectFail("FF_GET_PARAMETER_TYPE", c.plugin.Call(FF_GET_PARAMETER_TYPE, in), false);
    expectFail("FF_GET_PARAMETER_DEFAULT", c.plugin.Call(FF_GET_PARAMETER_DEFAULT, in), false);
    // These may answer 0 (nothing) as well as FF_FAIL; they must not crash.
    c.plugin.Call(FF_GET_NUM_PARAMETER_ELEMENTS, in);
    c.plugin.Call(FF_GET_PARAMETER_USAGE, in);
    c.plugin.Call(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, in);
    c.plugin.Call(FF_GET_NUM_ELEMENT_SEPARATORS, in);
    c.plugin.Call(FF_GET_PARAMETER_VISIBILITY, in);
    // The range struct starts at 0..1, and the answer is not judged.
    GetRangeStruct range{index, {0.0f, 1.0f}};
    c.plugin.Call(FF_GET_RANGE, MixedFromPointer(&range));
    GetParameterElementStruct element{index, 0};
    expectFail("FF_GET_PARAMETER_ELEMENT_NAME",
               c.plugin.Call(FF_GET_PARAMETER_ELEMENT_NAME, MixedFromPointer(&element)), true);
    c.plugin.Call(FF_GET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&element));
    c.plugin.Call(FF_GET_FILE_PARAMETER_EXTENSION, MixedFromPointer(&element));
    c.plugin.Call(FF_GET_SEPARATOR_ELEMENT_INDEX, MixedFromPointer(&element));
    // Offers 64 bytes with guards on both sides, so a longer write shows as an overrun.
    Guarded group(64);
    GetStringStruct groupQuery{index, {reinterpret_cast<char*>(group.data()), 64}};
    c.plugin.Call(FF_GET_PARAM_GROUP, MixedFromPointer(&groupQuery));
    if (group.Overrun() != 0) c.Fail("FF_GET_PARAM_GROUP for " + which + " wrote past maxToWrite");
    if (instance == nullptr) continue;
    c.Step(std::string("instance parameter calls for ") + which);
    expectFail("FF_GET_PARAMETER_DISPLAY", c.plugin.Call(FF_GET_PARAMETER_DISPLAY, in, instance), true);
    SetParameterStruct set{index, MixedFromFloat(0.5f)};
    expectFail("FF_SET_PARAMETER", c.plugin.Call(FF_SET_PARAMETER, MixedFromPointer(&set), instance), false);
    // The answer is not judged; only survival matters.
    c.plugin.Call(FF_GET_PARAMETER, in, instance);
    SetParameterElementValueStruct setElement{index, 0, MixedFromFloat(0.5f)};
    expectFail("FF_SET_PARAMETER_ELEMENT_VALUE",
               c.plugin.Call(FF_SET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&setElement), instance), false);
    Guarded display(64);
    GetStringStruct displayQuery{index, {reinterpret_cast<char*>(display.data()), 64}};
    c.plugin.Call(FF_GET_PARAM_DISPLAY_NAME, MixedFromPointer(&displayQuery), instance);
    if (display.Overrun() != 0) c.Fail("FF_GET_PARAM_DISPLAY_NAME for " + which + " wrote past maxToWrite");
  }
  // Elements past the end of real option lists.
  for (const host::ParameterInfo& p : c.parameters) {
    // Real option lists get the same treatment for element indices at the list's end and beyond.
    if (p.type != FF_TYPE_OPTION) continue;
    const auto count = static_cast<uint32_t>(p.options.size());
    for (uint32_t e : {count, count + 1, 0xFFFFFFFFu}) {
      c.Step("option element " + std::to_string(e) + " of " + c.ParameterName(p.index));
      GetParameterElementStruct element{p.index, e};
      if (!FailedPointer(c.plugin.Call(FF_GET_PARAMETER_ELEMENT_NAME, MixedFromPointer(&element))))
        c.Fail("FF_GET_PARAMETER_ELEMENT_NAME answers a name for element " + std::to_string(e) + " of " +
               c.ParameterName(p.index) + ", which has " + std::to_string(count));
      c.plugin.Call(FF_GET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&element));
    }
  }
  if (instance != nullptr) c.Deinstantiate(instance, *target);
}

// For each float-valued parameter, checks its range, its default and its option entries from
// c.parameters, and checks that a new instance holds the default. Afterwards it walks every file
// parameter's extensions.
void CheckRangesAndDefaults(Check& c) {
  const Target* target = nullptr;
  const FFInstanceID instance = SmallInstance(c, target);
  for (const host::ParameterInfo& p : c.parameters) {
    if (!IsFloatType(p.type)) continue;
    const std::string who = c.ParameterName(p.index);
    char range[96];
    std::snprintf(range, sizeof range, "[%g, %g]", p.minimum, p.maximum);
    // !(min < max) also catches NaN and equal bounds. Such a parameter gets no further checks.
    if (!std::isfinite(p.minimum) || !std::isfinite(p.maximum) || !(p.minimum < p.maximum)) {
      c.Fail(who + " has range " + range + ", not finite with min < max");
      continue;
    }
    if (!std::isfinite(p.defaultValue) || p.defaultValue < p.minimum || p.defaultValue > p.maximum) {
      char text[64];
      std::snprintf(text, sizeof text, "%g", p.defaultValue);
      c.Fail(who + " defaults to " + text + ", outside its range " + range);
    }
    if (p.type == FF_TYPE_OPTION) {
      if (p.options.empty()) c.Fail(who + " is an option list with no entries");
      std::set<float> values;
      bool defaultFound = false;
      for (size_t e = 0; e < p.options.size(); ++e) {
        const host::OptionEntry& entry = p.options[e];
        if (entry.name.empty()) c.Fail(who + "'s entry " + std::to_string(e) + " has no name");
        if (!values.insert(entry.value).second)
          c.Fail(who + "'s entry " + std::to_string(e) + " \"" + entry.name + "\" repeats another's value");
        // Option values are compared exactly as floats.
        defaultFound = defaultFound || entry.value == p.defaultValue;
      }
      // The host shows the entry whose value the parameter holds; a default no entry holds shows none.
      if (!p.options.empty() && !defaultFound) c.Fail(who + "'s default is none of its entries' values");
    }
    // Event parameters are not read back from the instance.
    if (instance != nullptr && p.type != FF_TYPE_EVENT) {
      const float now = c.plugin.GetFloat(instance, p.index);
      // The tolerance is relative, 1e-5 with a floor of 1, so a default of 1000 allows 0.01 and a
      // default of 0.5 allows 1e-5.
      if (std::fabs(now - p.defaultValue) > 1e-5f * std::max(1.0f, std::fabs(p.defaultValue))) {
        char text[128];
        std::snprintf(text, sizeof text, " is %g in a new instance, not its default %g", now, p.defaultValue);
        c.Fail(who + text);
      }
    }
  }
  for (const host::ParameterInfo& p : c.parameters)
    if (p.type == FF_TYPE_FILE) {
      const uint32_t extensions = c.plugin.Call(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, MixedFromUInt(p.index)).UIntValue;
      // No extensions are asked for when the count answer is FF_FAIL, and at most 256 otherwise.
      for (uint32_t e = 0; extensions != FF_FAIL && e < extensions && e < 256; ++e) {
        GetParameterElementStruct query{p.index, e};
        const FFMixed ext = c.plugin.Call(FF_GET_FILE_PARAMETER_EXTENSION, MixedFromPointer(&query));
        if (FailedPointer(ext)) c.Fail(c.ParameterName(p.index) + " has no extension " + std::to_string(e));
      }
    }
  if (instance != nullptr) c.Deinstantiate(instance, *target);
}

// Sets each float-valued parameter to every trial value and reads it back, while events are only
// pressed and released. Each parameter returns to its default afterwards, and one frame is drawn
// at the end.
void CheckRoundTrips(Check& c) {
  const Target* target = nullptr;
  const FFInstanceID instance = SmallInstance(c, target);
  if (instance == nullptr) return;
  // Seeded from c.seed, so a run with the same seed draws the same random trial values.
  std::mt19937 random(c.seed);
  for (const host::ParameterInfo& p : c.parameters) {
    if (!IsFloatType(p.type)) continue;
    const std::string who = c.ParameterName(p.index);
    if (p.type == FF_TYPE_EVENT) {
      c.Step("pressing the event " + who);
      if (!c.plugin.SetFloat(instance, p.index, 1.0f) || !c.plugin.SetFloat(instance, p.index, 0.0f))
        c.Fail("FF_SET_PARAMETER refuses 1 or 0 for the event " + who);
      continue;
    }
    for (float value : TrialValues(p, random)) {
      char text[64];
      std::snprintf(text, sizeof text, "%.9g", value);
      c.Step("setting " + who + " to " + text);
      if (!c.plugin.SetFloat(instance, p.index, value)) {
        c.Fail("FF_SET_PARAMETER refuses " + std::string(text) + " for " + who);
        continue;
      }
      const float back = c.plugin.GetFloat(instance, p.index);
      // The tolerance scales with the range, so for [0, 100] it is 0.001001.
      const float tolerance = 1e-5f * (p.maximum - p.minimum) + 1e-6f;
      // Written as a negated <= so that a NaN read back also fails.
      if (!(std::fabs(back - value) <= tolerance)) {
        char line[160];
        std::snprintf(line, sizeof line, "%s set to %.9g reads back %.9g", who.c_str(), value, back);
        c.Fail(line);
      }
    }
    c.plugin.SetFloat(instance, p.index, p.defaultValue);
  }
  c.FrameOk(instance, *target, "after the round trips");
  c.Deinstantiate(instance, *target);
}

// Sets each text or file parameter to an empty string, 10000 characters, multi-byte UTF-8 and two
// paths with spaces. Each value must read back byte for byte, and a frame must draw with it set.
void CheckTextValues(Check& c) {
  std::vector<const host::ParameterInfo*> texts;
  for (const host::ParameterInfo& p : c.parameters)
    if (IsTextParameterType(p.type)) texts.push_back(&p);
  if (texts.empty()) return c.Skip("no text or file parameters");
  const Target* target = nullptr;
  const FFInstanceID instance = SmallInstance(c, target);
  if (instance == nullptr) return;
  const std::string values[] = {"", std::string(10000, 'x'),
                                "Gr\xC3\xBC\xC3\x9F"
                                "e \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8C\x8A",
                                "C:\\path with spaces\\file.ext", "/tmp/a b/\xC3\xA9t\xC3\xA9.png"};
  for (const host::ParameterInfo* p : texts) {
    const std::string who = c.ParameterName(p->index);
    for (const std::string& value : values) {
      // Values over 40 characters are shown by their length only, so the long one appears as
      // "10000 characters".
      const std::string shown = value.size() > 40 ? std::to_string(value.size()) + " characters" : "\"" + value + "\"";
      c.Step("setting " + who + " to " + shown);
      if (!c.plugin.SetText(instance, p->index, value.c_str())) {
        c.Fail("FF_SET_PARAMETER refuses " + shown + " for " + who);
        continue;
      }
      const std::optional<std::string> back = c.plugin.GetText(instance, p->index);
      if (!back || value != *back) c.Fail(who + " set to " + shown + " reads back otherwise");
      c.FrameOk(instance, *target, "with " + who + " set to " + shown);
    }
    // Restores the default text before moving on to the next parameter.
    c.plugin.SetText(instance, p->index, p->defaultText.c_str());
  }
  c.Deinstantiate(instance, *target);
}

// Returns the raw pointer without copying, because the display test needs the address itself.
const char* RawDisplay(Check& c, FFInstanceID instance, uint32_t index) {
  return static_cast<const char*>(c.plugin.Call(FF_GET_PARAMETER_DISPLAY, MixedFromUInt(index), instance).PointerValue);
}

// Sets one instance's parameter low and another's high, reads A's display string and then B's. It
// fails when reading B changed what A's pointer holds.
void CheckDisplayStrings(Check& c) {
  constexpr size_t kLongest = 1024;
  const Target* target = c.MakeTarget(64, 36);
  if (target == nullptr) return;
  const FFInstanceID a = c.Instantiate(*target);
  const FFInstanceID b = c.Instantiate(*target);
  if (a == nullptr || b == nullptr) return;
  for (const host::ParameterInfo& p : c.parameters) {
    if (!IsFloatType(p.type) || p.type == FF_TYPE_EVENT) continue;
    const std::string who = c.ParameterName(p.index);
    float low = p.minimum, high = p.maximum;
    // For option lists with two or more entries, the first and last entries' values serve as low
    // and high.
    if (p.type == FF_TYPE_OPTION && p.options.size() >= 2) {
      low = p.options.front().value;
      high = p.options.back().value;
    }
    c.plugin.SetFloat(a, p.index, low);
    c.plugin.SetFloat(b, p.index, high);
    c.Step("reading the display string of " + who);
    // The raw pointers: whether two instances share one buffer is the question here.
    const char* shownA = RawDisplay(c, a, p.index);
    if (shownA == nullptr || reinterpret_cast<uintptr_t>(shownA) == FF_FAIL) continue;  // no display strings
    // Scanning up to kLongest + 1 lets an unterminated string show as longer than 1024.
    const size_t length = strnlen(shownA, kLongest + 1);
    if (length > kLongest) {
      c.Fail(who + "'s display string is not terminated within " + std::to_string(kLongest) + " bytes");
      continue;
    }
    // A's text is copied before B is asked, so the text seen at that moment is kept for the
    // comparison below.
    const std::string textA(shownA, length);
    const char* shownB = RawDisplay(c, b, p.index);
    if (shownB == nullptr || reinterpret_cast<uintptr_t>(shownB) == FF_FAIL) continue;
    const std::string textB(shownB, strnlen(shownB, kLongest));
    // A host reads one instance's string, then another's; a shared buffer shows the last one twice.
    if (textA != textB && std::string(shownA, strnlen(shownA, kLongest)) != textA)
      c.Fail(who + "'s display string is shared between instances: the first one's \"" + textA +
             "\" became the second one's \"" + textB + "\"");
  }
  c.Deinstantiate(a, *target);
  c.Deinstantiate(b, *target);
}

void CheckBufferParameters(Check& c) {
  std::vector<const host::ParameterInfo*> buffers;
  for (const host::ParameterInfo& p : c.parameters)
    if (p.type == FF_TYPE_BUFFER) buffers.push_back(&p);
  if (buffers.empty()) return c.Skip("no buffer parameters");
  const Target* target = nullptr;
  const FFInstanceID instance = SmallInstance(c, target);
  if (instance == nullptr) return;
  for (const host::ParameterInfo* p : buffers) {
    const std::string who = c.ParameterName(p->index);
    const uint32_t count = c.plugin.Call(FF_GET_NUM_PARAMETER_ELEMENTS, MixedFromUInt(p->index), instance).UIntValue;
    // A count over 2^20 is rejected, and FF_FAIL is reported as -1 elements.
    if (count == FF_FAIL || count == 0 || count > (1u << 20)) {
      c.Fail(who + " is a buffer of " + std::to_string(static_cast<int64_t>(count == FF_FAIL ? -1 : count)) +
             " elements");
      continue;
    }
    c.Step("filling " + who + " (" + std::to_string(count) + " elements)");
    for (uint32_t e = 0; e < count; ++e) {
      // Values cycle 0, 1/7 and so on up to 6/7, so element 9 gets 2/7.
      SetParameterElementValueStruct set{p->index, e, MixedFromFloat(static_cast<float>(e % 7) / 7.0f)};
      if (c.plugin.Call(FF_SET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&set), instance).UIntValue != FF_SUCCESS) {
        c.Fail("FF_SET_PARAMETER_ELEMENT_VALUE refuses element " + std::to_string(e) + " of " + who);
        // One refusal stops the fill for this buffer.
        break;
      }
    }
    // Elements at and past the end must be refused.
    for (uint32_t e : {count, count + 1, 0xFFFFFFFFu}) {
      c.Step("element " + std::to_string(e) + " of " + who);
      SetParameterElementValueStruct set{p->index, e, MixedFromFloat(1.0f)};
      if (c.plugin.Call(FF_SET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&set), instance).UIntValue != FF_FAIL)
        c.Fail("FF_SET_PARAMETER_ELEMENT_VALUE takes element " + std::to_string(e) + " of " + who + ", which has " +
               std::to_string(count));
    }
    c.FrameOk(instance, *target, "with " + who + " filled");
  }
  c.Deinstantiate(instance, *target);
}

// Asks for each parameter's group globally and its display name in the instance, into guarded
// buffers of 0, 1, 3, 16 and 4096 bytes, and then once into a NULL address with 16 offered. Only
// writes past the offered size are failures.
void CheckStringBuffers(Check& c) {
  const Target* target = nullptr;
  const FFInstanceID instance = SmallInstance(c, target);
  const struct {
    uint32_t code;
    const char* name;
    bool instance;
  } codes[] = {{FF_GET_PARAM_GROUP, "FF_GET_PARAM_GROUP", false},
               {FF_GET_PARAM_DISPLAY_NAME, "FF_GET_PARAM_DISPLAY_NAME", true}};
  for (const host::ParameterInfo& p : c.parameters)
    for (const auto& code : codes) {
      if (code.instance && instance == nullptr) continue;
      const FFInstanceID id = code.instance ? instance : nullptr;
      for (uint32_t max : {0u, 1u, 3u, 16u, 4096u}) {
        c.Step(std::string(code.name) + " of " + c.ParameterName(p.index) + " with maxToWrite " + std::to_string(max));
        // With max 0 the buffer is only its guards, so any write at all is an overrun.
        Guarded buffer(max);
        GetStringStruct query{p.index, {reinterpret_cast<char*>(buffer.data()), max}};
        c.plugin.Call(code.code, MixedFromPointer(&query), id);
        if (buffer.Overrun() != 0)
          c.Fail(std::string(code.name) + " of " + c.ParameterName(p.index) + " wrote past maxToWrite " +
                 std::to_string(max));
      }
      c.Step(std::string(code.name) + " of " + c.ParameterName(p.index) + " into a NULL address");
      GetStringStruct nowhere{p.index, {nullptr, 16}};
      c.plugin.Call(code.code, MixedFromPointer(&nowhere), id);
    }
  if (instance != nullptr) c.Deinstantiate(instance, *target);
}

// Drains pending events after instantiation, after each trial value of each float-valued parameter
// and after one frame. It checks counts, guard records, parameter numbers and flags, and that a
// read clears what it returned.
void CheckParameterEvents(Check& c) {
  const Target* target = nullptr;
  const FFInstanceID instance = SmallInstance(c, target);
  if (instance == nullptr) return;
  const uint32_t n = static_cast<uint32_t>(c.parameters.size());
  // Reads every pending event the way hosts do: the count, then that many.
  auto drain = [&](const std::string& when) {
    GetParamEventsStruct query{0, nullptr};
    c.Step("counting parameter events " + when);
    if (c.plugin.Call(FF_GET_PARAMETER_EVENTS, MixedFromPointer(&query), instance).UIntValue != FF_SUCCESS)
      return false;
    const uint32_t count = query.numEvents;
    // A count above the parameter count is reported, and the read is not attempted.
    if (count > n) {
      c.Fail("FF_GET_PARAMETER_EVENTS counts " + std::to_string(count) + " events " + when + " for " +
             std::to_string(n) + " parameters");
      return true;
    }
    if (count == 0) return true;
    constexpr uint32_t kGuard = 4;
    // Four guard records sit on each side, holding a sentinel parameter number, and the plugin is
    // offered only the middle count records.
    std::vector<ParamEventStruct> events(count + 2 * kGuard, ParamEventStruct{0xDEADBEEFu, ~0ull});
    GetParamEventsStruct read{count, events.data() + kGuard};
    c.Step("reading parameter events " + when);
    c.plugin.Call(FF_GET_PARAMETER_EVENTS, MixedFromPointer(&read), instance);
    for (uint32_t g = 0; g < kGuard; ++g)
      if (events[g].ParameterNumber != 0xDEADBEEFu || events[count + kGuard + g].ParameterNumber != 0xDEADBEEFu) {
        c.Fail("FF_GET_PARAMETER_EVENTS wrote past the " + std::to_string(count) + " records the host offered");
        break;
      }
    if (read.numEvents > count)
      c.Fail("FF_GET_PARAMETER_EVENTS says it wrote " + std::to_string(read.numEvents) + " records into room for " +
             std::to_string(count));
    for (uint32_t e = 0; e < std::min(read.numEvents, count); ++e) {
      const ParamEventStruct& event = events[kGuard + e];
      if (event.ParameterNumber >= n)
        c.Fail("an event names parameter " + std::to_string(event.ParameterNumber) + " of " + std::to_string(n));
      // Flags must be non-zero and use only the low four bits, so 0x3 passes and 0x10 fails.
      if (event.eventFlags == 0 || (event.eventFlags & ~0xFull) != 0) {
        char flags[32];
        std::snprintf(flags, sizeof flags, "0x%llx", static_cast<unsigned long long>(event.eventFlags));
        c.Fail("an event of " + c.ParameterName(event.ParameterNumber) + " carries unknown flags " + flags);
      }
    }
    // A second count right after the read must be 0, because events already read are no longer
    // pending.
    GetParamEventsStruct again{0, nullptr};
    c.plugin.Call(FF_GET_PARAMETER_EVENTS, MixedFromPointer(&again), instance);
    if (again.numEvents != 0)
      c.Fail("events read " + when + " are still pending on a second read (" + std::to_string(again.numEvents) + ")");
    return true;
  };
  // A failed first count is taken to mean the plugin has no parameter events, so the test is
  // skipped.
  if (!drain("after instantiation")) {
    c.Deinstantiate(instance, *target);
    return c.Skip("the plugin answers no parameter events");
  }
  // Seeded from c.seed, so a run with the same seed tries the same values.
  std::mt19937 random(c.seed);
  for (const host::ParameterInfo& p : c.parameters) {
    if (!IsFloatType(p.type)) continue;
    for (float v : TrialValues(p, random)) {
      c.plugin.SetFloat(instance, p.index, v);
      drain("after setting " + c.ParameterName(p.index));
    }
    c.plugin.SetFloat(instance, p.index, p.defaultValue);
  }
  // Frame is used rather than FrameOk, so the frame's own result is not judged here.
  c.Frame(instance, *target, 0.0);
  drain("after a frame");
  c.Deinstantiate(instance, *target);
}

// Reads every parameter's global visibility and skips the test if all answers are FF_FAIL.
// Otherwise, after each trial value, it compares the instance's visibility with the previous
// reading and fails any change that came without a visibility event flag for that parameter.
void CheckVisibility(Check& c) {
  const Target* target = nullptr;
  const FFInstanceID instance = SmallInstance(c, target);
  if (instance == nullptr) return;
  const auto n = static_cast<uint32_t>(c.parameters.size());
  auto visibility = [&](FFInstanceID id) {
    std::vector<uint32_t> shown(n);
    for (uint32_t i = 0; i < n; ++i)
      shown[i] = c.plugin.Call(FF_GET_PARAMETER_VISIBILITY, MixedFromUInt(i), id).UIntValue;
    return shown;
  };
  // The flags of every pending event, by parameter.
  auto events = [&]() {
    std::vector<uint64_t> flags(n, 0);
    GetParamEventsStruct count{0, nullptr};
    // A failed count, a count of 0 or a count above n gives all-zero flags.
    if (c.plugin.Call(FF_GET_PARAMETER_EVENTS, MixedFromPointer(&count), instance).UIntValue != FF_SUCCESS ||
        count.numEvents == 0 || count.numEvents > n)
      return flags;
    std::vector<ParamEventStruct> records(count.numEvents);
    GetParamEventsStruct read{count.numEvents, records.data()};
    c.plugin.Call(FF_GET_PARAMETER_EVENTS, MixedFromPointer(&read), instance);
    for (uint32_t e = 0; e < std::min(read.numEvents, count.numEvents); ++e)
      if (records[e].ParameterNumber < n) flags[records[e].ParameterNumber] |= records[e].eventFlags;
    return flags;
  };
  const std::vector<uint32_t> global = visibility(nullptr);
  if (std::all_of(global.begin(), global.end(), [](uint32_t v) { return v == FF_FAIL; })) {
    c.Deinstantiate(instance, *target);
    return c.Skip("the plugin answers no parameter visibility");
  }
  for (uint32_t i = 0; i < n; ++i)
    if (global[i] != FF_TRUE && global[i] != FF_FALSE)
      c.Fail(c.ParameterName(i) + "'s visibility is " + std::to_string(global[i]) + ", not 0 or 1");
  // Clears the events pending from instantiation, so they are not blamed on the first setting.
  events();
  std::vector<uint32_t> before = visibility(instance);
  std::mt19937 random(c.seed);
  // Stateful hosts show or hide a parameter only when its visibility event says so.
  for (const host::ParameterInfo& p : c.parameters) {
    if (!IsFloatType(p.type) || p.type == FF_TYPE_EVENT) continue;
    for (float v : TrialValues(p, random)) {
      c.plugin.SetFloat(instance, p.index, v);
      const std::vector<uint64_t> flags = events();
      const std::vector<uint32_t> now = visibility(instance);
      for (uint32_t i = 0; i < n; ++i) {
        if (now[i] != FF_TRUE && now[i] != FF_FALSE)
          c.Fail(c.ParameterName(i) + "'s visibility in an instance is " + std::to_string(now[i]) + ", not 0 or 1");
        else if (now[i] != before[i] && (flags[i] & FF_EVENT_FLAG_VISIBILITY) == 0)
          c.Fail(c.ParameterName(i) + (now[i] == FF_TRUE ? " appeared" : " disappeared") + " after setting " +
                 c.ParameterName(p.index) + ", with no visibility event");
      }
      // Each reading becomes the baseline for the next value.
      before = now;
    }
  }
  c.Deinstantiate(instance, *target);
}

// Asks for the thumbnail's size first with a NULL buffer, then fills a buffer twice, once
// pre-filled with each of two bytes. A byte that kept both pre-fills is counted as unwritten.
void CheckThumbnail(Check& c) {
  // The size fields start at 0xFFFF, so a plugin that fails without setting them to 0 can be seen.
  GetThumbnailStruct query{0xFFFFu, 0xFFFFu, nullptr};
  c.Step("asking the thumbnail's size");
  if (c.plugin.Call(FF_GET_THUMBNAIL, MixedFromPointer(&query)).UIntValue != FF_SUCCESS) {
    if (query.width != 0 || query.height != 0)
      c.Warn("no thumbnail, yet the size is left at " + Check::Size(query.width, query.height) + ", not 0x0");
    return;
  }
  // Each side must be 1 to 1024, which caps the buffer at 4 MiB.
  if (query.width == 0 || query.height == 0 || query.width > 1024 || query.height > 1024)
    return c.Fail("the thumbnail's size is " + Check::Size(query.width, query.height));
  // Four bytes per pixel, so a 64x64 thumbnail is 16384 bytes.
  const size_t bytes = static_cast<size_t>(query.width) * query.height * 4;
  // Two fills: a byte the plugin writes cannot equal both.
  size_t unwritten = bytes;
  std::vector<uint8_t> first;
  for (uint8_t fill : {uint8_t{0xA5}, uint8_t{0x5A}}) {
    Guarded pixels(bytes);
    std::memset(pixels.data(), fill, bytes);
    GetThumbnailStruct fillQuery{query.width, query.height, pixels.data()};
    c.Step("filling the thumbnail");
    if (c.plugin.Call(FF_GET_THUMBNAIL, MixedFromPointer(&fillQuery)).UIntValue != FF_SUCCESS)
      return c.Fail("the thumbnail's second call (with the buffer) failed");
    if (pixels.Overrun() != 0)
      return c.Fail("the thumbnail wrote past its " + std::to_string(bytes) + " bytes (" +
                    Check::Size(query.width, query.height) + " x 4)");
    if (fillQuery.width != query.width || fillQuery.height != query.height)
      c.Fail("the thumbnail's size changed between the two calls");
    if (first.empty()) {
      first.assign(pixels.data(), pixels.data() + bytes);
    } else {
      unwritten = 0;
      // A byte that held 0xA5 after the first fill and 0x5A after the second was written by
      // neither call.
      for (size_t i = 0; i < bytes; ++i) unwritten += first[i] == 0xA5 && pixels.data()[i] == 0x5A;
    }
  }
  if (unwritten != 0)
    c.Fail("the thumbnail left " + std::to_string(unwritten) + " of its " + std::to_string(bytes) + " bytes unwritten");
}

}  // namespace validate
