// plugMain's answer to every kind of host call, read as the full 64-bit union a host gets
// back: failures must be exactly 0x00000000FFFFFFFF (hosts test the low half, and stray
// upper bits would turn a failure into a bogus pointer), string errors exactly null. The
// binding is exercised through the probe plugin, whose small panel is fixed here:
// Level (float, -0.3 in -1..1), Mode (option A-D, default B), Enabled (bool, on), Kick (event),
// Caption (text), Fill (colour: three indices), all in the group "Probe".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "ffglhost/PluginHost.h"
#include "support/ContextTest.h"

namespace {

// Null marks codes that hand back a string pointer and must return a null one; Value marks codes
// whose full 64-bit result is compared with `value`.
enum class Kind { Value, Null };
struct Expected {
  Kind kind;
  uint64_t value;
};
constexpr Expected Value(uint64_t v) { return Expected{Kind::Value, v}; }
constexpr Expected kFail{Kind::Value, 0xFFFFFFFFu};
constexpr Expected kNull{Kind::Null, 0};

// Widens the pointer member through uintptr_t, so on a 64-bit build all of the union's bits take
// part in the comparison, not only the low word.
uint64_t Raw(FFMixed m) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(m.PointerValue)); }

// Float results come back as their bit pattern in the low half of the union; memcpy gives that
// pattern for an expected value without reading a float through an integer type.
uint32_t Bits(float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Each test gets a GL context from ContextTest and a probe instance with a 16x16 viewport; the
// plugin is loaded from QORFX_PROBE_PATH and initialised before instantiation.
class Dispatch : public testsupport::ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    // A fatal failure in the context setup stops here, before any plugin call that would need the
    // context.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(plugin_.Load(QORFX_PROBE_PATH)) << plugin_.Error();
    ASSERT_TRUE(plugin_.Initialise());
    instance_ = plugin_.Instantiate(FFGLViewportStruct{0, 0, 16, 16});
    ASSERT_NE(instance_, nullptr);
  }
  // Teardown runs in reverse order; the instance is deinstantiated only if one was made, so a
  // failed SetUp still deinitialises and unloads the plugin.
  void TearDown() override {
    if (instance_ != nullptr) {
      EXPECT_TRUE(plugin_.Deinstantiate(instance_));
    }
    plugin_.Deinitialise();
    plugin_.Unload();
    ContextTest::TearDown();
  }
  // A Null expectation is compared with 0, so any non-null pointer or stray bit fails the row, and
  // the message shows the code, the input and whether an instance was passed.
  void Check(uint32_t code, FFMixed input, FFInstanceID instance, Expected expected) {
    const uint64_t raw = Raw(plugin_.Call(code, input, instance));
    const uint64_t want = expected.kind == Kind::Null ? 0 : expected.value;
    EXPECT_EQ(raw, want) << "code " << code << (instance ? " with" : " without") << " an instance, input "
                         << Raw(input);
  }
  host::PluginHost plugin_;
  FFInstanceID instance_ = nullptr;
};

// Each code is tried both without and with a live instance, so neither path may answer it.
TEST_F(Dispatch, RemovedAndUnknownCodesFail) {
  const uint32_t codes[] = {1, 3, 11, 12, 14, 24, 25, 26, 27, 28, 29, 30, 52, 53, 100, 0x7FFFFFFFu, 0xFFFFFFFFu};
  for (uint32_t code : codes) {
    Check(code, MixedFromUInt(0), nullptr, kFail);
    Check(code, MixedFromUInt(0), instance_, kFail);
  }
}

