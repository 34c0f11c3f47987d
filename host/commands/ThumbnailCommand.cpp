/*
 * Implements the thumbnail subcommand. Register adds its arguments to the parser, Parsed tells
 * main whether this subcommand was chosen, and Run does the work. Run checks the output name and
 * loads the plugin, asks it for its description and its thumbnail, then encodes the RGBA pixels as
 * a PNG and writes the file. Bad usage returns 2 and any failure while running returns 1, each
 * with one line on stderr.
 */
#include "commands/ThumbnailCommand.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "ffglhost/DefaultPlugin.h"
#include "ffglhost/PluginHost.h"
#include "ffglhost/ValueText.h"
#include "media/ImageIO.h"
#include "media/OutputFiles.h"

namespace host {

void ThumbnailCommand::Register(CLI::App& app) {
  command_ = app.add_subcommand("thumbnail", "Write the thumbnail a plugin offers hosts (FFGL code 42) as a PNG");
  command_->add_option("PLUGIN", pluginPath, "Plugin library (default: the one beside qorfx)");
  command_->add_option("--out", outPath, "The PNG file to write")->required();
  command_->add_flag("--overwrite", overwrite, "Replace the file if it exists");
}

bool ThumbnailCommand::Parsed() const { return command_ != nullptr && command_->parsed(); }

int ThumbnailCommand::Run() {
  // The extension is compared ignoring case, so OUT.PNG passes; any other or missing extension is
  // bad usage, and nothing is loaded.
  if (!SameName(std::filesystem::path(outPath).extension().string(), ".png")) {
    std::fprintf(stderr, "qorfx thumbnail: --out writes a PNG, so its name must end in .png, got \"%s\"\n",
                 outPath.c_str());
    return 2;
  }
  std::error_code ec;
  // When exists cannot tell, it returns false with ec set, so the run goes on and the write below
  // decides.
  if (std::filesystem::exists(outPath, ec) && !overwrite) {
    std::fprintf(stderr, "qorfx thumbnail: %s exists: choose another name, or give --overwrite to replace it\n",
                 outPath.c_str());
    return 1;
  }
  const std::string path = pluginPath.empty() ? DefaultPluginPath() : pluginPath;
  PluginHost plugin;
  if (!plugin.Load(path)) {
    std::fprintf(stderr, "qorfx thumbnail: %s\n", plugin.Error().c_str());
    return 1;
  }
  PluginDescription d;
  // GetInfo must answer before the thumbnail is asked for; the name it gives appears in the
  // messages below.
  if (!plugin.GetInfo(d)) {
    std::fprintf(stderr, "qorfx thumbnail: %s answers no plugin information\n", path.c_str());
    return 1;
  }
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
  if (!plugin.GetThumbnail(width, height, rgba)) {
    std::fprintf(stderr, "qorfx thumbnail: %s (%s) offers no thumbnail\n", d.name.c_str(), path.c_str());
    return 1;
  }
  std::string error;
  const std::vector<uint8_t> png = EncodeRgba8Png(rgba, static_cast<int>(width), static_cast<int>(height));
  // An empty PNG from the encoder counts as failure before any file is touched, and the error text
  // then stays empty, which selects the generic message.
  if (png.empty() || !WriteFileAtomically(RealFiles(), outPath, png, error)) {
    std::fprintf(stderr, "qorfx thumbnail: %s\n", error.empty() ? "cannot encode the thumbnail" : error.c_str());
    return 1;
  }
  std::printf("thumbnail of %s: %ux%u, %s\n", d.name.c_str(), width, height, outPath.c_str());
  return 0;
}

}  // namespace host
