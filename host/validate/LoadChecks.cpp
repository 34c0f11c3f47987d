// Loading and metadata: what a host learns before it makes any instance.
#include <cctype>
#include <chrono>
#include <cmath>

#include "validate/Tests.h"

namespace validate {

namespace {

// Seconds elapsed since start on the steady clock, as a double, so 0.25 means a quarter of a
// second.
double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void CheckExports(Check& c) {
  // PluginHost loads with every symbol resolved now, so a missing one fails here, not mid-show.
  if (!c.plugin.Load(c.path)) c.Fail(c.plugin.Error());
}

// Loads the plugin and reads the FF_GET_INFO struct in place. It checks for API major version 2, a
// known plugin type, a printable unique ID and a non-blank name, then looks at the extended info.
void CheckInfo(Check& c) {
  if (!c.plugin.Load(c.path)) return c.Fail(c.plugin.Error());
  const FFMixed answer = c.plugin.Call(FF_GET_INFO, MixedFromUInt(0));
  if (answer.UIntValue == FF_FAIL || answer.PointerValue == nullptr) return c.Fail("FF_GET_INFO answers no struct");
  const auto& info = *static_cast<const PluginInfoStruct*>(answer.PointerValue);
  if (info.APIMajorVersion != 2)
    c.Fail("API version " + std::to_string(info.APIMajorVersion) + "." + std::to_string(info.APIMinorVersion) +
           ", expected 2.x");
  // Plugin types are numbered up to FF_MIXER, and anything higher is unknown.
  if (info.PluginType > FF_MIXER) c.Fail("unknown plugin type " + std::to_string(info.PluginType));
  // The unique ID is four characters with no terminator. The range 0x21 to 0x7E is printable ASCII
  // without the space, and only the first bad character is reported.
  for (int i = 0; i < 4; ++i) {
    const auto ch = static_cast<unsigned char>(info.PluginUniqueID[i]);
    if (ch < 0x21 || ch > 0x7E) {
      c.Fail("the unique ID's character " + std::to_string(i) + " is " + std::to_string(ch) +
             ", not a printable ASCII character");
      break;
    }
  }
  bool named = false;
  // At most the 16 bytes of the name field are scanned, stopping at a terminator, so a name made
  // only of spaces counts as empty.
  for (int i = 0; i < 16 && info.PluginName[i] != '\0'; ++i)
    named = named || std::isgraph(static_cast<unsigned char>(info.PluginName[i]));
  if (!named) c.Fail("the plugin name is empty");
  const FFMixed extended = c.plugin.Call(FF_GET_EXTENDED_INFO, MixedFromUInt(0));
  if (extended.UIntValue != FF_FAIL && extended.PointerValue != nullptr) {
    const auto& ext = *static_cast<const PluginExtendedInfoStruct*>(extended.PointerValue);
    if (ext.FreeFrameExtendedDataSize != 0 || ext.FreeFrameExtendedDataBlock != nullptr)
      c.Warn("the extended info carries extended data, which hosts never read");
  }
}

// Runs initialise, initialise, deinitialise, initialise, deinitialise. A failure of the first
// initialise stops the test, and each later failure is reported without stopping it.
void CheckInitialise(Check& c) {
  if (!c.plugin.Load(c.path)) return c.Fail(c.plugin.Error());
  if (!c.plugin.Initialise()) return c.Fail("FF_INITIALISE_V2 failed");
  if (!c.plugin.Initialise()) c.Fail("FF_INITIALISE_V2 a second time (it is idempotent) failed");
  if (!c.plugin.Deinitialise()) c.Fail("FF_DEINITIALISE failed");
  if (!c.plugin.Initialise()) c.Fail("FF_INITIALISE_V2 after FF_DEINITIALISE failed");
  if (!c.plugin.Deinitialise()) c.Fail("the second FF_DEINITIALISE failed");
}

void CheckRemovedCodes(Check& c) {
  // 1.x initialise, CPU frames, 1.x instances; never-defined codes; codes past the last.
  const uint32_t codes[] = {1, 3, 11, 12, 14, 24, 25, 26, 27, 28, 29, 30, 52, 53, 100, 1000, 0xFFFFFFFFu};
  for (uint32_t code : codes) {
    // Each code is called globally with input 0 and must answer FF_FAIL.
    const FFMixed answer = c.plugin.Call(code, MixedFromUInt(0));
    if (answer.UIntValue != FF_FAIL)
      c.Fail("code " + std::to_string(code) + " answers " + std::to_string(answer.UIntValue) + ", not FF_FAIL");
  }
}

// Checks the input counts against each other, against the host limit and against the plugin type
// held in c.info. It then checks that two yes/no capabilities answer 0 or 1 and that an unknown
// one answers 0.
void CheckCapabilities(Check& c) {
  const uint32_t minimum = c.plugin.Capability(FF_CAP_MINIMUM_INPUT_FRAMES);
  const uint32_t maximum = c.plugin.Capability(FF_CAP_MAXIMUM_INPUT_FRAMES);
  const std::string counts = "inputs " + std::to_string(minimum) + ".." + std::to_string(maximum);
  if (minimum > maximum) c.Fail("minimum input count above the maximum: " + counts);
  if (maximum > host::kMaxHostInputs) c.Fail("no host feeds " + std::to_string(maximum) + " inputs: " + counts);
  if (c.info.type == FF_SOURCE && maximum != 0) c.Fail("a source takes no inputs, it asks for " + counts);
  // An effect passes when its range includes 1, so 0..1 and 1..2 pass while 2..3 fails.
  if (c.info.type == FF_EFFECT && (minimum > 1 || maximum < 1)) c.Fail("an effect takes one input, not " + counts);
  if (c.info.type == FF_MIXER && maximum < 2) c.Fail("a mixer takes two inputs or more, not " + counts);
  for (uint32_t cap : {FF_CAP_SET_TIME, FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION}) {
    const uint32_t answer = c.plugin.Capability(cap);
    if (answer != FF_TRUE && answer != FF_FALSE)
      c.Fail("capability " + std::to_string(cap) + " answers " + std::to_string(answer) + ", not 0 or 1");
  }
  if (c.plugin.Capability(12345) != FF_FALSE) c.Fail("an unknown capability is not answered 0");
}

void CheckTiming(Check& c) {
  // Hosts scan whole plugin folders at start-up; a slow plugin holds up every launch.
  constexpr double kLimitSeconds = 1.0;
  auto start = std::chrono::steady_clock::now();
  if (!c.plugin.Load(c.path)) return c.Fail(c.plugin.Error());
  const double load = Since(start);
  start = std::chrono::steady_clock::now();
  // ReadFacts runs here before initialise and again after it. Only the first run is timed as
  // information, and the second is counted in the initialise time.
  if (!c.ReadFacts()) return;
  const double info = Since(start);
  start = std::chrono::steady_clock::now();
  if (!c.plugin.Initialise()) return c.Fail("FF_INITIALISE_V2 failed");
  c.ReadFacts();
  const double init = Since(start);
  // 160 bytes holds the three figures, and snprintf truncates rather than writing past the end.
  char text[160];
  std::snprintf(text, sizeof text, "load %.3f s, information %.3f s, initialise and parameters %.3f s", load, info,
                init);
  c.Note(text);
  if (load > kLimitSeconds || info > kLimitSeconds || init > kLimitSeconds)
    c.Warn(std::string("a step took over 1 s: ") + text);
  // The answer to FF_DEINITIALISE is not judged here.
  c.plugin.Deinitialise();
}

}  // namespace validate
