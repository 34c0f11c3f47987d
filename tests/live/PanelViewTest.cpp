// The panel's layout, drawn by Dear ImGui without a window (its fonts built, no GL): every name
// stands whole beside its control, however long, inside the panel.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "live/PanelView.h"

namespace {

host::ParameterInfo Param(uint32_t index, const std::string& name, uint32_t type) {
  host::ParameterInfo p;
  p.index = index;
  p.name = name;
  p.type = type;
  return p;
}

TEST(PanelView, EveryNameStandsWholeBesideItsControl) {
  const std::string longName = "Brightness of the second light in the far corner of the stage";
  host::PanelModel model;
  model.Build({Param(0, "Amount", FF_TYPE_STANDARD), Param(1, longName, FF_TYPE_STANDARD),
               Param(2, "Glow Hue", FF_TYPE_HUE), Param(3, "Glow Saturation", FF_TYPE_SATURATION),
               Param(4, "Glow Brightness", FF_TYPE_BRIGHTNESS), Param(5, "Caption", FF_TYPE_TEXT),
               Param(6, "Mirror the picture left to right", FF_TYPE_BOOLEAN)});
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1000.0f, 800.0f);
  io.DeltaTime = 1.0f / 30.0f;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  host::StylePanel();
  const float width = 380.0f;
  std::vector<host::ControlSpot> spots;
  for (int frame = 0; frame < 2; ++frame) {  // tables settle their columns in the first frame
    ImGui::NewFrame();
    host::DrawPanel(model, host::PanelStatus(), width, 800.0f, spots);
    ImGui::EndFrame();
  }
  ImGui::DestroyContext();

  ASSERT_EQ(spots.size(), 5u);
  const float line = 13.0f;  // the default font's height
  for (const host::ControlSpot& s : spots) {
    SCOPED_TRACE(s.label);
    EXPECT_LE(s.nameMax.x, s.widgetMin.x) << "the name runs under its control";
    EXPECT_LE(s.widgetMax.x, width) << "the control is cut off by the panel's edge";
  }
  for (size_t i : {0, 1, 2, 3}) EXPECT_GT(spots[i].widgetMax.x - spots[i].widgetMin.x, 100.0f) << spots[i].label;
  EXPECT_GT(spots[1].nameMax.y - spots[1].nameMin.y, 2.0f * line) << "the long name wraps";
  EXPECT_LT(spots[0].nameMax.y - spots[0].nameMin.y, 2.0f * line) << "a short name takes one line";
}

}  // namespace
