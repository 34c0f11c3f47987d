// The host's view of the real plugin: its information and every parameter, read through
// plugMain only, as a host builds its panel.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ffglhost/PluginHost.h"
#include "support/ContextTest.h"

namespace {

// One row of the panel as the host should read it. shownAtDefaults is the visibility answer when
// no instance exists. usage defaults to standard, so only the spectrum row has to name another.
struct ExpectedParameter {
  const char* name;
  uint32_t type;
  float defaultValue;
  float minimum;
  float maximum;
  const char* group;
  std::vector<std::string> options;
  bool shownAtDefaults = true;  // code 45 without an instance
  uint32_t usage = FF_USAGE_STANDARD;
};

// Built once on first use and shared by the panel tests and the instance tests. Row i is the
// parameter at host index i. The colour takes three consecutive rows (red, then _green, then
// _blue), and the table holds 28 rows, indices 0 to 27.
const std::vector<ExpectedParameter>& ExpectedPanel() {
  static const std::vector<ExpectedParameter> panel = {
      {"Style",
       FF_TYPE_OPTION,
       0.0f,
       0.0f,
       1.0f,
       "Water",
       {"Clear Water", "Deep Blue", "Ice", "Mercury", "Gold Liquid", "Slime", "Black Oil", "Neon", "Custom"}},
      {"Water Amount", FF_TYPE_STANDARD, 0.75f, 0.0f, 1.0f, "Water", {}},
      {"Spread", FF_TYPE_STANDARD, 0.7f, 0.0f, 1.0f, "Water", {}},
      {"Trail", FF_TYPE_STANDARD, 0.7f, 0.0f, 1.0f, "Water", {}},
      {"Turbulence", FF_TYPE_STANDARD, 0.6f, 0.0f, 2.0f, "Water", {}},
      {"Flow Up", FF_TYPE_STANDARD, -0.3f, -1.0f, 1.0f, "Water", {}},
      {"Speed", FF_TYPE_STANDARD, 0.6f, 0.0f, 2.0f, "Water", {}},
      {"Holes", FF_TYPE_STANDARD, 0.65f, 0.0f, 1.0f, "Water", {}},
      {"Lace", FF_TYPE_STANDARD, 0.8f, 0.0f, 1.0f, "Water", {}},
      {"Droplets", FF_TYPE_STANDARD, 0.5f, 0.0f, 1.0f, "Water", {}},
      {"Front Water", FF_TYPE_STANDARD, 0.15f, 0.0f, 1.0f, "Water", {}},
      {"Refraction", FF_TYPE_STANDARD, 0.5f, 0.0f, 1.0f, "Water", {}},
      {"Shine", FF_TYPE_STANDARD, 1.1f, 0.0f, 2.0f, "Water", {}},
      {"Custom Tint", FF_TYPE_RED, 0.55f, 0.0f, 1.0f, "Water", {}, false},
      {"Custom Tint_green", FF_TYPE_GREEN, 0.85f, 0.0f, 1.0f, "Water", {}, false},
      {"Custom Tint_blue", FF_TYPE_BLUE, 1.0f, 0.0f, 1.0f, "Water", {}, false},
      {"Splash", FF_TYPE_EVENT, 0.0f, 0.0f, 1.0f, "Water", {}},
      {"Beat Splash", FF_TYPE_STANDARD, 0.0f, 0.0f, 1.0f, "Water", {}},
      {"Background",
       FF_TYPE_OPTION,
       0.0f,
       0.0f,
       1.0f,
       "Scene",
       {"Blue Stage", "Transparent", "Black", "Original (graded)"}},
      {"Blue Grade", FF_TYPE_STANDARD, 0.45f, 0.0f, 1.0f, "Scene", {}},
      {"Spotlight", FF_TYPE_STANDARD, 0.8f, 0.0f, 1.5f, "Scene", {}},
      {"Quality", FF_TYPE_OPTION, 0.0f, 0.0f, 1.0f, "Scene", {"Auto", "Low", "High"}},
      {"Subject Key",
       FF_TYPE_OPTION,
       0.0f,
       0.0f,
       1.0f,
       "Subject",
       {"Input Alpha (keyed)", "Bright Subject", "Dark Subject", "Green Screen", "Blue Screen", "Whole Picture"}},
      {"Key Threshold", FF_TYPE_STANDARD, 0.35f, 0.0f, 1.0f, "Subject", {}, false},
      {"Key Softness", FF_TYPE_STANDARD, 0.08f, 0.0f, 0.5f, "Subject", {}, false},
      {"Mix", FF_TYPE_STANDARD, 1.0f, 0.0f, 1.0f, "Subject", {}},
      {"Audio Spectrum", FF_TYPE_BUFFER, 0.0f, 0.0f, 1.0f, "Water", {}, true, FF_USAGE_FFT},
      {"Audio Splash", FF_TYPE_STANDARD, 0.0f, 0.0f, 1.0f, "Water", {}},
  };
  return panel;
}

class TidewrapPanel : public ::testing::Test {
 protected:
  // Only loads the plugin. Each test decides whether to initialise, and the thumbnail test relies
  // on asking before initialising.
  void SetUp() override { ASSERT_TRUE(plugin_.Load(QORFX_PLUGIN_PATH)) << plugin_.Error(); }
  host::PluginHost plugin_;
};

TEST_F(TidewrapPanel, InformationAndCapabilities) {
  host::PluginDescription d;
  ASSERT_TRUE(plugin_.GetInfo(d));
  EXPECT_EQ(d.id, "XQTW");
  EXPECT_EQ(d.name, "Qor FX Tidewrap");
  EXPECT_EQ(d.type, FF_EFFECT);
  EXPECT_EQ(d.apiMajor, 2u);
  EXPECT_EQ(d.apiMinor, 1u);
  EXPECT_EQ(d.versionMajor, 1u);
  EXPECT_EQ(d.versionMinor, 0u);
  EXPECT_EQ(d.description,
            "Performer wrapped in living liquid: water wings that follow the motion, droplets, refraction, blue stage "
            "grade.");
  // Capabilities are queried only after Initialise. Minimum and maximum input frames both equal 1,
  // so the host treats it as an effect taking exactly one input.
  ASSERT_TRUE(plugin_.Initialise());
  EXPECT_EQ(plugin_.Capability(FF_CAP_SET_TIME), FF_TRUE);
  EXPECT_EQ(plugin_.Capability(FF_CAP_MINIMUM_INPUT_FRAMES), 1u);
  EXPECT_EQ(plugin_.Capability(FF_CAP_MAXIMUM_INPUT_FRAMES), 1u);
  EXPECT_EQ(plugin_.Capability(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION), FF_FALSE);
  EXPECT_EQ(plugin_.ShortName(), "Tidewrap");
  EXPECT_TRUE(plugin_.Deinitialise());
}

// The thumbnail is the committed picture, byte for byte, in the interface's layout: one native
// word 0xRRGGBBAA per pixel, the top row first. Asked before initialising, as hosts do.
TEST_F(TidewrapPanel, ThumbnailIsTheCommittedPicture) {
  std::ifstream file(QORFX_THUMBNAIL_FILE, std::ios::binary);
  ASSERT_TRUE(file) << QORFX_THUMBNAIL_FILE;
  const std::vector<unsigned char> committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  // The first call passes no pixel buffer, so the plugin only reports the width and height.
  GetThumbnailStruct size{0, 0, nullptr};
  ASSERT_EQ(plugin_.Call(FF_GET_THUMBNAIL, MixedFromPointer(&size)).UIntValue, FF_SUCCESS);
  ASSERT_EQ(static_cast<std::size_t>(size.width) * size.height * 4, committed.size());
  EXPECT_EQ(size.width * 9, size.height * 16) << "the output's 16:9";
  // One extra sentinel word after width * height words shows any write past the picture.
  std::vector<uint32_t> words(static_cast<std::size_t>(size.width) * size.height + 1, 0xDEADBEEFu);
  GetThumbnailStruct fill{size.width, size.height, words.data()};
  ASSERT_EQ(plugin_.Call(FF_GET_THUMBNAIL, MixedFromPointer(&fill)).UIntValue, FF_SUCCESS);
  EXPECT_EQ(words.back(), 0xDEADBEEFu) << "nothing past width x height";
  // The committed file stores R, G, B, A bytes per pixel. Packing them highest byte first gives
  // the 0xRRGGBBAA word whatever the host's byte order. For example, bytes 10, 20, 30, 255 give
  // 0x0A141EFF.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const unsigned char* p = &committed[i * 4];
    const uint32_t expected =
        static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
    ASSERT_EQ(words[i], expected) << "pixel " << i;
  }
  // The blue stage: the top row is darker blue than the floor's glow, and every pixel opaque.
  EXPECT_GT(committed[2], committed[0]) << "blue above red at the top-left";
  // The alpha byte is every fourth byte, starting at index 3.
  for (std::size_t i = 3; i < committed.size(); i += 4) ASSERT_EQ(committed[i], 255) << "pixel " << i / 4;
}

