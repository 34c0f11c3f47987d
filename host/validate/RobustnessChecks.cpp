// Robustness: what no fixed sequence tries, found by a seeded random one a failure can repeat.
#include <cstdio>
#include <random>

#include "validate/Pictures.h"
#include "validate/Tests.h"

namespace validate {

// Drives one instance through up to 400 random steps from a Mersenne Twister seeded with the
// check's seed, so the same seed replays the same sequence. Each step draws one of 20 actions.
// Seven set a parameter when the plugin has any, and otherwise move the time like the next two.
// One resizes, one sends beat info and the other nine draw a frame. The loop stops at the first
// failure, so the last Step names the action that failed, and the instance is then deinstantiated
// on whichever target is current.
void CheckRandomSequence(Check& c) {
  constexpr int kSteps = 400;
  // The seed is noted before anything random is drawn, so even a failing report carries what
  // repeats the run.
  c.Note("seed " + std::to_string(c.seed) + (c.repeatSeed.empty() ? "" : " (" + c.repeatSeed + ")"));
  std::mt19937 random(c.seed);
  // below(n) is uniform over 0 to n-1; every caller passes at least 1, since the parameter and
  // option lists are checked non-empty first.
  auto below = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); };
  uint32_t width = 64, height = 36;
  Target* target = c.MakeTarget(width, height, host::PixelFormat::Rgba16F);
  if (target == nullptr || !c.MakeInputs(c.UsualInputs(), width, height)) return;
  const FFInstanceID instance = c.Instantiate(*target);
  if (instance == nullptr) return;
  double time = 0.0;
  for (int step = 0; step < kSteps && c.Failures() == 0; ++step) {
    const std::string at = "step " + std::to_string(step);
    const uint32_t action = below(20);
    if (action < 7 && !c.parameters.empty()) {
      const host::ParameterInfo& p = c.parameters[below(static_cast<uint32_t>(c.parameters.size()))];
      if (IsTextParameterType(p.type)) {
        // Between 0 and 63 copies of a single lowercase letter, so empty text is among the cases.
        const std::string text(below(64), static_cast<char>('a' + below(26)));
        c.Step(at + ": text of " + c.ParameterName(p.index));
        c.plugin.SetText(instance, p.index, text.c_str());
      } else if (p.type == FF_TYPE_OPTION && !p.options.empty()) {
        c.Step(at + ": entry of " + c.ParameterName(p.index));
        c.plugin.SetFloat(instance, p.index, p.options[below(static_cast<uint32_t>(p.options.size()))].value);
      } else if (p.type != FF_TYPE_BUFFER) {
        // Nine significant digits print a float exactly, so the logged value is the one sent.
        const float v = std::uniform_real_distribution<float>(p.minimum, p.maximum)(random);
        char text[48];
        std::snprintf(text, sizeof text, "%.9g", v);
        c.Step(at + ": " + c.ParameterName(p.index) + " = " + text);
        c.plugin.SetFloat(instance, p.index, v);
      }
    } else if (action < 9) {
      // Mostly forward by a frame or two, sometimes a jump either way.
      const uint32_t kind = below(8);
      // Kind 0 (one draw in eight) jumps anywhere up to 1e9 ms, kind 1 steps back by 0 to 4999 ms,
      // and the other six move ahead 16, 32 or 48 ms.
      time = kind == 0   ? std::uniform_real_distribution<double>(0.0, 1e9)(random)
             : kind == 1 ? time - below(5000)
                         : time + 16.0 * (1 + below(3));
      c.Step(at + ": time " + std::to_string(time) + " ms");
      c.plugin.SetTime(instance, time);
    } else if (action < 10) {
      // Widths run from 8 to 307 and heights from 8 to 207.
      width = 8 + below(300);
      height = 8 + below(200);
      Target* next = c.MakeTarget(width, height, host::PixelFormat::Rgba16F);
      if (next == nullptr || !c.MakeInputs(c.UsualInputs(), 8 + below(300), 8 + below(200))) return;
      c.Step(at + ": FF_RESIZE to " + Check::Size(width, height));
      if (!c.plugin.Resize(instance, next->viewport))
        c.Fail(at + ": FF_RESIZE to " + Check::Size(width, height) + " failed");
      // The old framebuffer goes only after the resize call; later frames and the final
      // Deinstantiate use `next`.
      target->framebuffer.Release();
      target = next;
    } else if (action < 11) {
      // Tempo 60 to 199, and a fraction from 0.00 to 0.99 in hundredths.
      SetBeatinfoStruct beat{60.0f + static_cast<float>(below(140)), static_cast<float>(below(100)) / 100.0f};
      c.Step(at + ": beat info");
      c.plugin.Call(FF_SET_BEATINFO, MixedFromPointer(&beat), instance);
    } else {
      c.Step(at + ": a frame at " + Check::Size(width, height));
      if (c.Frame(instance, *target) != FF_SUCCESS)
        c.Fail(at + ": FF_PROCESS_OPENGL failed at " + Check::Size(width, height));
      else if (below(10) == 0)
        ExpectFinite(c, *target, "at " + at);
    }
  }
  c.Deinstantiate(instance, *target);
}

}  // namespace validate
