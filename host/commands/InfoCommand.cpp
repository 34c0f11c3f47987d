/*
 * Prints the `info` report for one plugin. Run loads it through PluginHost, reads its description
 * and thumbnail, and only then initialises it. It prints an about block, a capabilities block and
 * a parameters table, each as two-space-indented lines from AlignColumns, and then deinitialises
 * the plugin. Option parameters get one indented line per entry under their row. Those lines are
 * printed apart from the aligned table, so a long entry does not widen the name column. Register
 * must run before parsing for Parsed and pluginPath to mean anything.
 */
#include "commands/InfoCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>

#include "ffglhost/DefaultPlugin.h"

namespace host {
namespace {

// %g keeps six significant digits and drops trailing zeros: 0.5 prints as "0.5", 1.0 as "1", and
// 1234567 as "1.23457e+06".
std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// An option's entry as `--set` takes it (its index or name) with the value the plugin is sent.
std::string EntryText(const ParameterInfo& p, size_t e) {
  return std::to_string(e) + ": " + p.options[e].name + " (value " + Number(p.options[e].value) + ")";
}

// A text default is quoted. Otherwise the first option whose value equals the default is shown as
// its entry, and failing that the bare number. With entries 0: Off (value 0) and 1: On (value 1)
// and a default of 1, the cell reads "1: On (value 1)".
std::string DefaultText(const ParameterInfo& p) {
  if (IsTextParameterType(p.type)) return "\"" + p.defaultText + "\"";
  for (size_t e = 0; e < p.options.size(); ++e)
    if (p.options[e].value == p.defaultValue) return EntryText(p, e);
  return Number(p.defaultValue);
}

// Options are ranged by their entries; the range query answers 0..1 for them.
std::string RangeText(const ParameterInfo& p) {
  if (IsTextParameterType(p.type)) return "-";
  if (p.type == FF_TYPE_OPTION) return std::to_string(p.options.size()) + " entries";
  // A buffer is sized by its element count, for example "512 elements (FFT)" when its usage is
  // FFT.
  if (p.type == FF_TYPE_BUFFER)
    return std::to_string(p.elements) + " elements" + (p.usage == FF_USAGE_FFT ? " (FFT)" : "");
  return Number(p.minimum) + ".." + Number(p.maximum);
}

void PrintRows(const std::vector<std::vector<std::string>>& rows) {
  for (const std::string& line : AlignColumns(rows)) std::printf("  %s\n", line.c_str());
}

}  // namespace

// Works in two passes. The first finds each column's widest cell over all rows, growing widths
// when a row is longer than those before it. The second pads every cell except a row's last to
// that width plus two spaces. Rows {"a","bb"} and {"ccc","d"} give widths 3 and 2, so the lines
// are "a    bb" and "ccc  d".
std::vector<std::string> AlignColumns(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) {
      if (widths.size() <= c) widths.resize(c + 1, 0);
      widths[c] = std::max(widths[c], row[c].size());
    }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
    }
    // Empty last columns leave no trailing blanks.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

void InfoCommand::Register(CLI::App& app) {
  // command_ is kept so that Parsed can later ask CLI11 whether this subcommand was given.
  command_ = app.add_subcommand("info", "Print a plugin's information, capabilities and parameters");
  command_->add_option("PLUGIN", pluginPath, "Plugin library (default: the one beside qorfx)");
}

bool InfoCommand::Parsed() const { return command_ != nullptr && command_->parsed(); }

