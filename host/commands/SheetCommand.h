// `qorfx sheet`: one labelled picture of every entry of one option parameter (rows, "Style")
// under every entry of another (columns, "Background"), each from a fresh instance at the same
// moment of the built-in performer.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace host {

struct SheetOptions {
  std::string pluginPath;  // empty: the default plugin
  std::string out = "sheet.png";
  std::string tile = "224x126";
  std::string at = "1.5";  // seconds into the performer's loop
  // Each --at as given: one value, the moment (replacing `at`); two, FRAME and NAME[=VALUE].
  std::vector<std::vector<std::string>> atGiven;
  std::string fps = "30";
  std::string rows = "Style";
  std::string columns = "Background";
  bool overwrite = false;
};

class SheetCommand {
 public:
  void Register(CLI::App& app);
  bool Parsed() const;
  int Run();

  SheetOptions options;

 private:
  CLI::App* command_ = nullptr;
};

}  // namespace host
