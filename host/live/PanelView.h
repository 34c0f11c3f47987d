// Draws a PanelModel with Dear ImGui inside the current ImGui frame; changes go to the model.
#pragma once

#include "live/PanelModel.h"

namespace host {

struct PanelStatus {
  double hostSeconds = 0.0;
  double fps = 0.0;
  double frameMs = 0.0;
  double pluginMs = 0.0;  // CPU time inside the plugin's process call
  double bpm = 0.0;
  long long dropped = 0;  // input frames skipped because the plugin was slower than the input
  int outputWidth = 0;
  int outputHeight = 0;
};

void DrawPanel(PanelModel& model, const PanelStatus& status, float width, float height);

}  // namespace host