int InfoCommand::Run() {
  // An empty PLUGIN argument means the library found by DefaultPluginPath.
  const std::string path = pluginPath.empty() ? DefaultPluginPath() : pluginPath;
  PluginHost plugin;
  // A failed load or an unanswered GetInfo ends with exit code 1 before anything is printed to
  // stdout.
  if (!plugin.Load(path)) {
    std::fprintf(stderr, "qorfx info: %s\n", plugin.Error().c_str());
    return 1;
  }
  PluginDescription d;
  if (!plugin.GetInfo(d)) {
    std::fprintf(stderr, "qorfx info: %s answers no plugin information\n", path.c_str());
    return 1;
  }
  // Hosts ask for the thumbnail before initialising, with no context, as plugins expect.
  uint32_t thumbWidth = 0;
  uint32_t thumbHeight = 0;
  std::vector<uint8_t> thumbnail;
  const bool hasThumbnail = plugin.GetThumbnail(thumbWidth, thumbHeight, thumbnail);
  // A plugin that refuses to initialise exits 1 here, so nothing past the header checks is printed
  // for it.
  if (!plugin.Initialise()) {
    std::fprintf(stderr, "qorfx info: %s refused to initialise\n", path.c_str());
    return 1;
  }

  std::printf("%s [%s]\n", d.name.c_str(), d.id.c_str());
  std::vector<std::vector<std::string>> about = {
      {"type", PluginTypeName(d.type)},
      {"FFGL API", std::to_string(d.apiMajor) + "." + std::to_string(d.apiMinor)},
      {"version", std::to_string(d.versionMajor) + "." + std::to_string(d.versionMinor)},
      {"file", path}};
  if (!d.description.empty()) about.push_back({"description", d.description});
  if (!d.about.empty()) about.push_back({"about", d.about});
  // The short name row is added only when the plugin gives a non-empty one.
  const std::string shortName = plugin.ShortName();
  if (!shortName.empty()) about.push_back({"short name", shortName});
  PrintRows(about);
  std::printf("capabilities\n");
  uint32_t minInputs = 0;
  uint32_t maxInputs = 0;
  // The input counts are asked for this plugin's type; the same call feeds `list` and the --input
  // checks.
  plugin.InputCounts(d.type, minInputs, maxInputs);
  PrintRows({{"set time", plugin.Capability(FF_CAP_SET_TIME) == FF_TRUE ? "yes" : "no"},
             {"minimum inputs", std::to_string(minInputs)},
             {"maximum inputs", std::to_string(maxInputs)},
             {"thumbnail", hasThumbnail ? std::to_string(thumbWidth) + "x" + std::to_string(thumbHeight) : "none"},
             {"top-left", plugin.Capability(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION) == FF_TRUE ? "yes" : "no"}});

  const std::vector<ParameterInfo> parameters = plugin.GetParameters();
  std::printf("parameters (%zu)\n", parameters.size());
  // "panel": whether the control shows at the defaults (code 45 without an instance).
  std::vector<std::vector<std::string>> rows = {
      {"index", "name", "type", "default", "range", "group", "panel", "notes"}};
  // Only a parameter that TakesAudio gets a note; every other row has an empty last cell.
  for (const ParameterInfo& p : parameters) {
    const std::string notes =
        TakesAudio(p) ? "audio: the spectrum of the input's sound or --audio, " + std::to_string(p.elements) + " values"
                      : "";
    rows.push_back({std::to_string(p.index), p.name, ParameterTypeName(p.type), DefaultText(p), RangeText(p), p.group,
                    p.visible ? "shown" : "hidden", notes});
    // Entry rows have an empty index cell. That empty first cell is what later tells them apart
    // from parameter rows.
    for (size_t e = 0; e < p.options.size(); ++e) rows.push_back({"", "  " + EntryText(p, e), "", "", "", "", "", ""});
  }
  // Entry lines may be wider than the name column; they take no part in its width.
  std::vector<std::vector<std::string>> main;
  // main keeps the header and parameter rows in their order, so aligned[next] below lines up with
  // them one by one.
  for (const auto& r : rows)
    if (!r[0].empty()) main.push_back(r);
  const std::vector<std::string> aligned = AlignColumns(main);
  size_t next = 0;
  // main always holds the header, so max_element never returns end. The width is at least 5, the
  // length of "index".
  const size_t indexWidth =
      std::max_element(main.begin(), main.end(), [](const auto& a, const auto& b) { return a[0].size() < b[0].size(); })
          ->at(0)
          .size();
  // An entry line is indented by the index column's width plus the two-space gap AlignColumns puts
  // after it, so it starts under the name column.
  for (const auto& r : rows) {
    if (!r[0].empty())
      std::printf("  %s\n", aligned[next++].c_str());
    else
      std::printf("  %s  %s\n", std::string(indexWidth, ' ').c_str(), r[1].c_str());
  }
  // Deinitialise is reached only on this success path.
  plugin.Deinitialise();
  return 0;
}

}  // namespace host
