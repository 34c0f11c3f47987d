// `qorfx validate PLUGIN`: the conformance and robustness checker for any FFGL 2.x plugin. The
// checks live in host/validate/; this parses the options and prints the report.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace host {

class ValidateCommand {
 public:
  void Register(CLI::App& app);
  bool Parsed() const;
  int Run();

  std::string pluginPath;  // empty: the default plugin
  int strictness = 5;
  std::vector<std::string> only;
  std::vector<std::string> skip;
  bool list = false;
  long long seed = -1;  // negative: a fresh one, printed
  std::string jsonPath;
  bool inProcess = false;
  double timeoutSeconds = 120.0;

 private:
  CLI::App* command_ = nullptr;
};

}  // namespace host
