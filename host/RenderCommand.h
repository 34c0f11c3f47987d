// `qorfx render`: the effect on the built-in performer, headless, into PNG files.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace host {

struct RenderOptions {
  std::string pluginPath;
  std::string outDir = "out";
  int width = 640;
  int height = 360;
  int frames = 180;  // one loop of the performer at 30 frames a second
  double fps = 30.0;
  int sheetEvery = 15;  // every n-th frame goes onto the contact sheet
  bool greenScreen = false;
  std::vector<std::pair<std::string, float>> settings;  // parameter name, value
};

// Returns a process exit code; messages go to standard error.
int RunRender(const RenderOptions& options);

}  // namespace host