TEST_F(TidewrapPanel, ParametersAsTheHostListsThem) {
  ASSERT_TRUE(plugin_.Initialise());
  // Read after Initialise but with no instance, so each parameter's visibility is its answer at
  // the defaults.
  const std::vector<host::ParameterInfo> panel = plugin_.GetParameters();
  const std::vector<ExpectedParameter>& expected = ExpectedPanel();
  ASSERT_EQ(plugin_.NumParameters(), expected.size());
  ASSERT_EQ(panel.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ExpectedParameter& e = expected[i];
    const host::ParameterInfo& p = panel[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(p.index, i);
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.type, e.type);
    EXPECT_EQ(p.group, e.group);
    EXPECT_EQ(p.usage, e.usage);
    EXPECT_EQ(p.visible, e.shownAtDefaults);
    // EXPECT_EQ compares floats exactly, so the plugin's default must be the very float that the
    // table's literal gives.
    EXPECT_EQ(p.defaultValue, e.defaultValue) << "bit-exact float default";
    // Options are ranged by their entries, not by code 41, which answers the default 0..1.
    EXPECT_EQ(p.minimum, e.minimum);
    EXPECT_EQ(p.maximum, e.maximum);
    ASSERT_EQ(p.options.size(), e.options.size());
    for (std::size_t k = 0; k < e.options.size(); ++k) {
      EXPECT_EQ(p.options[k].name, e.options[k]);
      EXPECT_EQ(p.options[k].value, static_cast<float>(k)) << "entry value is its index";
    }
    // elements counts buffer entries only: 512 for the spectrum and 0 for every other row, option
    // rows included.
    EXPECT_EQ(p.elements, e.type == FF_TYPE_BUFFER ? 512u : 0u);
  }
  EXPECT_TRUE(plugin_.Deinitialise());
}

