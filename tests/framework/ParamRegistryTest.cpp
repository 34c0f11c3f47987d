// Registry rules a host cannot reach through plugMain (it routes by the declared type);
// everything a host can reach is tested through the probe plugin.
#include <gtest/gtest.h>

#include "framework/ParamRegistry.h"

namespace {

fx::ParamDescriptor Descriptor(fx::ParamKind kind, float minimum = 0.0f, float maximum = 1.0f) {
  return fx::ParamDescriptor{kind, "p", minimum, maximum, {}};
}

TEST(ParamRegistry, TextOnlyForTextParameters) {
  fx::ParamRegistry registry;
  const fx::ParamId level = registry.Append(Descriptor(fx::ParamKind::Float, -1.0f, 1.0f), 0.2f);
  const fx::ParamId caption = registry.Append(Descriptor(fx::ParamKind::Text), 0.0f, "hi");
  EXPECT_FALSE(registry.SetText(static_cast<uint32_t>(level), "x"));
  EXPECT_STREQ(registry.Text(static_cast<uint32_t>(level)), "") << "non-text kinds have an empty text";
  EXPECT_FALSE(registry.SetText(2, "x")) << "undeclared";
  EXPECT_EQ(registry.Text(2), nullptr);
  // A float sent to a text parameter is clamped into 0..1 and leaves the text alone.
  EXPECT_TRUE(registry.SetValue(static_cast<uint32_t>(caption), 3.0f));
  EXPECT_EQ(registry.Value(static_cast<uint32_t>(caption)), 1.0f);
  EXPECT_STREQ(registry.Text(static_cast<uint32_t>(caption)), "hi");
}

TEST(ParamRegistry, TriggersCountFiringsAndAnswerOnce) {
  fx::ParamRegistry registry;
  const fx::ParamId kick = registry.Append(Descriptor(fx::ParamKind::Event), 0.0f);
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
