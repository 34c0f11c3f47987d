#include "commands/ListCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "commands/InfoCommand.h"
#include "ffglhost/CliValues.h"
#include "ffglhost/PluginHost.h"

namespace host {
namespace fs = std::filesystem;

namespace {

bool LooksLikePlugin(const fs::path& file) {
  const std::string extension = file.extension().string();
  return SameName(extension, ".so") || SameName(extension, ".dll") || SameName(extension, ".dylib");
}

}  // namespace

void ListCommand::Register(CLI::App& app) {
  command_ = app.add_subcommand("list",
                                "List the FFGL plugins in a folder (file, name, ID, type, version, inputs) and the "
                                "files that failed to load, with why");
  command_->add_option("DIR", folder, "Folder of plugin libraries (.so, .dll)")->required();
}

bool ListCommand::Parsed() const { return command_ != nullptr && command_->parsed(); }

int ListCommand::Run() {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "qorfx list: %s is not a folder\n", folder.c_str());
    return 1;
  }
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (LooksLikePlugin(it->path()) && it->is_regular_file(ec)) files.push_back(it->path());
  if (ec) {
    std::fprintf(stderr, "qorfx list: cannot read %s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());

  std::vector<std::vector<std::string>> rows = {{"file", "name", "ID", "type", "version", "inputs"}};
  std::vector<std::string> failures;
  for (const fs::path& file : files) {
    // Each plugin is loaded, asked and unloaded before the next, so one that fails or
    // misbehaves in its answers costs only its own line.
    PluginHost plugin;
    PluginDescription d;
    if (!plugin.Load(file.string())) {
      failures.push_back(file.filename().string() + ": " + plugin.Error());
      continue;
    }
    if (!plugin.GetInfo(d)) {
      failures.push_back(file.filename().string() + ": answers no plugin information (not an FFGL plugin?)");
      continue;
    }
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    plugin.InputCounts(d.type, minimum, maximum);
    const std::string inputs =
        minimum == maximum ? std::to_string(maximum) : std::to_string(minimum) + "-" + std::to_string(maximum);
    rows.push_back({file.filename().string(), d.name, d.id, PluginTypeName(d.type),
                    std::to_string(d.versionMajor) + "." + std::to_string(d.versionMinor), inputs});
  }
  if (rows.size() == 1 && failures.empty()) {
    std::printf("no plugin libraries in %s\n", folder.c_str());
    return 0;
  }
  if (rows.size() > 1)
    for (const std::string& line : AlignColumns(rows)) std::printf("%s\n", line.c_str());
  if (!failures.empty()) {
    std::printf("failed to load (%zu)\n", failures.size());
    for (const std::string& f : failures) std::printf("  %s\n", f.c_str());
  }
  // Every file was tried; a script still learns that some did not load.
  return failures.empty() ? 0 : 1;
}

}  // namespace host
