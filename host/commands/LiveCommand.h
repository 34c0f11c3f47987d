// `qorfx live`: any FFGL plugin in a window on its own OpenGL 4.1 core context, driven frame by
// frame through the same host library as `render`, over a checkerboard, with a parameter panel
// built from the plugin's own parameter list.
#pragma once

#include <string>
#include <vector>

#include "commands/PluginRun.h"

namespace CLI {
class App;
}

namespace host {

struct LiveOptions {
  RunOptions run;  // what every command that runs a plugin over frames takes
  std::string record;
  std::string quitAfter;
  std::string screenshot;
  std::string windowShot;  // the whole window, panel included (for documentation)
  std::string keys;        // timed key events for the window, for tests (ParseKeyScript)
  std::string virtualCamera;
  bool overwrite = false;
};

class LiveCommand {
 public:
  void Register(CLI::App& app);
  bool Parsed() const;
  int Run();

  LiveOptions options;

 private:
  CLI::App* command_ = nullptr;
};

int RunLive(const LiveOptions& options);

}  // namespace host
