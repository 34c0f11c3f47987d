// The parameter registry as a host sees it, on the probe's one parameter of each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/host/HostTestSupport.h"

namespace {

using hosttest::HostTest;

class ProbeParameters : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(probe_.Load());
    ASSERT_TRUE(host::CreateFramebuffer(output_, 8, 8, host::PixelFormat::Rgba8));
    hosttest::MakeInput(input_, 8, 8);
    host::BindFramebuffer(output_, viewport_);
    instance_ = Plugin().Instantiate(viewport_);
    ASSERT_NE(instance_, nullptr);
  }
  void TearDown() override {
    if (instance_ != nullptr) Plugin().Deinstantiate(instance_);
    input_.Release();
    output_.Release();
    probe_.Unload();
    HostTest::TearDown();
  }
  host::PluginHost& Plugin() { return probe_.Plugin(); }
  bool Frame() { return Plugin().Process(instance_, &input_.record, output_.framebuffer) == FF_SUCCESS; }

  const FFGLViewportStruct viewport_{0, 0, 8, 8};
  hosttest::Probe probe_;
  host::HostFramebuffer output_;
  host::HostTexture input_;
  FFInstanceID instance_ = nullptr;
};

// Types and group are checked by position, so `types` must list one kind per index in the probe's
// declaration order and grow with `kParamCount`.
TEST_F(ProbeParameters, DeclarationsReachTheHost) {
  const std::vector<host::ParameterInfo> panel = Plugin().GetParameters();
  ASSERT_EQ(panel.size(), static_cast<std::size_t>(probe::kParamCount));
  const uint32_t types[] = {FF_TYPE_STANDARD, FF_TYPE_OPTION, FF_TYPE_BOOLEAN, FF_TYPE_EVENT,
                            FF_TYPE_TEXT,     FF_TYPE_RED,    FF_TYPE_GREEN,   FF_TYPE_BLUE};
  for (uint32_t i = 0; i < probe::kParamCount; ++i) {
    EXPECT_EQ(panel[i].type, types[i]) << i;
    EXPECT_EQ(panel[i].group, "Probe") << i;
  }
  // A float declared outside 0..1 is offered in its own units.
  EXPECT_EQ(panel[probe::kFloat].defaultValue, -0.3f);
  EXPECT_EQ(panel[probe::kFloat].minimum, -1.0f);
  EXPECT_EQ(panel[probe::kFloat].maximum, 1.0f);
  // Four choices; the clamping test below shows them as A to D for stored values 0 to 3.
  EXPECT_EQ(panel[probe::kOption].options.size(), 4u);
  EXPECT_EQ(panel[probe::kBool].defaultValue, 1.0f);
  EXPECT_EQ(panel[probe::kText].defaultText, "hello");
  // One colour declaration reaches the host as three parameters: the first keeps the declared
  // name, and green and blue get a suffix.
  EXPECT_EQ(panel[probe::kRed].name, "Fill");
  EXPECT_EQ(panel[probe::kGreen].name, "Fill_green");
  EXPECT_EQ(panel[probe::kBlue].name, "Fill_blue");
  // Together with the 0.75 blue checked in ColourReachesTheEffect, this gives the probe's default
  // fill of 0.25, 0.5, 0.75.
  EXPECT_EQ(panel[probe::kGreen].defaultValue, 0.5f);
}

// Each case sets one value, then reads back the stored value and the host's display text. The
// cases cover every kind's clamping and its edge.
TEST_F(ProbeParameters, ValuesAreClampedByKindAndDisplayed) {
  struct Case {
    uint32_t index;
    float sent;
    float stored;
    const char* display;
  };
  // Floats clamp to -1..1 and show two decimals. Options clamp to 0..3 but keep a fraction, and
  // the display takes the nearest choice: 1.5 gives C and 1.49 gives B. Booleans and events are on
  // only above 0.5, so 0.5 reads Off. Colour channels clamp to 0..1.
  const Case cases[] = {
      {probe::kFloat, 5.0f, 1.0f, "1.00"},    {probe::kFloat, -7.0f, -1.0f, "-1.00"},
      {probe::kFloat, 0.5f, 0.5f, "0.50"},    {probe::kFloat, -0.3f, -0.3f, "-0.30"},
      {probe::kOption, 7.0f, 3.0f, "D"},      {probe::kOption, 1.5f, 1.5f, "C"},  // stays fractional
      {probe::kOption, -1.0f, 0.0f, "A"},     {probe::kOption, 1.49f, 1.49f, "B"},
      {probe::kBool, 0.7f, 1.0f, "On"},       {probe::kBool, 0.5f, 0.0f, "Off"},
      {probe::kEvent, 1.0f, 1.0f, "On"},      {probe::kEvent, 0.2f, 0.0f, "Off"},
      {probe::kRed, 1.5f, 1.0f, "1.00"},      {probe::kGreen, -2.0f, 0.0f, "0.00"},
      {probe::kBlue, 0.125f, 0.125f, "0.12"},  // ties go to even, as printf does
  };
  for (const Case& c : cases) {
    // The loop shares its assertions, so the trace names the index and the value of a failing
    // case.
    SCOPED_TRACE(std::to_string(c.index) + " <- " + std::to_string(c.sent));
    // ASSERT, so a refused set stops the loop instead of going on to compare a stale stored value.
    ASSERT_TRUE(Plugin().SetFloat(instance_, c.index, c.sent));
    // Exact equality holds because a clamped value is exactly a bound and an unclamped one comes
    // back as sent.
    EXPECT_EQ(Plugin().GetFloat(instance_, c.index), c.stored);
    EXPECT_EQ(Plugin().GetDisplay(instance_, c.index), c.display);
  }
}