TEST_F(Dispatch, InstanceCodesWithoutAnInstance) {
  // Every input is valid, so only the missing instance can make these fail.
  SetParameterStruct set{1, MixedFromFloat(0.5f)};
  FFGLTextureStruct texture{16, 16, 16, 16, 1};
  FFGLTextureStruct* textures[1] = {&texture};
  ProcessOpenGLStruct frame{1, textures, 0};
  double time = 1.0;
  FFGLViewportStruct viewport{0, 0, 8, 8};
  SetParameterElementValueStruct element{0, 0, MixedFromUInt(0)};
  SetBeatinfoStruct beat{120.0f, 0.5f};
  SetHostinfoStruct hostInfo{"host", "1"};
  GetParamEventsStruct events{0, nullptr};
  char buffer[8] = {};
  GetStringStruct name{0, {buffer, 4}};
  const struct {
    uint32_t code;
    FFMixed input;
    Expected expected;
  } rows[] = {
      {FF_GET_PARAMETER_DISPLAY, MixedFromUInt(1), kNull},
      {FF_SET_PARAMETER, MixedFromPointer(&set), kFail},
      {FF_GET_PARAMETER, MixedFromUInt(1), kFail},
      {FF_GET_INPUT_STATUS, MixedFromUInt(0), kFail},
      {FF_PROCESS_OPENGL, MixedFromPointer(&frame), kFail},
      {FF_DEINSTANTIATE_GL, MixedFromUInt(0), kFail},
      {FF_SET_TIME, MixedFromPointer(&time), kFail},
      {FF_CONNECT, MixedFromUInt(0), kFail},
      {FF_DISCONNECT, MixedFromUInt(0), kFail},
      {FF_RESIZE, MixedFromPointer(&viewport), kFail},
      {FF_SET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&element), kFail},
      {FF_SET_BEATINFO, MixedFromPointer(&beat), kFail},
      {FF_SET_HOSTINFO, MixedFromPointer(&hostInfo), kFail},
      {FF_SET_SAMPLERATE, MixedFromUInt(48000), kFail},
      {FF_GET_PARAMETER_EVENTS, MixedFromPointer(&events), kFail},
      {FF_ENABLE_PLUGIN_CAP, MixedFromUInt(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION), kFail},
      {FF_GET_PARAM_DISPLAY_NAME, MixedFromPointer(&name), kFail},
  };
  // FF_GET_PARAMETER_DISPLAY is the only row returning a string, so it alone expects null; every
  // other row expects the failure value.
  for (const auto& row : rows) Check(row.code, row.input, nullptr, row.expected);
}

// Each instance code gets a live instance and a null input pointer, so the refusal can only come
// from the missing structure; the global codes are called without an instance and expect null
// where they return a string.
TEST_F(Dispatch, NullStructuresAreRefused) {
  const FFMixed none = MixedFromPointer(nullptr);
  const uint32_t instanceCodes[] = {FF_SET_PARAMETER,
                                    FF_PROCESS_OPENGL,
                                    FF_SET_TIME,
                                    FF_RESIZE,
                                    FF_SET_PARAMETER_ELEMENT_VALUE,
                                    FF_SET_BEATINFO,
                                    FF_SET_HOSTINFO,
                                    FF_GET_PARAMETER_EVENTS,
                                    FF_GET_PARAM_DISPLAY_NAME};
  for (uint32_t code : instanceCodes) Check(code, none, instance_, kFail);
  Check(FF_INSTANTIATE_GL, none, nullptr, kFail);  // 0x00000000FFFFFFFF, the instantiation failure
  Check(FF_GET_PARAMETER_ELEMENT_NAME, none, nullptr, kNull);
  Check(FF_GET_PARAMETER_ELEMENT_VALUE, none, nullptr, kFail);
  Check(FF_GET_RANGE, none, nullptr, kFail);
  Check(FF_GET_THUMBNAIL, none, nullptr, kFail);
  Check(FF_GET_FILE_PARAMETER_EXTENSION, none, nullptr, kNull);
  Check(FF_GET_SEPARATOR_ELEMENT_INDEX, none, nullptr, kFail);
  Check(FF_GET_PARAM_GROUP, none, nullptr, kFail);
}

