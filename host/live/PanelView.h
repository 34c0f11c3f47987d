// Draws a PanelModel with Dear ImGui inside the current ImGui frame; changes go to the model.
#pragma once

#include <imgui.h>

#include <string>
#include <vector>

#include "live/PanelModel.h"

namespace host {

struct PanelStatus {
  double hostSeconds = 0.0;
  double fps = 0.0;
  double frameMs = 0.0;
  // Wall time of the frame's calls into the plugin (beat info, events, the time and the process
  // call, with the output cleared before it): what a slow plugin costs, GL waits included.
  double pluginMs = 0.0;
  double bpm = 0.0;
  long long dropped = 0;  // input frames skipped because the plugin was slower than the input
  int outputWidth = 0;
  int outputHeight = 0;
  bool quitArmed = false;  // a first Esc came: a second within a second quits
};

// Where a control was drawn, by its label: its name, its widget and where a click opens it.
struct ControlSpot {
  std::string label;
  ImVec2 nameMin, nameMax;
  ImVec2 widgetMin, widgetMax;
  ImVec2 centre;
};

constexpr const char* kQuitPrompt = "Esc again to quit";

// The panel's colours: opaque, so a drop-down over the controls hides them.
void StylePanel();
void DrawPanel(PanelModel& model, const PanelStatus& status, float width, float height,
               std::vector<ControlSpot>& spots);

}  // namespace host
