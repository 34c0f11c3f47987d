// qorfx: a command-line FFGL host for our plugins. Each job is a subcommand.
//
//   qorfx info [PLUGIN]   the plugin's information, capabilities and parameter panel
//   qorfx render [...]    the effect on the built-in performer, into PNG files
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "RenderCommand.h"

namespace {

// The FFGL plugin type as a word; any other value reads "unknown".
const char* PluginTypeName(uint32_t type) {
  switch (type) {
    case FF_EFFECT: return "effect";
    case FF_SOURCE: return "source";
    case FF_MIXER: return "mixer";
    default: return "unknown";
  }
}

std::string DefaultText(const host::ParameterInfo& p) {
  // Text and file defaults are printed in quotes.
  if (host::IsTextParameterType(p.type)) return "\"" + p.defaultText + "\"";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(p.defaultValue));
  std::string text = buffer;
  // Every entry whose value equals the default is appended, so a default of 2 with an entry named
  // Mercury at 2 prints "2 (Mercury)".
  for (const host::OptionEntry& entry : p.options)
    if (entry.value == p.defaultValue) text += " (" + entry.name + ")";
  return text;
}

// Options are ranged by their entries; the range query answers 0..1 for them.
std::string RangeText(const host::ParameterInfo& p) {
  // Text types have no range, so a dash fills the column.
  if (host::IsTextParameterType(p.type)) return "-";
  if (p.type == FF_TYPE_OPTION) return std::to_string(p.options.size()) + " entries";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%g..%g", static_cast<double>(p.minimum), static_cast<double>(p.maximum));
  return buffer;
}

// Loads, describes and initialises the plugin, returning 1 at the first failure. It prints the
// description, the capabilities and a table of the parameters, then deinitialises, which happens
// only after a successful Initialise.
int RunInfo(const std::string& path) {
  host::PluginHost plugin;
  if (!plugin.Load(path)) {
    std::fprintf(stderr, "qorfx: %s\n", plugin.Error().c_str());
    return 1;
  }
  host::PluginDescription d;
  if (!plugin.GetInfo(d)) {
    std::fprintf(stderr, "qorfx: %s answers no plugin information\n", path.c_str());
    return 1;
  }
  if (!plugin.Initialise()) {
    std::fprintf(stderr, "qorfx: %s refused to initialise\n", path.c_str());
    return 1;
  }

  std::printf("%s [%s]\n", d.name.c_str(), d.id.c_str());
  std::printf("  type            %s\n", PluginTypeName(d.type));
  std::printf("  FFGL API        %u.%u\n", d.apiMajor, d.apiMinor);
  std::printf("  version         %u.%u\n", d.versionMajor, d.versionMinor);
  if (!d.description.empty()) std::printf("  description     %s\n", d.description.c_str());
  if (!d.about.empty()) std::printf("  about           %s\n", d.about.c_str());
  std::printf("capabilities\n");
  std::printf("  set time        %s\n", plugin.Capability(FF_CAP_SET_TIME) == FF_TRUE ? "yes" : "no");
  std::printf("  minimum inputs  %u\n", plugin.Capability(FF_CAP_MINIMUM_INPUT_FRAMES));
  std::printf("  maximum inputs  %u\n", plugin.Capability(FF_CAP_MAXIMUM_INPUT_FRAMES));
  std::printf("  top-left        %s\n",
              plugin.Capability(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION) == FF_TRUE ? "yes" : "no");

  // The parameters are read after Initialise, from the initialised plugin.
  const std::vector<host::ParameterInfo> parameters = plugin.GetParameters();
  std::printf("parameters (%zu)\n", parameters.size());
  std::printf("  %-5s %-22s %-9s %-18s %-12s %s\n", "index", "name", "type", "default", "range", "group");
  for (const host::ParameterInfo& p : parameters) {
    std::printf("  %-5u %-22s %-9s %-18s %-12s %s\n", p.index, p.name.c_str(), host::ParameterTypeName(p.type),
                DefaultText(p).c_str(), RangeText(p).c_str(), p.group.c_str());
    // Each option entry is listed under its parameter, indented, with its position and value.
    for (std::size_t e = 0; e < p.options.size(); ++e)
      std::printf("  %5s   %zu: %s (%g)\n", "", e, p.options[e].name.c_str(), static_cast<double>(p.options[e].value));
  }
  plugin.Deinitialise();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"qorfx: a command-line FFGL 2.x host"};
  // The command line must name exactly one subcommand.
  app.require_subcommand(1);

  // QORFX_DEFAULT_PLUGIN is the plugin used when none is given.
  std::string infoPlugin = QORFX_DEFAULT_PLUGIN;
  CLI::App* info = app.add_subcommand("info", "Print a plugin's information, capabilities and parameters");
  // capture_default_str makes the help text show the default.
  info->add_option("PLUGIN", infoPlugin, "Plugin library")->capture_default_str();

  host::RenderOptions render;
  render.pluginPath = QORFX_DEFAULT_PLUGIN;
  std::string size = "640x360";
  std::vector<std::string> settings;
  CLI::App* renderCommand =
      app.add_subcommand("render", "Render the effect on the built-in performer into numbered PNG files");
  renderCommand->add_option("--plugin", render.pluginPath, "Plugin library")->capture_default_str();
  renderCommand->add_option("--out", render.outDir, "Output folder")->capture_default_str();
  renderCommand->add_option("--frames", render.frames, "Number of frames")->capture_default_str();
  renderCommand->add_option("--fps", render.fps, "Frames per second of the performer and the effect clock")
      ->capture_default_str();
  renderCommand->add_option("--size", size, "Output size WxH")->capture_default_str();
  renderCommand->add_option("--sheet-every", render.sheetEvery, "Every n-th frame goes onto contact_sheet.png")
      ->capture_default_str();
  renderCommand->add_flag("--green-screen", render.greenScreen, "Performer on an opaque green screen");
  // --set may repeat, and each string is kept whole to be split after parsing.
  renderCommand->add_option("--set", settings, "Parameter by name, e.g. --set Style=3 --set \"Water Amount=1\"");

  // CLI11_PARSE returns from main itself on a parse error or a help request.
  CLI11_PARSE(app, argc, argv);
  if (info->parsed()) return RunInfo(infoPlugin);
  if (renderCommand->parsed()) {
    // The size is read after parsing; "1280x720" gives 1280 and 720, and anything else exits with
    // 2.
    if (std::sscanf(size.c_str(), "%dx%d", &render.width, &render.height) != 2) {
      std::fprintf(stderr, "qorfx render: --size wants WxH, got %s\n", size.c_str());
      return 2;
    }
    for (const std::string& s : settings) {
      // The last '=' splits, so "A=B=1" sets "A=B" to 1.
      const size_t eq = s.rfind('=');
      float value = 0.0f;
      // A missing '=' or a value that does not start with a number is refused; text after a
      // number, as in "1x", is ignored.
      if (eq == std::string::npos || std::sscanf(s.c_str() + eq + 1, "%f", &value) != 1) {
        std::fprintf(stderr, "qorfx render: --set wants NAME=VALUE, got %s\n", s.c_str());
        return 2;
      }
      render.settings.emplace_back(s.substr(0, eq), value);
    }
    return host::RunRender(render);
  }
  return 1;
}
