// The host's view of the real plugin: its information and every parameter, read through
// plugMain only, as a host builds its panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ffglhost/PluginHost.h"
#include "support/ContextTest.h"

namespace {

struct ExpectedParameter {
  const char* name;
  uint32_t type;
  float defaultValue;
  float minimum;
  float maximum;
  const char* group;
  std::vector<std::string> options;
};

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
      {"Custom Tint", FF_TYPE_RED, 0.55f, 0.0f, 1.0f, "Water", {}},
      {"Custom Tint_green", FF_TYPE_GREEN, 0.85f, 0.0f, 1.0f, "Water", {}},
      {"Custom Tint_blue", FF_TYPE_BLUE, 1.0f, 0.0f, 1.0f, "Water", {}},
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
      {"Key Threshold", FF_TYPE_STANDARD, 0.35f, 0.0f, 1.0f, "Subject", {}},
      {"Key Softness", FF_TYPE_STANDARD, 0.08f, 0.0f, 0.5f, "Subject", {}},
      {"Mix", FF_TYPE_STANDARD, 1.0f, 0.0f, 1.0f, "Subject", {}},
  };
  return panel;
}

class TidewrapPanel : public ::testing::Test {
 protected:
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
  ASSERT_TRUE(plugin_.Initialise());
  EXPECT_EQ(plugin_.Capability(FF_CAP_SET_TIME), FF_TRUE);
  EXPECT_EQ(plugin_.Capability(FF_CAP_MINIMUM_INPUT_FRAMES), 1u);
  EXPECT_EQ(plugin_.Capability(FF_CAP_MAXIMUM_INPUT_FRAMES), 1u);
  EXPECT_EQ(plugin_.Capability(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION), FF_FALSE);
  EXPECT_TRUE(plugin_.Deinitialise());
}

TEST_F(TidewrapPanel, ParametersAsTheHostListsThem) {
  ASSERT_TRUE(plugin_.Initialise());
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
    EXPECT_EQ(p.usage, 0u);
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.defaultValue, e.defaultValue) << "bit-exact float default";
    // Options are ranged by their entries, not by code 41, which answers the default 0..1.
    EXPECT_EQ(p.minimum, e.minimum);
    EXPECT_EQ(p.maximum, e.maximum);
    ASSERT_EQ(p.options.size(), e.options.size());
    for (std::size_t k = 0; k < e.options.size(); ++k) {
      EXPECT_EQ(p.options[k].name, e.options[k]);
      EXPECT_EQ(p.options[k].value, static_cast<float>(k)) << "entry value is its index";
    }
  }
  EXPECT_TRUE(plugin_.Deinitialise());
}

// Instances need the host's GL context; the panel above is read without one.
class TidewrapInstance : public testsupport::ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(plugin_.Load(QORFX_PLUGIN_PATH)) << plugin_.Error();
  }
  host::PluginHost plugin_;
};

TEST_F(TidewrapInstance, StartsAtTheDefaults) {
  ASSERT_TRUE(plugin_.Initialise());
  FFInstanceID instance = plugin_.Instantiate(FFGLViewportStruct{0, 0, 32, 18});
  ASSERT_NE(instance, nullptr);
  const std::vector<ExpectedParameter>& expected = ExpectedPanel();
  for (uint32_t i = 0; i < expected.size(); ++i) EXPECT_EQ(plugin_.GetFloat(instance, i), expected[i].defaultValue);
  EXPECT_EQ(plugin_.GetDisplay(instance, 0), "Clear Water");
  EXPECT_EQ(plugin_.GetDisplay(instance, 5), "-0.30");
  EXPECT_EQ(plugin_.GetDisplay(instance, 16), "Off");
  // The colour's three indices are independent values.
  ASSERT_TRUE(plugin_.SetFloat(instance, 14, 0.2f));
  EXPECT_EQ(plugin_.GetFloat(instance, 13), 0.55f);
  EXPECT_EQ(plugin_.GetFloat(instance, 14), 0.2f);
  EXPECT_EQ(plugin_.GetFloat(instance, 15), 1.0f);
  EXPECT_TRUE(plugin_.Deinstantiate(instance));
  EXPECT_TRUE(plugin_.Deinitialise());
}

}  // namespace
