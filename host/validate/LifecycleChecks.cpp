// Lifecycle and instances: the orders, repeats and odd calls real hosts make.
#include <cmath>

#include "validate/Pictures.h"
#include "validate/Tests.h"

namespace validate {

// Runs four rounds. Each round makes a target and inputs, makes two instances, draws three frames
// on each and deinstantiates them in reverse order. Before the fourth round the plugin is
// deinitialised and initialised again, so instances made after a re-initialise are tried as well.
void CheckRounds(Check& c) {
  for (int round = 0; round < 4; ++round) {
    if (round == 3) {
      c.Step("deinitialise and initialise again");
      if (!c.plugin.Deinitialise()) return c.Fail("FF_DEINITIALISE after three rounds failed");
      if (!c.plugin.Initialise()) return c.Fail("FF_INITIALISE_V2 after FF_DEINITIALISE failed");
    }
    const std::string which = "in round " + std::to_string(round + 1);
    // Each round uses a new width, 48, 64, 80 and 96 for rounds one to four, so every round meets
    // a size the plugin has not seen. The height stays 32.
    const Target* target = c.MakeTarget(48 + 16 * static_cast<uint32_t>(round), 32);
    // Inputs are made at the target's width so their size matches the frames drawn this round.
    if (target == nullptr || !c.MakeInputs(c.UsualInputs(), target->viewport.width, 32)) return;
    c.Step("instantiating " + which);
    const FFInstanceID a = c.Instantiate(*target);
    const FFInstanceID b = c.Instantiate(*target);
    if (a == nullptr || b == nullptr) return;
    // Frames of a and b alternate, so any state the two live instances share in the plugin gets a
    // chance to show. Times step 0, 40 and 80 ms.
    for (int frame = 0; frame < 3; ++frame) {
      c.Step("frame " + std::to_string(frame) + " " + which);
      c.FrameOk(a, *target, which, frame * 40.0);
      c.FrameOk(b, *target, which, frame * 40.0);
    }
    c.Step("deinstantiating " + which);
    // b is removed before a, the reverse of the order in which they were made.
    c.Deinstantiate(b, *target);
    c.Deinstantiate(a, *target);
  }
}

// Runs instance B alone twice and once beside A, then compares B's pixels. The first comparison
// tells whether B repeats itself at all, and the second whether A's settings reached B.
void CheckInstances(Check& c) {
  // B's picture alone, twice (to learn whether it repeats at all), then beside A, whose every
  // parameter is set away from its default and which runs at another size.
  constexpr int kFrames = 4;
  const Target* targetA = c.MakeTarget(72, 40);
  // B renders 48x32 into a 16-bit float target, while A uses 72x40 in the default format, so size
  // or format state shared between instances would also change B.
  const Target* targetB = c.MakeTarget(48, 32, host::PixelFormat::Rgba16F);
  if (targetA == nullptr || targetB == nullptr) return;
  // runB fills picture with B's last frame read back from its framebuffer. It answers false when
  // an instance cannot be made, and that ends the whole test.
  auto runB = [&](bool withA, std::vector<float>& picture) {
    const FFInstanceID a = withA ? c.Instantiate(*targetA) : nullptr;
    const FFInstanceID b = c.Instantiate(*targetB);
    if (b == nullptr || (withA && a == nullptr)) return false;
    // Each float-valued parameter of A goes to its maximum, or to its minimum when the default
    // already is the maximum, so A never runs at defaults. For example, a range of [0, 1] with
    // default 1 is set to 0. Text, buffer and event parameters are left alone.
    if (withA)
      for (const host::ParameterInfo& p : c.parameters)
        if (!IsTextParameterType(p.type) && p.type != FF_TYPE_BUFFER && p.type != FF_TYPE_EVENT)
          c.plugin.SetFloat(a, p.index, p.defaultValue == p.maximum ? p.minimum : p.maximum);
    for (int frame = 0; frame < kFrames; ++frame) {
      if (withA) {
        // Inputs are remade before each instance's frame at that instance's size, since A and B
        // differ in size.
        c.MakeInputs(c.UsualInputs(), 72, 40);
        c.Step("frame " + std::to_string(frame) + " of the first instance");
        c.FrameOk(a, *targetA, "for the first of two instances", frame * 40.0);
      }
      c.MakeInputs(c.UsualInputs(), 48, 32);
      c.Step("frame " + std::to_string(frame) + " of the second instance");
      c.FrameOk(b, *targetB, "for the second of two instances", frame * 40.0);
    }
    // The pixels are read after the fourth frame, at 120 ms, while B still exists.
    picture = host::ReadPixels(targetB->framebuffer);
    c.Deinstantiate(b, *targetB);
    if (withA) c.Deinstantiate(a, *targetA);
    return true;
  };
  std::vector<float> alone, again, beside;
  // Evaluation stops at the first run that cannot make its instances, so nothing is compared after
  // such a failure.
  if (!runB(false, alone) || !runB(false, again) || !runB(true, beside)) return;
  const PictureDifference repeat = Compare(alone, again);
  const PictureDifference crossed = Compare(alone, beside);
  // A plugin whose frames vary by themselves (a wall clock, noise) cannot be judged: running
  // beside another instance changes its timing too.
  if (repeat.Differs())
    return c.Warn("the plugin does not draw the same frames the same way (" + repeat.Describe() +
                  "), so cross-talk between instances cannot be judged");
  // This is reached only when B repeats itself exactly, so any difference beside A is put down to
  // A.
  if (crossed.Differs()) c.Fail("another instance's parameters changed this one's picture: " + crossed.Describe());
}

// Draws two frames before any time is set, then sets times that repeat, jump to very large values
// and go backwards. After each time it draws a frame and, if the frame succeeds, expects finite
// pixels.
void CheckTime(Check& c) {
  const Target* target = nullptr;
  const FFInstanceID instance = c.Open(target, 48, 32, host::PixelFormat::Rgba16F);
  if (instance == nullptr) return;
  // A plugin without FF_CAP_SET_TIME may refuse FF_SET_TIME. A refusal fails the test only for a
  // plugin that claims the capability.
  const bool timed = c.plugin.Capability(FF_CAP_SET_TIME) == FF_TRUE;
  for (int frame = 0; frame < 2; ++frame) {
    c.Step("a frame before any FF_SET_TIME");
    if (c.FrameOk(instance, *target, "before any FF_SET_TIME")) ExpectFinite(c, *target, "before any FF_SET_TIME");
  }
  const struct {
    double ms;
    const char* what;
  } times[] = {{0.0, "at time 0"},         {0.0, "at time 0 again"},        {40.0, "at 40 ms"},
               {1e12, "at 10^12 ms"},      {1e12 + 40, "at 10^12 ms + 40"}, {1e15, "at 10^15 ms"},
               {20.0, "after going back"}, {10.0, "going back again"},      {60.0, "going on"}};
  // The order matters: 0 twice, a jump to 10^12 and 10^15 ms, then back to 20 and 10 ms before
  // moving on to 60 ms.
  for (const auto& t : times) {
    c.Step(std::string("FF_SET_TIME ") + t.what);
    if (!c.plugin.SetTime(instance, t.ms) && timed) c.Fail(std::string("FF_SET_TIME ") + t.what + " failed");
    c.Step(std::string("a frame ") + t.what);
    if (c.FrameOk(instance, *target, t.what)) ExpectFinite(c, *target, t.what);
  }
  c.Deinstantiate(instance, *target);
}

// Sends the informational calls a host may make at any time, with ordinary and extreme values.
// Each answer must be FF_SUCCESS or FF_FAIL, and frames must still draw after beat info and at the
// end.
void CheckHostCalls(Check& c) {
  const Target* target = nullptr;
  const FFInstanceID instance = c.Open(target, 48, 32);
  if (instance == nullptr) return;
  auto answered = [&](const char* what, FFMixed answer) {
    if (answer.UIntValue != FF_SUCCESS && answer.UIntValue != FF_FAIL)
      c.Fail(std::string(what) + " answers " + std::to_string(answer.UIntValue) + ", neither FF_SUCCESS nor FF_FAIL");
  };
  const SetBeatinfoStruct beats[] = {{120.0f, 0.0f}, {128.0f, 0.5f}, {0.0f, 0.0f}, {999.0f, 0.99f}, {60.0f, 1.0f}};
  for (const SetBeatinfoStruct& beat : beats) {
    // A copy is passed so the plugin receives a writable struct while the table stays const.
    SetBeatinfoStruct copy = beat;
    c.Step("FF_SET_BEATINFO");
    answered("FF_SET_BEATINFO", c.plugin.Call(FF_SET_BEATINFO, MixedFromPointer(&copy), instance));
    c.FrameOk(instance, *target, "after beat info", 0.0);
  }
  // The last entry passes NULL for both strings, and the step label says so.
  const SetHostinfoStruct hosts[] = {{"qorfx validate", "1.0"}, {"", ""}, {nullptr, nullptr}};
  for (const SetHostinfoStruct& info : hosts) {
    SetHostinfoStruct copy = info;
    c.Step(std::string("FF_SET_HOSTINFO") + (info.name == nullptr ? " with NULL strings" : ""));
    answered("FF_SET_HOSTINFO", c.plugin.Call(FF_SET_HOSTINFO, MixedFromPointer(&copy), instance));
  }
  // Only the answer code is judged for each rate, 0 included, and no frame is drawn between rates.
  for (uint32_t rate : {44100u, 48000u, 96000u, 0u}) {
    c.Step("FF_SET_SAMPLERATE " + std::to_string(rate));
    answered("FF_SET_SAMPLERATE", c.plugin.Call(FF_SET_SAMPLERATE, MixedFromUInt(rate), instance));
  }
  // Goes two input indices past maxInputs. The answers are not judged; the plugin only has to
  // survive the call.
  for (uint32_t input = 0; input < c.maxInputs + 2; ++input) {
    c.Step("FF_GET_INPUT_STATUS " + std::to_string(input));
    c.plugin.Call(FF_GET_INPUT_STATUS, MixedFromUInt(input), instance);
  }
  c.Step("FF_CONNECT and FF_DISCONNECT");
  // Connect, disconnect and connect again leaves the plugin connected for the final frame. None of
  // these answers is judged.
  c.plugin.Call(FF_CONNECT, MixedFromUInt(0), instance);
  c.plugin.Call(FF_DISCONNECT, MixedFromUInt(0), instance);
  c.plugin.Call(FF_CONNECT, MixedFromUInt(0), instance);
  c.FrameOk(instance, *target, "after host info, sample rate and connect", 40.0);
  c.Deinstantiate(instance, *target);
}

// Keeps one instance and resizes it larger, to odd sizes, and back to its first size. After each
// resize it draws two frames with times rising by 40 ms from 40.
void CheckResize(Check& c) {
  const Target* first = c.MakeTarget(64, 36, host::PixelFormat::Rgba16F);
  if (first == nullptr || !c.MakeInputs(c.UsualInputs(), 64, 36)) return;
  const FFInstanceID instance = c.Instantiate(*first);
  if (instance == nullptr) return;
  c.FrameOk(instance, *first, "before any resize", 0.0);
  // 17x9 and 301x163 are odd in both dimensions, and the last entry returns to the first target's
  // 64x36.
  const uint32_t sizes[][2] = {{128, 72}, {17, 9}, {301, 163}, {64, 36}};
  double time = 40.0;
  for (const auto& size : sizes) {
    const Target* target = c.MakeTarget(size[0], size[1], host::PixelFormat::Rgba16F);
    if (target == nullptr || !c.MakeInputs(c.UsualInputs(), size[0], size[1])) return;
    const std::string what = "after FF_RESIZE to " + Check::Size(size[0], size[1]);
    c.Step("FF_RESIZE to " + Check::Size(size[0], size[1]));
    // A false answer is reported, but the two frames at the new size are still drawn.
    if (!c.Call("FF_RESIZE", *target, [&] { return c.plugin.Resize(instance, target->viewport); }))
      c.Fail("FF_RESIZE to " + Check::Size(size[0], size[1]) + " failed");
    for (int frame = 0; frame < 2; ++frame, time += 40.0)
      if (c.FrameOk(instance, *target, what, time)) ExpectFinite(c, *target, what);
  }
  // The instance is deinstantiated against the first target, whose 64x36 size the last resize
  // restored.
  c.Deinstantiate(instance, *first);
}

// Sends FF_PROCESS_OPENGL frames with malformed input lists directly through plugin.Call rather
// than the frame helpers, then expects one ordinary frame to still succeed.
void CheckInputs(Check& c) {
  const Target* target = c.MakeTarget(48, 32);
  // At least one input is made even when the plugin's maximum is 0.
  if (target == nullptr || !c.MakeInputs(std::max(c.maxInputs, 1u), 48, 32)) return;
  const FFInstanceID instance = c.Instantiate(*target);
  if (instance == nullptr) return;
  auto raw = [&](const char* what, uint32_t count, FFGLTextureStruct* const* inputs) {
    // The const_cast is needed only because the struct's field is not const; raw passes inputs on
    // as given, NULL included.
    ProcessOpenGLStruct frame{count, const_cast<FFGLTextureStruct**>(inputs), target->framebuffer.framebuffer};
    c.Step(what);
    return c.Call("FF_PROCESS_OPENGL", *target,
                  [&] { return c.plugin.Call(FF_PROCESS_OPENGL, MixedFromPointer(&frame), instance).UIntValue; });
  };
  // One record more than any host feeds, for the frame with more inputs than the maximum.
  constexpr uint32_t kRecords = host::kMaxHostInputs + 1;
  // A 48x32 record with texture name 0, which names no texture in OpenGL.
  FFGLTextureStruct empty{48, 32, 48, 32, 0};
  FFGLTextureStruct* zeroNames[kRecords] = {};
  // Every slot points at the one empty record.
  for (uint32_t i = 0; i < kRecords; ++i) zeroNames[i] = &empty;
  // All NULL, for the frame whose array exists but holds no records.
  FFGLTextureStruct* nulls[kRecords] = {};
  // These three frames need a minimum above 0: one frame with one input fewer than the minimum,
  // then a missing array and NULL records at exactly the minimum count.
  if (c.minInputs > 0) {
    raw("a frame with fewer inputs than the minimum", c.minInputs - 1, zeroNames);
    raw("a frame with no input array", c.minInputs, nullptr);
    raw("a frame with NULL input records", c.minInputs, nulls);
  }
  if (c.maxInputs > 0) raw("a frame with texture name 0", c.maxInputs, zeroNames);
  // Claims 2^30 pixels per side in every size field, to see whether the plugin trusts the sizes it
  // is given.
  FFGLTextureStruct huge{1u << 30, 1u << 30, 1u << 30, 1u << 30, 0};
  FFGLTextureStruct* hugeInputs[kRecords] = {};
  for (uint32_t i = 0; i < kRecords; ++i) hugeInputs[i] = &huge;
  if (c.maxInputs > 0) raw("a frame whose input claims 2^30 x 2^30 pixels", c.maxInputs, hugeInputs);
  // Sent for every plugin, so a plugin whose maximum is 0 gets a frame with one input.
  raw("a frame with more inputs than the maximum", c.maxInputs + 1, zeroNames);
  // The answers to the bad frames above are not judged. This ordinary frame afterwards must
  // succeed.
  c.FrameOk(instance, *target, "after frames with bad inputs", 0.0);
  c.Deinstantiate(instance, *target);
}

// Passes NULL where a struct pointer belongs, first to global calls and then to instance calls.
// Finally it calls each instance code with a valid input but a NULL instance, and every answer
// must be a failure.
void CheckNullStructs(Check& c) {
  // Global calls that take a struct.
  const struct {
    uint32_t code;
    const char* name;
  } globals[] = {{FF_INSTANTIATE_GL, "FF_INSTANTIATE_GL"},
                 {FF_GET_RANGE, "FF_GET_RANGE"},
                 {FF_GET_THUMBNAIL, "FF_GET_THUMBNAIL"},
                 {FF_GET_PARAMETER_ELEMENT_NAME, "FF_GET_PARAMETER_ELEMENT_NAME"},
                 {FF_GET_PARAMETER_ELEMENT_VALUE, "FF_GET_PARAMETER_ELEMENT_VALUE"},
                 {FF_GET_FILE_PARAMETER_EXTENSION, "FF_GET_FILE_PARAMETER_EXTENSION"},
                 {FF_GET_SEPARATOR_ELEMENT_INDEX, "FF_GET_SEPARATOR_ELEMENT_INDEX"},
                 {FF_GET_PARAM_GROUP, "FF_GET_PARAM_GROUP"}};
  const Target* target = c.MakeTarget(32, 32);
  if (target == nullptr) return;
  for (const auto& g : globals) {
    c.Step(std::string(g.name) + " with a NULL struct");
    const FFMixed answer = c.Call(g.name, *target, [&] { return c.plugin.Call(g.code, MixedFromPointer(nullptr)); });
    // These three codes answer a pointer, so a NULL pointer also counts as failure. The others
    // must answer FF_FAIL.
    const bool pointerAnswer = g.code == FF_GET_PARAMETER_ELEMENT_NAME || g.code == FF_GET_FILE_PARAMETER_EXTENSION ||
                               g.code == FF_INSTANTIATE_GL;
    const bool failed = answer.UIntValue == FF_FAIL || (pointerAnswer && answer.PointerValue == nullptr);
    if (!failed) c.Fail(std::string(g.name) + " with a NULL struct answers " + std::to_string(answer.UIntValue));
  }
  // The instance is made only after the global calls, so those calls ran with no instance alive.
  const FFInstanceID instance = c.Instantiate(*target);
  if (instance == nullptr) return;
  // Instance calls that take a struct, and every instance call with a NULL instance.
  const struct {
    uint32_t code;
    const char* name;
    bool takesStruct;
  } calls[] = {{FF_SET_PARAMETER, "FF_SET_PARAMETER", true},
               {FF_PROCESS_OPENGL, "FF_PROCESS_OPENGL", true},
               {FF_SET_TIME, "FF_SET_TIME", true},
               {FF_RESIZE, "FF_RESIZE", true},
               {FF_SET_PARAMETER_ELEMENT_VALUE, "FF_SET_PARAMETER_ELEMENT_VALUE", true},
               {FF_SET_BEATINFO, "FF_SET_BEATINFO", true},
               {FF_SET_HOSTINFO, "FF_SET_HOSTINFO", true},
               {FF_GET_PARAMETER_EVENTS, "FF_GET_PARAMETER_EVENTS", true},
               {FF_GET_PARAM_DISPLAY_NAME, "FF_GET_PARAM_DISPLAY_NAME", true},
               {FF_GET_PARAMETER_DISPLAY, "FF_GET_PARAMETER_DISPLAY", false},
               {FF_GET_PARAMETER, "FF_GET_PARAMETER", false},
               {FF_GET_INPUT_STATUS, "FF_GET_INPUT_STATUS", false},
               {FF_SET_SAMPLERATE, "FF_SET_SAMPLERATE", false},
               {FF_CONNECT, "FF_CONNECT", false},
               {FF_DISCONNECT, "FF_DISCONNECT", false},
               {FF_ENABLE_PLUGIN_CAP, "FF_ENABLE_PLUGIN_CAP", false},
               {FF_DEINSTANTIATE_GL, "FF_DEINSTANTIATE_GL", false}};
  for (const auto& call : calls) {
    if (call.takesStruct) {
      c.Step(std::string(call.name) + " with a NULL struct");
      const FFMixed answer =
          c.Call(call.name, *target, [&] { return c.plugin.Call(call.code, MixedFromPointer(nullptr), instance); });
      if (answer.UIntValue != FF_FAIL)
        c.Fail(std::string(call.name) + " with a NULL struct answers " + std::to_string(answer.UIntValue));
    }
    // A struct that is valid, so only the instance is missing.
    double time = 0.0;
    SetParameterStruct set{0, MixedFromFloat(0.0f)};
    FFGLViewportStruct viewport{0, 0, 32, 32};
    ProcessOpenGLStruct frame{0, nullptr, target->framebuffer.framebuffer};
    SetBeatinfoStruct beat{120.0f, 0.0f};
    SetHostinfoStruct host{"qorfx", "1"};
    GetParamEventsStruct events{0, nullptr};
    SetParameterElementValueStruct element{0, 0, MixedFromFloat(0.0f)};
    char name[8] = {};
    // Offers 7 of the 8 bytes in name.
    GetStringStruct text{0, {name, 7}};
    FFMixed input = MixedFromUInt(0);
    // Codes without a case here, the calls marked false in the table, get the unsigned value 0 as
    // their input.
    switch (call.code) {
      case FF_SET_PARAMETER: input = MixedFromPointer(&set); break;
      case FF_PROCESS_OPENGL: input = MixedFromPointer(&frame); break;
      case FF_SET_TIME: input = MixedFromPointer(&time); break;
      case FF_RESIZE: input = MixedFromPointer(&viewport); break;
      case FF_SET_PARAMETER_ELEMENT_VALUE: input = MixedFromPointer(&element); break;
      case FF_SET_BEATINFO: input = MixedFromPointer(&beat); break;
      case FF_SET_HOSTINFO: input = MixedFromPointer(&host); break;
      case FF_GET_PARAMETER_EVENTS: input = MixedFromPointer(&events); break;
      case FF_GET_PARAM_DISPLAY_NAME: input = MixedFromPointer(&text); break;
      case FF_SET_SAMPLERATE: input = MixedFromUInt(48000); break;
      case FF_ENABLE_PLUGIN_CAP: input = MixedFromUInt(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION); break;
      default: break;
    }
    c.Step(std::string(call.name) + " with a NULL instance");
    const FFMixed answer = c.Call(call.name, *target, [&] { return c.plugin.Call(call.code, input, nullptr); });
    // Among these calls only FF_GET_PARAMETER_DISPLAY answers a pointer, so for it a NULL answer
    // also counts as failure.
    const bool pointerAnswer = call.code == FF_GET_PARAMETER_DISPLAY;
    if (answer.UIntValue != FF_FAIL && !(pointerAnswer && answer.PointerValue == nullptr))
      c.Fail(std::string(call.name) + " with a NULL instance answers " + std::to_string(answer.UIntValue));
  }
  c.Deinstantiate(instance, *target);
}

}  // namespace validate