// Instances need the host's GL context; the panel above is read without one.
class TidewrapInstance : public testsupport::ContextTest {
 protected:
  // A fatal failure while making the GL context returns early, so the plugin is never loaded
  // without a context. The 32x18 viewport keeps the output at 16:9.
  void SetUp() override {
    ContextTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(plugin_.Load(QORFX_PLUGIN_PATH)) << plugin_.Error();
    ASSERT_TRUE(plugin_.Initialise());
    instance = plugin_.Instantiate(FFGLViewportStruct{0, 0, 32, 18});
    ASSERT_NE(instance, nullptr);
  }
  // Deinstantiate runs only if instantiation succeeded. Deinitialise runs regardless, and both
  // happen before the context is torn down.
  void TearDown() override {
    if (instance != nullptr) {
      EXPECT_TRUE(plugin_.Deinstantiate(instance));
    }
    EXPECT_TRUE(plugin_.Deinitialise());
    ContextTest::TearDown();
  }
  host::PluginHost plugin_;
  FFInstanceID instance = nullptr;
};

TEST_F(TidewrapInstance, StartsAtTheDefaults) {
  const std::vector<ExpectedParameter>& expected = ExpectedPanel();
  // Every index is checked against its table row, so the instance's starting values must equal the
  // panel defaults bit for bit.
  for (uint32_t i = 0; i < expected.size(); ++i) EXPECT_EQ(plugin_.GetFloat(instance, i), expected[i].defaultValue);
  EXPECT_EQ(plugin_.GetDisplay(instance, 0), "Clear Water");
  // Index 5 is Flow Up; its default -0.3 is expected with two decimals.
  EXPECT_EQ(plugin_.GetDisplay(instance, 5), "-0.30");
  // Index 16 is Splash, the event row, at its 0 default.
  EXPECT_EQ(plugin_.GetDisplay(instance, 16), "Off");
  // The colour's three indices are independent values.
  ASSERT_TRUE(plugin_.SetFloat(instance, 14, 0.2f));
  EXPECT_EQ(plugin_.GetFloat(instance, 13), 0.55f);
  EXPECT_EQ(plugin_.GetFloat(instance, 14), 0.2f);
  EXPECT_EQ(plugin_.GetFloat(instance, 15), 1.0f);
}

