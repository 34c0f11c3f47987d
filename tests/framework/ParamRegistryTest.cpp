// Registry rules a host cannot reach through plugMain (it routes by the declared type);
// everything a host can reach is tested through the probe plugin.
#include <gtest/gtest.h>

#include "framework/ParamRegistry.h"

namespace {

// The binding's parameter list, declared from outside as an effect's constructor would.
struct Records : ffgl::CFFGLPluginManager {
  using ffgl::CFFGLPluginManager::SetParamInfo;
  using ffgl::CFFGLPluginManager::SetParamRange;
};

TEST(ParamRegistry, TextOnlyForTextParameters) {
  Records records;
  fx::ParamRegistry registry(records);
  records.SetParamInfo(0, "Level", FF_TYPE_STANDARD, 0.2f);
  records.SetParamRange(0, -1.0f, 1.0f);
  const fx::ParamId level = registry.Append(0.2f);
  records.SetParamInfo(1, "Caption", FF_TYPE_TEXT, "hi");
  const fx::ParamId caption = registry.Append(0.0f, "hi");
  ASSERT_EQ(caption, 1);
  EXPECT_FALSE(registry.SetText(static_cast<uint32_t>(level), "x"));
  EXPECT_STREQ(registry.Text(static_cast<uint32_t>(level)), "") << "non-text kinds have an empty text";
  EXPECT_FALSE(registry.SetText(2, "x")) << "undeclared";
  EXPECT_EQ(registry.Text(2), nullptr);
  // A float sent to a text parameter is clamped into 0..1 and leaves the text alone.
  EXPECT_TRUE(registry.SetValue(static_cast<uint32_t>(caption), 3.0f));
  EXPECT_EQ(registry.Value(static_cast<uint32_t>(caption)), 1.0f);
  EXPECT_STREQ(registry.Text(static_cast<uint32_t>(caption)), "hi");
}

TEST(ParamRegistry, StateOnlyForADeclaredRecord) {
  Records records;
  fx::ParamRegistry registry(records);
  EXPECT_EQ(registry.Append(0.0f), -1) << "nothing declared";
  records.SetParamInfo(0, "Kick", FF_TYPE_EVENT, false);
  EXPECT_EQ(registry.Append(0.0f), 0);
  EXPECT_EQ(registry.Append(0.0f), -1) << "one state per record";
  EXPECT_EQ(registry.Size(), 1u);
}

TEST(ParamRegistry, TriggersCountFiringsAndAnswerOnce) {
  Records records;
  fx::ParamRegistry registry(records);
  records.SetParamInfo(0, "Kick", FF_TYPE_EVENT, false);
  const fx::ParamId kick = registry.Append(0.0f);
  for (float v : {1.0f, 1.0f, 0.0f, 1.0f}) registry.SetValue(static_cast<uint32_t>(kick), v);
  EXPECT_TRUE(registry.ConsumeTrigger(kick));
  EXPECT_FALSE(registry.ConsumeTrigger(kick));
  EXPECT_FALSE(registry.ConsumeTrigger(-1));
  EXPECT_FALSE(registry.ConsumeTrigger(1));
}

TEST(ParamRegistry, OptionIndexRoundsHalvesUp) {
  EXPECT_EQ(fx::OptionIndex(0.0f), 0);
  EXPECT_EQ(fx::OptionIndex(1.49f), 1);
  EXPECT_EQ(fx::OptionIndex(1.5f), 2);
  EXPECT_EQ(fx::OptionIndex(7.5f), 8);
  EXPECT_EQ(fx::OptionIndex(1e30f), 2147483647) << "saturates instead of overflowing";
}

}  // namespace