// Level, Mode, Enabled, Kick and Caption take indices 0 to 4 and Fill's three colour channels 5 to
// 7, so 7 is its blue and 8 is one past the end.
constexpr uint32_t kLevel = 0, kMode = 1, kEnabled = 2, kKick = 3, kFillBlue = 7;
constexpr uint32_t kParameterCount = 8;

// Each index-taking query is paired with the out-of-range index 8: numeric queries fail, name
// queries return null. Mode has four options; option 3's value comes back as the float 3, option 4
// is past the end.
TEST_F(Dispatch, GlobalQueriesAnswerInFull) {
  const uint32_t n = kParameterCount;
  GetParameterElementStruct option{kMode, 3};
  GetParameterElementStruct pastOptions{kMode, 4};
  const struct {
    uint32_t code;
    FFMixed input;
    Expected expected;
  } rows[] = {
      {FF_GET_PLUGIN_CAPS, MixedFromUInt(FF_CAP_SET_TIME), Value(1)},
      {FF_GET_PLUGIN_CAPS, MixedFromUInt(FF_CAP_MINIMUM_INPUT_FRAMES), Value(1)},
      {FF_GET_PLUGIN_CAPS, MixedFromUInt(FF_CAP_MAXIMUM_INPUT_FRAMES), Value(1)},
      {FF_GET_PLUGIN_CAPS, MixedFromUInt(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION), Value(0)},
      {FF_GET_PLUGIN_CAPS, MixedFromUInt(FF_CAP_PROCESSOPENGL), Value(0)},
      {FF_GET_PLUGIN_CAPS, MixedFromUInt(15), Value(0)},
      {FF_GET_NUM_PARAMETERS, MixedFromUInt(0), Value(n)},
      {FF_GET_PARAMETER_NAME, MixedFromUInt(n), kNull},
      {FF_GET_PARAMETER_TYPE, MixedFromUInt(n), kFail},
      {FF_GET_PARAMETER_TYPE, MixedFromUInt(kKick), Value(FF_TYPE_EVENT)},
      {FF_GET_PARAMETER_DEFAULT, MixedFromUInt(n), kFail},
      {FF_GET_PARAMETER_DEFAULT, MixedFromUInt(kLevel), Value(Bits(-0.3f))},  // upper half zero
      {FF_GET_PARAMETER_DEFAULT, MixedFromUInt(kEnabled), Value(Bits(1.0f))},
      {FF_GET_PARAMETER_USAGE, MixedFromUInt(kKick), Value(0)},
      {FF_GET_PARAMETER_USAGE, MixedFromUInt(n), kFail},
      {FF_GET_NUM_PARAMETER_ELEMENTS, MixedFromUInt(kMode), Value(4)},
      {FF_GET_NUM_PARAMETER_ELEMENTS, MixedFromUInt(n), kFail},
      {FF_GET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&option), Value(Bits(3.0f))},
      {FF_GET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&pastOptions), kFail},
      {FF_GET_PARAMETER_ELEMENT_NAME, MixedFromPointer(&pastOptions), kNull},
      {FF_GET_PARAMETER_VISIBILITY, MixedFromUInt(kEnabled), Value(1)},
      {FF_GET_PARAMETER_VISIBILITY, MixedFromUInt(n), kFail},
      {FF_GET_PLUGIN_SHORT_NAME, MixedFromUInt(0), kNull},
      {FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, MixedFromUInt(0), Value(0)},
      {FF_GET_NUM_ELEMENT_SEPARATORS, MixedFromUInt(0), Value(0)},
  };
  for (const auto& row : rows) Check(row.code, row.input, nullptr, row.expected);

  // An unknown index is not refused here: the call succeeds and overwrites the 5..6 placed in the
  // struct with 0..1, showing the range was written rather than left.
  GetRangeStruct range{n, {5.0f, 6.0f}};
  Check(FF_GET_RANGE, MixedFromPointer(&range), nullptr, Value(FF_SUCCESS));
  EXPECT_EQ(range.range.min, 0.0f) << "an unknown index has the default range";
  EXPECT_EQ(range.range.max, 1.0f);
  // The thumbnail call fails yet still zeroes the width and height that were 7.
  GetThumbnailStruct thumbnail{7, 7, nullptr};
  Check(FF_GET_THUMBNAIL, MixedFromPointer(&thumbnail), nullptr, kFail);
  EXPECT_EQ(thumbnail.width, 0u);
  EXPECT_EQ(thumbnail.height, 0u);
}

