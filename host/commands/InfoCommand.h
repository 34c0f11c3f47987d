// `qorfx info [PLUGIN]`: a plugin's information, capabilities and parameter panel, in columns
// that stay aligned whatever the names' lengths.
#pragma once

#include <string>
#include <vector>

#include "ffglhost/PluginHost.h"

namespace CLI {
class App;
}

namespace host {

class InfoCommand {
 public:
  void Register(CLI::App& app);
  bool Parsed() const;
  int Run();

  std::string pluginPath;  // empty: the default plugin

 private:
  CLI::App* command_ = nullptr;
};

// Rows of cells as text lines, each column as wide as its widest cell plus a gap of two.
std::vector<std::string> AlignColumns(const std::vector<std::vector<std::string>>& rows);

}  // namespace host