TEST_F(ProbeParameters, NonFiniteValuesAndUnknownIndicesAreRefused) {
  const float refused[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
  // One index each for a plain float, an option and a colour channel.
  for (uint32_t index : {probe::kFloat, probe::kOption, probe::kRed}) {
    // Read first, so each refused value can be shown to leave the stored value as it was.
    const float before = Plugin().GetFloat(instance_, index);
    for (float value : refused) {
      EXPECT_FALSE(Plugin().SetFloat(instance_, index, value)) << index << " " << value;
      EXPECT_EQ(Plugin().GetFloat(instance_, index), before);
    }
  }
  // `kParamCount` is one past the last index, so it is the first index with no parameter behind
  // it.
  EXPECT_FALSE(Plugin().SetFloat(instance_, probe::kParamCount, 0.5f));
  // An unknown index reads as 0 and has no display text, rather than failing the call.
  EXPECT_EQ(Plugin().GetFloat(instance_, probe::kParamCount), 0.0f);
  EXPECT_EQ(Plugin().GetDisplay(instance_, probe::kParamCount), std::nullopt);
}

TEST_F(ProbeParameters, TextIsKeptUpTo4096Bytes) {
  EXPECT_EQ(Plugin().GetText(instance_, probe::kText), "hello") << "default applied at instantiation";
  ASSERT_TRUE(Plugin().SetText(instance_, probe::kText, "Wasser"));
  EXPECT_EQ(Plugin().GetText(instance_, probe::kText), "Wasser");
  EXPECT_EQ(Plugin().GetDisplay(instance_, probe::kText), "Wasser");

  // 5000 bytes is past the 4096 kept. The letters cycle a..z, so a cut at the wrong offset ends in
  // different characters and fails the comparison.
  std::string longText(5000, 'x');
  for (std::size_t i = 0; i < longText.size(); ++i) longText[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(Plugin().SetText(instance_, probe::kText, longText.c_str()));
  // SetText still succeeds; only the first 4096 bytes are kept.
  EXPECT_EQ(Plugin().GetText(instance_, probe::kText), longText.substr(0, 4096));

  // A null pointer is accepted and stored as the empty string.
  ASSERT_TRUE(Plugin().SetText(instance_, probe::kText, nullptr));
  EXPECT_EQ(Plugin().GetText(instance_, probe::kText), "") << "an absent text counts as empty";
}

TEST_F(ProbeParameters, EventsFireOnRisingEdgesOnly) {
  // Hosts repeat 1 while a button is held: only 0 -> 1 fires.
  const float sent[] = {1.0f, 1.0f, 0.0f, 1.0f};
  // `sent` and `fired` pair up frame by frame. The event starts at 0, so the first 1 fires, the
  // repeated 1 does not, and 1 after 0 fires again.
  const bool fired[] = {true, false, false, true};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(Plugin().SetFloat(instance_, probe::kEvent, sent[i]));
    // One frame after each set, so every value is seen by a frame of its own.
    ASSERT_TRUE(Frame());
  }
  // Several firings between two frames reach the effect as one.
  for (float v : {0.0f, 1.0f, 0.0f, 1.0f}) ASSERT_TRUE(Plugin().SetFloat(instance_, probe::kEvent, v));
  // The burst ends on 1, so this frame sees one firing. The next frame gets no new set and sees
  // none, although the value is still 1.
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());

  // The probe keeps one record per processed frame: four from the first loop and two after the
  // burst.
  const std::vector<QorFXProbeFrame> frames = probe_.Frames();
  ASSERT_EQ(frames.size(), 6u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[i].eventFired != 0, fired[i]) << "frame " << i;
  EXPECT_TRUE(frames[4].eventFired);
  EXPECT_FALSE(frames[5].eventFired);
}

TEST_F(ProbeParameters, ColourReachesTheEffect) {
  // Red to 1 and green to 0; blue is not set and keeps its default.
  ASSERT_TRUE(Plugin().SetFloat(instance_, probe::kRed, 1.0f));
  ASSERT_TRUE(Plugin().SetFloat(instance_, probe::kGreen, 0.0f));
  ASSERT_TRUE(Frame());
  const std::vector<float> pixels = host::ReadPixels(output_);
  EXPECT_EQ(pixels[0], 1.0f);
  EXPECT_EQ(pixels[1], 0.0f);
  // 0.75 has no exact 8-bit value (0.75 x 255 = 191.25, stored as 191), hence a tolerance of one
  // 8-bit step.
  EXPECT_NEAR(pixels[2], 0.75f, 1.0f / 255.0f) << "blue kept its default";
}

}  // namespace
