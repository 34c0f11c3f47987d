/*
 * Checks ResolveSetting, which turns one setting text such as "NAME=VALUE" into actions on a panel
 * of ParameterInfo entries. A success yields float, pulse or text actions addressed by parameter
 * index. A failure yields a Status whose kind and message say what would be right, and no actions.
 * Names match without regard to case, and values can be numbers, option labels, option positions,
 * on/off words or colours, depending on the parameter's type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ffglhost/ParameterSettings.h"

namespace host {
namespace {

// Range defaults to 0 to 1, the range a standard parameter has here.
ParameterInfo Param(uint32_t index, const char* name, uint32_t type, float minimum = 0.0f, float maximum = 1.0f) {
  ParameterInfo p;
  p.index = index;
  p.name = name;
  p.type = type;
  p.minimum = minimum;
  p.maximum = maximum;
  return p;
}

// A panel with one of each kind a user meets, indices as a host numbers them.
std::vector<ParameterInfo> Panel() {
  // Each index equals the entry's position, so panel[0] is Style and panel[10] is Background. The
  // colour comes as three parameters, and only the red one carries the user-facing name "Tint".
  std::vector<ParameterInfo> panel = {
      Param(0, "Style", FF_TYPE_OPTION),
      Param(1, "Water Amount", FF_TYPE_STANDARD),
      Param(2, "Flow Up", FF_TYPE_STANDARD, -1.0f, 1.0f),
      Param(3, "Tint", FF_TYPE_RED),
      Param(4, "Tint_green", FF_TYPE_GREEN),
      Param(5, "Tint_blue", FF_TYPE_BLUE),
      Param(6, "Splash", FF_TYPE_EVENT),
      Param(7, "Enabled", FF_TYPE_BOOLEAN),
      Param(8, "Caption", FF_TYPE_TEXT),
      Param(9, "Steps", FF_TYPE_INTEGER, 1.0f, 8.0f),
      Param(10, "Background", FF_TYPE_OPTION),
      Param(11, "Spectrum", FF_TYPE_BUFFER),
  };
  // The option values skip numbers. A setting of "STYLE=2" picks the third entry and sends 4.0,
  // while "Style=3" fails because there is no entry at position 3, even though Mercury's value is
  // 3.
  panel[0].options = {{"Clear Water", 0.0f}, {"Mercury", 3.0f}, {"Gold Liquid", 4.0f}};
  panel[10].options = {{"Blue Stage", 0.0f}, {"Black", 2.0f}};
  return panel;
}

using Kind = ParameterAction::Kind;

TEST(ParameterSettings, ValuesByWhatTheUserSees) {
  const struct {
    const char* setting;
    std::vector<ParameterAction> expected;
  } cases[] = {
      {"Style=Mercury", {{Kind::kFloat, 0, 3.0f, ""}}},
      {"style=gold liquid", {{Kind::kFloat, 0, 4.0f, ""}}},
      {"STYLE=2", {{Kind::kFloat, 0, 4.0f, ""}}},
      {"Background=\"Black\"", {{Kind::kFloat, 10, 2.0f, ""}}},
      {"water amount=0.25", {{Kind::kFloat, 1, 0.25f, ""}}},
      {"Flow Up=-1", {{Kind::kFloat, 2, -1.0f, ""}}},
      {"Tint=#ff0080", {{Kind::kFloat, 3, 1.0f, ""}, {Kind::kFloat, 4, 0.0f, ""}, {Kind::kFloat, 5, 128 / 255.0f, ""}}},
      {"Tint=0.5,0.25,1", {{Kind::kFloat, 3, 0.5f, ""}, {Kind::kFloat, 4, 0.25f, ""}, {Kind::kFloat, 5, 1.0f, ""}}},
      {"Tint=0.5", {{Kind::kFloat, 3, 0.5f, ""}}},
      {"Tint_green=0.75", {{Kind::kFloat, 4, 0.75f, ""}}},
      {"Splash", {{Kind::kPulse, 6, 1.0f, ""}}},
      {"splash=on", {{Kind::kPulse, 6, 1.0f, ""}}},
      {"Enabled=off", {{Kind::kFloat, 7, 0.0f, ""}}},
      {"Enabled=TRUE", {{Kind::kFloat, 7, 1.0f, ""}}},
      {"Enabled=0", {{Kind::kFloat, 7, 0.0f, ""}}},
      {"Caption=a=b, 0.5", {{Kind::kText, 8, 0.0f, "a=b, 0.5"}}},
      {"Caption=", {{Kind::kText, 8, 0.0f, ""}}},
      {"Steps=8", {{Kind::kFloat, 9, 8.0f, ""}}},
  };
  const std::vector<ParameterInfo> panel = Panel();
  for (const auto& c : cases) {
    std::vector<ParameterAction> actions;
    // The whole panel is passed on every call, so the panel holds no state between cases.
    const Status status = ResolveSetting(panel, c.setting, actions);
    ASSERT_TRUE(status.Ok()) << c.setting << ": " << status.message;
    ASSERT_EQ(actions.size(), c.expected.size()) << c.setting;
    for (size_t i = 0; i < actions.size(); ++i) {
      EXPECT_EQ(actions[i].kind, c.expected[i].kind) << c.setting;
      EXPECT_EQ(actions[i].index, c.expected[i].index) << c.setting;
      EXPECT_FLOAT_EQ(actions[i].value, c.expected[i].value) << c.setting;
      EXPECT_EQ(actions[i].text, c.expected[i].text) << c.setting;
    }
  }
}

TEST(ParameterSettings, ErrorsSayWhatWouldBeRight) {
  const struct {
    const char* setting;
    std::vector<const char*> says;
    // Most failures are bad values, so only the other kinds are written out.
    StatusKind kind = StatusKind::kBadValue;
  } cases[] = {
      {"Water Amount=1.5", {"\"Water Amount\"", "0 to 1", "1.5"}},
      {"Flow Up=-1.01", {"-1 to 1"}},
      {"Water Amount=0,5", {"number", "0 to 1"}},
      {"Water Amount=0.5abc", {"number"}},
      {"Water Amount", {"NAME=VALUE", "\"Water Amount\""}, StatusKind::kNoValue},
      {"Watr Amount=1", {"did you mean", "\"Water Amount\""}},
      {"amount=1", {"\"Water Amount\""}},
      {"Zebra=1", {"qorfx info"}},
      {"Style=Lava", {"0 \"Clear Water\"", "1 \"Mercury\"", "2 \"Gold Liquid\""}},
      {"Style=3", {"no entry \"3\""}},
      {"Style=-1", {"no entry"}},
      {"Enabled=maybe", {"on/off"}},
      {"Tint=#12345", {"#rrggbb"}},
      {"Tint=1,2,3", {"0 to 1"}},
      {"Tint_green=0,5,1", {"number"}},
      {"Splash=0", {"event"}},
      {"Steps=2.5", {"whole number"}},
      {"Steps=9", {"1 to 8"}},
      {"spectrum=1", {"\"Spectrum\"", "buffer"}, StatusKind::kNotSettable},
  };
  const std::vector<ParameterInfo> panel = Panel();
  for (const auto& c : cases) {
    std::vector<ParameterAction> actions;
    const Status status = ResolveSetting(panel, c.setting, actions);
    EXPECT_EQ(status.kind, c.kind) << c.setting << ": " << status.message;
    // A failure must add no actions, so a caller never applies part of a setting.
    EXPECT_TRUE(actions.empty()) << c.setting;
    for (const char* s : c.says)
      EXPECT_NE(status.message.find(s), std::string::npos) << c.setting << ": " << status.message;
  }
}

TEST(ParameterSettings, TextNeverBecomesAFloat) {
  // Whatever a text parameter is given, even a number, it travels as text.
  const std::vector<ParameterInfo> panel = Panel();
  // Each case holds a value that would parse as a float, colour or switch for another type.
  for (const char* setting : {"Caption=0.5", "Caption=1", "caption=#ff0000", "CAPTION=on"}) {
    std::vector<ParameterAction> actions;
    ASSERT_TRUE(ResolveSetting(panel, setting, actions).Ok()) << setting;
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].kind, Kind::kText) << setting;
  }
}

}  // namespace
}  // namespace host
