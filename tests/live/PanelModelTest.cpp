// The parameter panel's model: its controls follow the plugin's own list and groups, and a
// change made through it reaches the plugin (driven through the model, as the panel's widgets
// drive it, on the probe plugin in a headless session).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ffglhost/DynamicLibrary.h"
#include "ffglhost/EffectSession.h"
#include "ffglhost/FrameDriver.h"
#include "ffglhost/FrameLoop.h"
#include "ffglhost/ParameterEventStage.h"
#include "ffglhost/PluginLog.h"
#include "ffglhost/ScheduleStage.h"
#include "live/PanelModel.h"
#include "live/TapTempo.h"
#include "probe/ProbeFrame.h"

namespace {

using host::ControlKind;
using host::ParameterInfo;

// Builds a parameter description with the fields the panel reads; a parameter is visible unless
// stated otherwise.
ParameterInfo Param(uint32_t index, const std::string& name, uint32_t type, const std::string& group,
                    bool visible = true) {
  ParameterInfo p;
  p.index = index;
  p.name = name;
  p.type = type;
  p.group = group;
  p.visible = visible;
  return p;
}

std::vector<std::string> Labels(const host::PanelGroup& group) {
  std::vector<std::string> labels;
  for (const host::PanelControl& c : group.controls) labels.push_back(c.label);
  return labels;
}

// Groups appear in the order of their first parameter: Water at 0, Look at 1 and the unnamed group
// at 8. Each control joins its own group even when the list interleaves them.
TEST(PanelModel, ControlsFollowThePluginsListAndGroups) {
  // Groups interleaved in the list, a full colour, a lone red part, a hidden parameter and a
  // buffer, which no widget can show.
  const std::vector<ParameterInfo> panel = {
      Param(0, "Amount", FF_TYPE_STANDARD, "Water"), Param(1, "Tint Red", FF_TYPE_RED, "Look"),
      Param(2, "Tint Green", FF_TYPE_GREEN, "Look"), Param(3, "Tint Blue", FF_TYPE_BLUE, "Look"),
      Param(4, "Splash", FF_TYPE_EVENT, "Water"),    Param(5, "Hidden", FF_TYPE_STANDARD, "Water", false),
      Param(6, "Warmth", FF_TYPE_RED, "Look"),       Param(7, "Samples", FF_TYPE_BUFFER, "Look"),
      Param(8, "Caption", FF_TYPE_TEXT, ""),         Param(9, "Mode", FF_TYPE_OPTION, "Water"),
      Param(10, "Mirror", FF_TYPE_BOOLEAN, "Look"),
  };
  host::PanelModel model;
  model.Build(panel);
  const auto& groups = model.Groups();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].name, "Water");
  EXPECT_EQ(groups[1].name, "Look");
  EXPECT_EQ(groups[2].name, "");
  // Hidden is left out because it is not visible, and Samples because it is a buffer.
  EXPECT_EQ(Labels(groups[0]), (std::vector<std::string>{"Amount", "Splash", "Mode"}));
  // Red, green and blue in a row make one colour control, labelled with the name they share,
  // "Tint". A lone red (Warmth) stays a slider.
  EXPECT_EQ(Labels(groups[1]), (std::vector<std::string>{"Tint", "Warmth", "Mirror"}));
  const host::PanelControl& tint = groups[1].controls[0];
  EXPECT_EQ(tint.kind, ControlKind::kColour);
  EXPECT_EQ(tint.parameters, (std::vector<size_t>{1, 2, 3}));
  EXPECT_EQ(groups[1].controls[1].kind, ControlKind::kSlider);
  EXPECT_EQ(groups[1].controls[2].kind, ControlKind::kCheck);
  EXPECT_EQ(groups[0].controls[1].kind, ControlKind::kEvent);
  EXPECT_EQ(groups[0].controls[2].kind, ControlKind::kOption);
  EXPECT_EQ(groups[2].controls[0].kind, ControlKind::kText);
  // The index of Splash, the only event.
  EXPECT_EQ(model.FirstEvent(), 4);
}

