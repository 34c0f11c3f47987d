// `qorfx list DIR`: every FFGL plugin in a folder, one line each, and the files that would
// not load with the reason, without stopping at the first.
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

 private:
  CLI::App* command_ = nullptr;
};

}  // namespace host