// The probe has one input, so index 0 is in use and index 1 fails. Unlike the global queries, the
// value of the out-of-range parameter 8 is 0 rather than a failure, and its display text is null.
TEST_F(Dispatch, InstanceQueriesAnswerInFull) {
  Check(FF_GET_INPUT_STATUS, MixedFromUInt(0), instance_, Value(FF_INPUT_INUSE));
  Check(FF_GET_INPUT_STATUS, MixedFromUInt(1), instance_, kFail);
  Check(FF_ENABLE_PLUGIN_CAP, MixedFromUInt(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION), instance_, kFail);
  Check(FF_CONNECT, MixedFromUInt(0), instance_, Value(FF_SUCCESS));
  Check(FF_DISCONNECT, MixedFromUInt(0), instance_, Value(FF_SUCCESS));
  Check(FF_SET_SAMPLERATE, MixedFromUInt(48000), instance_, Value(FF_SUCCESS));
  Check(FF_GET_PARAMETER, MixedFromUInt(kLevel), instance_, Value(Bits(-0.3f)));
  Check(FF_GET_PARAMETER, MixedFromUInt(kParameterCount), instance_, Value(0));
  Check(FF_GET_PARAMETER_DISPLAY, MixedFromUInt(kParameterCount), instance_, kNull);
  GetParamEventsStruct events{5, nullptr};
  // The 5 placed in numEvents is reset to 0, and a null event array is accepted when nothing is
  // pending.
  Check(FF_GET_PARAMETER_EVENTS, MixedFromPointer(&events), instance_, Value(FF_SUCCESS));
  EXPECT_EQ(events.numEvents, 0u) << "nothing pending";
  double time = 58000.0;
  Check(FF_SET_TIME, MixedFromPointer(&time), instance_, Value(FF_SUCCESS));
}

// The info record is read as raw bytes, not through a struct, so the offsets a host relies on are
// checked: two 32-bit words at 0, a 4-byte identifier at 8, a 16-byte name at 12 and the plugin
// type at 28.
TEST_F(Dispatch, InfoRecordsAreLaidOutForTheHost) {
  const FFMixed info = plugin_.Call(FF_GET_INFO, MixedFromUInt(0));
  ASSERT_NE(info.PointerValue, nullptr);
  const auto* bytes = static_cast<const unsigned char*>(info.PointerValue);
  uint32_t words[2];
  std::memcpy(words, bytes, sizeof words);
  EXPECT_EQ(words[0], 2u);
  EXPECT_EQ(words[1], 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 8), 4), "XQPB");
  const char name[16] = {'Q', 'o', 'r', ' ', 'F', 'X', ' ', 'P', 'r', 'o', 'b', 'e', '\0', '\0', '\0', '\0'};
  EXPECT_EQ(std::memcmp(bytes + 12, name, 16), 0) << "a shorter name is zero-filled";
  uint32_t type = 99;
  std::memcpy(&type, bytes + 28, sizeof type);
  EXPECT_EQ(type, FF_EFFECT);

  // The extended info carries no extra data: size 0 and a null block pointer.
  const FFMixed extended = plugin_.Call(FF_GET_EXTENDED_INFO, MixedFromUInt(0));
  ASSERT_NE(extended.PointerValue, nullptr);
  const auto* ext = static_cast<const PluginExtendedInfoStruct*>(extended.PointerValue);
  EXPECT_EQ(ext->PluginMajorVersion, 1u);
  EXPECT_EQ(ext->PluginMinorVersion, 0u);
  EXPECT_EQ(ext->FreeFrameExtendedDataSize, 0u);
  EXPECT_EQ(ext->FreeFrameExtendedDataBlock, nullptr);
}

