// `qorfx render`: the effect on the built-in performer or on the user's own footage, headless,
// into numbered PNG files with straight alpha, a labelled contact sheet and optionally a video.
#pragma once

#include <string>
#include <vector>

#include "commands/PluginRun.h"

namespace CLI {
class App;
}

namespace host {

// What the command line gives; numbers stay text until checked, so every error names its option.
struct RenderOptions {
  RunOptions run;  // what every command that runs a plugin over frames takes
  std::string outDir = "out";
  bool outGiven = false;
  std::string frames;  // empty: the input's length, or one loop of the performer
  std::string start;   // host time of the first frame, seconds; empty: 0
  std::string warmup = "0";
  std::string splashAt;
  std::string flatten;
  std::string video;
  bool overwrite = false;
  bool loop = false;
  std::string logEvery = "5";   // seconds between progress lines when not on a terminal
  std::vector<std::string> at;  // FRAME, NAME[=VALUE], FRAME, NAME[=VALUE], ...
};

class RenderCommand {
 public:
  void Register(CLI::App& app);
  bool Parsed() const;
  // A process exit code: 0 success, 1 failure while running, 2 bad usage.
  int Run();

  RenderOptions options;

 private:
  CLI::App* command_ = nullptr;
};

int RunRender(const RenderOptions& options);

}  // namespace host