// Only a full run of hue, saturation and brightness, or red, green and blue, becomes a picker,
// with alpha joining when it follows. A visible hue shows the whole run even if the rest are
// hidden; a hidden hue leaves the others as plain sliders.
TEST(PanelModel, ColourRunsMakeOnePickerEach) {
  struct Case {
    const char* what;
    std::vector<ParameterInfo> panel;
    std::vector<std::string> labels;
    ControlKind first;
    // Parameter indices.
    std::vector<size_t> parts;  // of the first control
  };
  const Case cases[] = {
      {"hue, saturation, brightness and alpha",
       {Param(0, "Glow Hue", FF_TYPE_HUE, ""), Param(1, "Glow Saturation", FF_TYPE_SATURATION, ""),
        Param(2, "Glow Brightness", FF_TYPE_BRIGHTNESS, ""), Param(3, "Glow Alpha", FF_TYPE_ALPHA, ""),
        Param(4, "Size", FF_TYPE_STANDARD, "")},
       {"Glow", "Size"},
       ControlKind::kHsbColour,
       {0, 1, 2, 3}},
      {"hue, saturation and brightness shown through the hue alone",
       {Param(0, "Sky H", FF_TYPE_HUE, ""), Param(1, "Sky S", FF_TYPE_SATURATION, "", false),
        Param(2, "Sky B", FF_TYPE_BRIGHTNESS, "", false)},
       {"Sky"},
       ControlKind::kHsbColour,
       {0, 1, 2}},
      {"red, green, blue and alpha",
       {Param(0, "Tint Red", FF_TYPE_RED, ""), Param(1, "Tint Green", FF_TYPE_GREEN, ""),
        Param(2, "Tint Blue", FF_TYPE_BLUE, ""), Param(3, "Tint Alpha", FF_TYPE_ALPHA, "")},
       {"Tint"},
       ControlKind::kColour,
       {0, 1, 2, 3}},
      {"a hue and a saturation without a brightness",
       {Param(0, "Hue", FF_TYPE_HUE, ""), Param(1, "Saturation", FF_TYPE_SATURATION, ""),
        Param(2, "Amount", FF_TYPE_STANDARD, "")},
       {"Hue", "Saturation", "Amount"},
       ControlKind::kSlider,
       {0}},
      {"a hidden hue hides its picker",
       {Param(0, "Glow Hue", FF_TYPE_HUE, "", false), Param(1, "Glow Saturation", FF_TYPE_SATURATION, ""),
        Param(2, "Glow Brightness", FF_TYPE_BRIGHTNESS, "")},
       {"Glow Saturation", "Glow Brightness"},
       ControlKind::kSlider,
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::PanelModel model;
    model.Build(c.panel);
    ASSERT_EQ(model.Groups().size(), 1u);
    EXPECT_EQ(Labels(model.Groups()[0]), c.labels);
    EXPECT_EQ(model.Groups()[0].controls[0].kind, c.first);
    EXPECT_EQ(model.Groups()[0].controls[0].parameters, c.parts);
  }
}

// Opens the probe plugin at 16x16 with the performer as input, builds the panel from its
// parameters and reads their current values. It also finds the probe's functions for reading its
// frame record.
class PanelOnProbe : public testing::Test {
 protected:
  void SetUp() override {
    host::SessionOptions options;
    options.pluginPath = QORFX_PROBE_PATH;
    options.width = 16;
    options.height = 16;
    ASSERT_TRUE(session_.Open(options)) << session_.Error();
    ASSERT_TRUE(session_.UploadPerformer(0.0));
    model_.Build(session_.Parameters());
    // Refresh must follow Build so the model holds the plugin's current values, not defaults.
    model_.Refresh(session_.Host(), session_.Instance());
    frames_ = reinterpret_cast<QorFXProbeFramesFunc>(
        host::LibrarySymbol(session_.Host().LibraryHandle(), "QorFXProbeFrames"));
    reset_ =
        reinterpret_cast<QorFXProbeResetFunc>(host::LibrarySymbol(session_.Host().LibraryHandle(), "QorFXProbeReset"));
    ASSERT_NE(frames_, nullptr);
    ASSERT_NE(reset_, nullptr);
    // Clears the probe's record once setup is done, so tests see only their own frames.
    reset_();
  }

  // Sends what the model holds and runs one frame as the live window does.
  void ApplyAndRun() {
    // Apply fills this with the events to pulse, and the frame call points at it.
    std::vector<uint32_t> pulses;
    std::string error;
    ASSERT_TRUE(model_.Apply(session_.Host(), session_.Instance(), pulses, error)) << error;
    host::FrameCall call;
    call.step = 1.0 / 30.0;
    call.pulses = &pulses;
    ASSERT_TRUE(host::DriveFrame(session_, call));
    // Reads back what the plugin now holds, so Value reports the plugin's value: 3.0 set on a
    // slider reads 1.0.
    model_.Refresh(session_.Host(), session_.Instance());
  }

  bool LastFrameFired() {
    std::vector<QorFXProbeFrame> frames(64);
    const uint32_t n = frames_(frames.data(), static_cast<uint32_t>(frames.size()));
    // The count can exceed the 64 slots, so the index is clamped to the last slot filled.
    return n > 0 && frames[std::min<uint32_t>(n, 64) - 1].eventFired != 0;
  }

  host::EffectSession session_;
  host::PanelModel model_;
  QorFXProbeFramesFunc frames_ = nullptr;
  QorFXProbeResetFunc reset_ = nullptr;
};

TEST_F(PanelOnProbe, AValueChangedInThePanelReachesThePlugin) {
  // The value of the option's third entry, as the plugin listed it.
  const float entryC = model_.Parameters()[probe::kOption].options.at(2).value;
  struct Case {
    const char* what;
    size_t parameter;
    float set;
    float plugin;  // what the plugin then holds
  };
  // Each case sets one value through the model, runs a frame and checks that the plugin and the
  // refreshed model agree.
  const Case cases[] = {
      {"slider", probe::kFloat, 0.5f, 0.5f},
      {"slider past its range is held at the end", probe::kFloat, 3.0f, 1.0f},
      {"option entry", probe::kOption, entryC, entryC},
      {"check box off", probe::kBool, 0.0f, 0.0f},
      {"colour part", probe::kGreen, 0.125f, 0.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model_.SetValue(c.parameter, c.set);
    ApplyAndRun();
    EXPECT_FLOAT_EQ(session_.Host().GetFloat(session_.Instance(), probe::ParamIndex(c.parameter)), c.plugin);
    EXPECT_FLOAT_EQ(model_.Value(c.parameter), c.plugin);
  }
  // After the option case, the model displays the entry's name, not its value.
  EXPECT_EQ(model_.Display(probe::kOption), "C");

  // Text goes through SetText, not SetValue, and reaches the plugin on the next frame.
  model_.SetText(probe::kText, "world");
  ApplyAndRun();
  EXPECT_EQ(session_.Host().GetText(session_.Instance(), probe::kText), "world");
}

TEST_F(PanelOnProbe, AnEventFiresForOneFrame) {
  // The probe's event is the first event in its list.
  ASSERT_EQ(model_.FirstEvent(), static_cast<long>(probe::kEvent));
  model_.Fire(probe::kEvent);
  ApplyAndRun();
  EXPECT_TRUE(LastFrameFired());
  ApplyAndRun();
  // The pulse is spent after one frame, so the next frame does not fire, and the parameter reads 0
  // again.
  EXPECT_FALSE(LastFrameFired());
  EXPECT_FLOAT_EQ(session_.Host().GetFloat(session_.Instance(), probe::kEvent), 0.0f);
}

TEST(TapTempo, TheMeanOfTheLastTapsAndAPauseStartsAgain) {
  host::TapTempo tempo;
  // One tap has no interval, so there is no tempo yet.
  EXPECT_EQ(tempo.Tap(10.0), 0.0);
  // 60 / 0.5 s = 120 bpm.
  EXPECT_DOUBLE_EQ(tempo.Tap(10.5), 120.0);
  EXPECT_DOUBLE_EQ(tempo.Tap(11.0), 120.0);
  // Only the last four intervals count: six taps at 0.4 s after these forget the 0.5 s ones.
  double bpm = 0.0;
  for (int i = 1; i <= 6; ++i) bpm = tempo.Tap(11.0 + 0.4 * i);
  // After six taps 0.4 s apart, the last four intervals are all 0.4 s: 60 / 0.4 = 150.
  EXPECT_NEAR(bpm, 150.0, 1e-9);
  // After a pause the count starts afresh rather than averaging the pause in.
  EXPECT_EQ(tempo.Tap(30.0), 0.0);
  // 60 / 0.25 = 240.
  EXPECT_NEAR(tempo.Tap(30.25), 240.0, 1e-9);
}

TEST(PanelOnParts, RenamedHiddenAndChangedParametersAreFollowed) {
  // "Rename" makes the plugin call "Level" "Gain", set it to 0.25 and hide "Spare", announcing
  // each through its parameter events; the loop polls them after each frame.
  host::PanelModel model;
  // The plugin's own messages reach the panel's log, marked with its name.
  host::SetPluginLogSink([&model](const std::string& line) { model.AddLog(line); });
  // Everything the plugin logs while open and running, up to the sink's removal, goes to the
  // model's log.
  host::EffectSession session;
  host::SessionOptions options;
  options.pluginPath = QORFX_PARTS_PATH;
  options.width = 16;
  options.height = 8;
  ASSERT_TRUE(session.Open(options)) << session.Error();
  // The parts plugin runs with no inputs.
  ASSERT_TRUE(session.UseInputs(0));
  model.Build(session.Parameters());
  ASSERT_EQ(Labels(model.Groups().at(0)), (std::vector<std::string>{"Level", "Spare", "Rename", "Max Age"}));

  // A feed that uploads nothing and reports success each frame.
  struct NoInputs : host::InputFeed {
    bool Upload(host::EffectSession&, long long, bool&, std::string&) override { return true; }
  } noInputs;
  host::ScheduleStage schedule;
  // Pulses parameter 2, "Rename", on frame 1.
  schedule.At(1, host::ParameterAction{host::ParameterAction::Kind::kPulse, 2, 0.0f, {}});
  host::ParameterEventStage events;
  // A fixed step of 1/30 s.
  host::StepPacing pacing(1.0 / 30.0, false);
  const unsigned before = session.Revision();
  // Runs frames from 0 up to 3 with the scheduled pulse and the stage that polls parameter events.
  const host::LoopResult loop = host::RunFrameLoop(session, noInputs, {&schedule, &events}, pacing, 0, 3);
  ASSERT_EQ(loop.end, host::LoopResult::End::kCount) << loop.error;
  // The rename, new value and hiding together raise the revision by exactly one.
  EXPECT_EQ(session.Revision(), before + 1) << "one change, read once";
  // The shown name changes, while the name --set matches stays the same.
  EXPECT_EQ(host::ShownName(session.Parameters()[0]), "Gain");
  EXPECT_EQ(session.Parameters()[0].name, "Level") << "--set still knows it by its name";
  EXPECT_FALSE(session.Parameters()[1].visible);

  // The model is rebuilt and refreshed to follow the change, so Spare disappears and Level shows
  // as Gain with 0.25.
  model.Build(session.Parameters());
  model.Refresh(session.Host(), session.Instance());
  EXPECT_EQ(Labels(model.Groups().at(0)), (std::vector<std::string>{"Gain", "Rename", "Max Age"}));
  EXPECT_FLOAT_EQ(model.Value(0), 0.25f);
  // Detaching the sink before reading the log stops further lines from arriving.
  host::SetPluginLogSink(nullptr);
  EXPECT_EQ(model.Log(),
            (std::vector<std::string>{"[Test Parts] instance made", "[Test Parts] renamed Level to Gain"}));
}

}  // namespace