// Initialising twice must succeed both times, and after deinitialise the global queries still
// answer with the full panel before a last initialise.
TEST_F(Dispatch, InitialiseIsIdempotentAndRepeatable) {
  Check(FF_INITIALISE_V2, MixedFromUInt(0), nullptr, Value(FF_SUCCESS));
  Check(FF_INITIALISE_V2, MixedFromUInt(0), nullptr, Value(FF_SUCCESS));
  Check(FF_DEINITIALISE, MixedFromUInt(0), nullptr, Value(FF_SUCCESS));
  // Queries after deinitialise build the prototype again.
  Check(FF_GET_NUM_PARAMETERS, MixedFromUInt(0), nullptr, Value(kParameterCount));
  Check(FF_INITIALISE_V2, MixedFromUInt(0), nullptr, Value(FF_SUCCESS));
}

// Groups (code 50) and display names (code 51) are copied without a terminator, at most
// maxToWrite bytes; the bytes around must stay untouched.
TEST_F(Dispatch, StringCodesWriteOnlyTheirBytes) {
  // The destination starts 8 bytes into a 64-byte buffer filled with 0xA5, so a write before the
  // start, past maxToWrite, or an added terminator shows as a changed guard byte.
  constexpr unsigned char kGuard = 0xA5;
  const struct {
    uint32_t code;
    uint32_t parameter;
    uint32_t maxToWrite;
    Expected result;
    const char* written;
  } rows[] = {
      {FF_GET_PARAM_GROUP, 0, 0, kFail, ""},
      {FF_GET_PARAM_GROUP, 0, 3, Value(FF_SUCCESS), "Pro"},
      {FF_GET_PARAM_GROUP, 0, 40, Value(FF_SUCCESS), "Probe"},
      {FF_GET_PARAM_GROUP, kFillBlue, 5, Value(FF_SUCCESS), "Probe"},
      {FF_GET_PARAM_GROUP, kParameterCount, 40, kFail, ""},
      {FF_GET_PARAM_DISPLAY_NAME, 0, 0, kFail, ""},
      {FF_GET_PARAM_DISPLAY_NAME, 0, 40, Value(FF_SUCCESS), ""},  // no display name: use the name
      {FF_GET_PARAM_DISPLAY_NAME, kParameterCount, 40, kFail, ""},
  };
  // A zero maxToWrite fails, 3 truncates the group to "Pro", and 5 is exactly enough for "Probe"
  // on Fill's blue channel; the probe's display name is empty, so that query succeeds while
  // writing nothing.
  for (const auto& row : rows) {
    unsigned char buffer[64];
    std::memset(buffer, kGuard, sizeof buffer);
    GetStringStruct query{row.parameter, {reinterpret_cast<char*>(buffer + 8), row.maxToWrite}};
    // Group queries go without an instance, display-name queries with the probe instance, which
    // they need.
    Check(row.code, MixedFromPointer(&query), row.code == FF_GET_PARAM_GROUP ? nullptr : instance_, row.result);
    const std::size_t length = std::strlen(row.written);
    EXPECT_EQ(std::memcmp(buffer + 8, row.written, length), 0) << row.code << " " << row.parameter;
    for (std::size_t i = 0; i < sizeof buffer; ++i) {
      if (i >= 8 && i < 8 + length) continue;
      ASSERT_EQ(buffer[i], kGuard) << "byte " << i << " of code " << row.code << " " << row.parameter;
    }
  }
}

}  // namespace
