// `qorfx list DIR`: every FFGL plugin in a folder, one line each, and the files that would
// not load with the reason, without stopping at the first. Each plugin is looked at in a child
// qorfx (the hidden `list-one FILE`), so one that crashes or aborts costs only its own line.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace host {

class ListCommand {
 public:
  void Register(CLI::App& app);
  bool Parsed() const;
  int Run();

  std::string folder;
  std::string one;

 private:
  CLI::App* command_ = nullptr;
  CLI::App* one_ = nullptr;
};

}  // namespace host