// The panel follows the options: a change of "Style", "Background" or "Subject Key" raises a
// visibility event for exactly the controls it shows or hides, and hiding keeps their values.
TEST_F(TidewrapInstance, VisibilityFollowsTheOptionsThroughEvents) {
  // Asks twice. The first call passes no array, so the plugin only counts pending events. The
  // second call reads up to that many into a buffer one larger. Each record must be a visibility
  // change, and the set holds the parameter numbers.
  const auto pending = [&]() {
    GetParamEventsStruct count{0, nullptr};
    EXPECT_EQ(plugin_.Call(FF_GET_PARAMETER_EVENTS, MixedFromPointer(&count), instance).UIntValue, FF_SUCCESS);
    std::vector<ParamEventStruct> records(count.numEvents + 1);
    GetParamEventsStruct read{count.numEvents, records.data()};
    EXPECT_EQ(plugin_.Call(FF_GET_PARAMETER_EVENTS, MixedFromPointer(&read), instance).UIntValue, FF_SUCCESS);
    std::set<uint32_t> changed;
    for (uint32_t i = 0; i < read.numEvents; ++i) {
      EXPECT_EQ(records[i].eventFlags, FF_EVENT_FLAG_VISIBILITY) << records[i].ParameterNumber;
      changed.insert(records[i].ParameterNumber);
    }
    return changed;
  };
  const auto shown = [&](uint32_t index) {
    return plugin_.Call(FF_GET_PARAMETER_VISIBILITY, MixedFromUInt(index), instance).UIntValue == FF_TRUE;
  };
  EXPECT_TRUE(pending().empty()) << "the defaults applied at instantiation change nothing the host has read";

  // These match table rows: Style 0, Custom Tint 13 to 15, Background 18, Spotlight 20, Subject
  // Key 22, Key Threshold 23 and Key Softness 24.
  constexpr uint32_t kStyle = 0, kTint = 13, kBackground = 18, kSpotlight = 20, kKey = 22, kThreshold = 23,
                     kSoftness = 24;
  // A hidden control keeps taking values; they wait for it to show again.
  ASSERT_TRUE(plugin_.SetFloat(instance, kThreshold, 0.6f));
  // Each step sets one option and names the exact parameters whose visibility must change. An
  // empty set means the panel stays as it was. For example, Style 8 selects entry 8, "Custom",
  // which shows the three tint rows, and 3, "Mercury", hides them again.
  const struct {
    uint32_t parameter;
    float value;
    std::set<uint32_t> events;
  } steps[] = {
      {kStyle, 8.0f, {kTint, kTint + 1, kTint + 2}},  // Custom
      {kStyle, 8.0f, {}},                             // the same again
      {kStyle, 3.0f, {kTint, kTint + 1, kTint + 2}},  // Mercury: a preset, but metal
      {kBackground, 2.0f, {}},                        // black: the metal still reflects the stage
      {kStyle, 0.0f, {kSpotlight}},                   // Clear Water on black
      {kKey, 3.0f, {kThreshold, kSoftness}},          // Green Screen
      {kKey, 1.0f, {}},                               // Bright Subject
      {kKey, 5.0f, {kThreshold, kSoftness}},          // Whole Picture
      {kBackground, 0.0f, {kSpotlight}},              // the blue stage
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(plugin_.SetFloat(instance, step.parameter, step.value));
    EXPECT_EQ(pending(), step.events) << step.parameter << " = " << step.value;
  }
  // After the last step, Style is Clear Water, Background is the blue stage and Subject Key is
  // Whole Picture. Together these hide the tint, show Spotlight and hide the key controls.
  EXPECT_FALSE(shown(kTint));
  EXPECT_TRUE(shown(kSpotlight));
  EXPECT_FALSE(shown(kThreshold));
  EXPECT_EQ(plugin_.GetFloat(instance, kThreshold), 0.6f) << "hidden, its value kept";
  // Subject Key 2 is "Dark Subject", which shows Key Threshold again with the 0.6 that was set
  // while it was hidden.
  ASSERT_TRUE(plugin_.SetFloat(instance, kKey, 2.0f));
  EXPECT_TRUE(shown(kThreshold));
  EXPECT_EQ(plugin_.GetFloat(instance, kThreshold), 0.6f);
}

// The audio spectrum takes its 512 elements through code 37 and gives them back through 36.
TEST_F(TidewrapInstance, SpectrumElementsAreSetOneByOne) {
  // Index 26 is Audio Spectrum, the only buffer row. Index 27 is Audio Splash, a standard
  // parameter, and 28 is one past the last row.
  constexpr uint32_t kSpectrum = 26;
  const struct {
    uint32_t parameter;
    uint32_t element;
    uint32_t result;
  } rows[] = {{kSpectrum, 0, FF_SUCCESS},
              {kSpectrum, 511, FF_SUCCESS},
              {kSpectrum, 512, FF_FAIL},
              {27, 0, FF_FAIL},  // "Audio Splash" is no buffer
              {28, 0, FF_FAIL}};
  // Elements 0 and 511 are the buffer's two ends, and 512 is one past them, so it must fail.
  for (const auto& row : rows) {
    SetParameterElementValueStruct set{row.parameter, row.element, MixedFromFloat(0.25f)};
    EXPECT_EQ(plugin_.Call(FF_SET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&set), instance).UIntValue, row.result)
        << row.parameter << "/" << row.element;
  }
  GetParameterElementStruct last{kSpectrum, 511};
  // The 0.25 written to element 511 in the loop must read back unchanged.
  EXPECT_EQ(FloatFromMixed(plugin_.Call(FF_GET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&last), instance)), 0.25f);
  EXPECT_EQ(plugin_.Call(FF_SET_SAMPLERATE, MixedFromUInt(48000), instance).UIntValue, FF_SUCCESS);
}

}  // namespace
