// `qorfx thumbnail [PLUGIN] --out FILE.png`: the picture a plugin offers hosts for their
// browsers (FFGL code 42), written as a PNG at the plugin's own size.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace host {

class ThumbnailCommand {
 public:
  void Register(CLI::App& app);
  bool Parsed() const;
  int Run();

  std::string pluginPath;  // empty: the default plugin
  std::string outPath;
  bool overwrite = false;

 private:
  CLI::App* command_ = nullptr;
};

}  // namespace host
