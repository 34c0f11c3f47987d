/*
 * Finds the default plugin from the executable's own location: first beside it, then at the
 * install-relative path, normalised so the relative folder parts fold away.
 */
#include "ffglhost/DefaultPlugin.h"

#include <filesystem>

#include "ffglhost/HostPlatform.h"

namespace host {
namespace fs = std::filesystem;

std::vector<std::string> DefaultPluginCandidates(const std::string& executablePath) {
  const fs::path folder = fs::path(executablePath).parent_path();
  return {(folder / QORFX_PLUGIN_FILE_NAME).string(),
          (folder / QORFX_PLUGIN_INSTALL_RELATIVE / QORFX_PLUGIN_FILE_NAME).lexically_normal().string()};
}

std::string DefaultPluginPath() {
  const std::vector<std::string> candidates = DefaultPluginCandidates(ExecutablePath());
  std::error_code ec;
  // An error from is_regular_file counts as not found, and the next candidate is tried.
  for (const std::string& c : candidates)
    if (fs::is_regular_file(c, ec)) return c;
  return candidates.front();
}

}  // namespace host
