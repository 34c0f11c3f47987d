/*
 * Implements `list DIR` and its hidden helper `list-one FILE`. For `list`, Run collects the
 * folder's files with a library extension and sorts them. For each one, LookApart starts `qorfx
 * list-one FILE` as a child and Decodes the last line of its output into a Look; when no child can
 * be started, it calls LookAt in this process instead. `list-one` runs LookAt and prints the Look
 * as Encode's tab-separated line. Good Looks become rows of an aligned table and failed ones lines
 * of a failure list, and the exit code is 1 whenever any file failed.
 */
#include "commands/ListCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "commands/InfoCommand.h"
#include "ffglhost/HostPlatform.h"
#include "ffglhost/PluginHost.h"
#include "ffglhost/ValueText.h"
#include "media/ChildProcess.h"

namespace host {
namespace fs = std::filesystem;

namespace {

// Only the extension decides here; whether the file really is a plugin is found out when it is
// loaded.
bool LooksLikePlugin(const fs::path& file) {
  const std::string extension = file.extension().string();
  return SameName(extension, ".so") || SameName(extension, ".dll") || SameName(extension, ".dylib");
}

// One plugin's line: its table cells, or why it failed.
struct Look {
  // ok is true only after GetInfo answered; cells is filled only then, and why only when ok is
  // false.
  bool ok = false;
  std::vector<std::string> cells;  // name, ID, type, version, inputs
  std::string why;
};

// Loaded, asked and unloaded before the next, so one that fails in its answers costs only its
// own line.
Look LookAt(const fs::path& file) {
  Look look;
  PluginHost plugin;
  PluginDescription d;
  if (!plugin.Load(file.string())) {
    look.why = plugin.Error();
    return look;
  }
  if (!plugin.GetInfo(d)) {
    look.why = "answers no plugin information (not an FFGL plugin?)";
    return look;
  }
  uint32_t minimum = 0;
  uint32_t maximum = 0;
  plugin.InputCounts(d.type, minimum, maximum);
  // Equal counts give one number and different ones a range: minimum 1 and maximum 1 give "1",
  // minimum 2 and maximum 4 give "2-4".
  const std::string inputs =
      minimum == maximum ? std::to_string(maximum) : std::to_string(minimum) + "-" + std::to_string(maximum);
  look.ok = true;
  // Five cells, in the order of the table's header after "file"; Decode expects exactly this count
  // plus the "ok" tag.
  look.cells = {d.name, d.id, PluginTypeName(d.type),
                std::to_string(d.versionMajor) + "." + std::to_string(d.versionMinor), inputs};
  return look;
}

// The child's answer is its last line of output (a plugin may print too), tab-separated fields:
// "ok" and the cells, or "failed" and why.
std::string Clean(std::string text) {
  // Every control character, tab and newline included, becomes a space, so no field can split the
  // answer line or add fields to it.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return text;
}

std::string Encode(const Look& look) {
  // A failed Look has no cells, so its line has exactly two fields, "failed" and the reason.
  std::string line = look.ok ? "ok" : "failed\t" + Clean(look.why);
  for (const std::string& cell : look.cells) line += "\t" + Clean(cell);
  // The leading newline puts the answer on a line of its own even when the plugin's own output
  // ended without one.
  return "\n" + line + "\n";
}

// Trailing newlines are dropped, then only the text after the last newline is read. Output
// "hello\nok\tName\tID\ttype\t1.0\t1\n" splits into six fields: "ok" and five cells.
Look Decode(std::string output) {
  while (!output.empty() && output.back() == '\n') output.pop_back();
  const size_t start = output.rfind('\n');
  // fields starts with one empty string, so an empty output gives {""}, which matches neither form
  // and falls to the last case.
  std::vector<std::string> fields(1);
  for (char c : output.substr(start == std::string::npos ? 0 : start + 1)) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  Look look;
  // Exact field counts reject a cut-off line, or a last line printed by the plugin rather than by
  // list-one.
  if (fields[0] == "ok" && fields.size() == 6) {
    look.ok = true;
    look.cells.assign(fields.begin() + 1, fields.end());
  } else if (fields[0] == "failed" && fields.size() == 2) {
    look.why = fields[1];
  } else {
    look.why = "gave no answer while loading";
  }
  return look;
}

// In a child qorfx where one can be started; in this process otherwise.
Look LookApart(const std::string& executable, const fs::path& file) {
  ChildProcess child;
  std::string error;
  // When there is no executable path or the child cannot start, the file is looked at in this
  // process, where a crash would end the whole listing.
  if (executable.empty() || !child.Start({executable, "list-one", file.string()}, false, true, error))
    return LookAt(file);
  const std::string answer = child.ReadRest();
  const int code = child.Wait();
  Look look;
  // A signal is checked before the exit code, since a child ended by a signal leaves no answer
  // worth decoding.
  if (child.EndingSignal() != 0)
    look.why = "crashed while loading: signal " + std::to_string(child.EndingSignal());
  else if (code != 0)
    look.why = "ended while loading (exit code " + std::to_string(code) + ")";
  else
    look = Decode(answer);
  return look;
}

}  // namespace

void ListCommand::Register(CLI::App& app) {
  command_ = app.add_subcommand("list",
                                "List the FFGL plugins in a folder (file, name, ID, type, version, inputs) and the "
                                "files that failed to load, with why");
  command_->add_option("DIR", folder, "Folder of plugin libraries (.so, .dll)")->required();
  // group("") hides list-one from the help text. It exists only for the child processes that
  // `list` starts.
  one_ = app.add_subcommand("list-one", "One plugin's line of `list`, for the child it runs")->group("");
  one_->add_option("FILE", one)->required();
}

bool ListCommand::Parsed() const {
  // Either subcommand counts, so Run is reached for both.
  return (command_ != nullptr && command_->parsed()) || (one_ != nullptr && one_->parsed());
}

int ListCommand::Run() {
  // list-one exits 0 even when the plugin failed, because the failure travels in the encoded line.
  // A nonzero code then means the child ended before answering.
  if (one_ != nullptr && one_->parsed()) {
    std::fputs(Encode(LookAt(one)).c_str(), stdout);
    return 0;
  }
  std::error_code ec;
  // The error_code forms keep filesystem errors from throwing; they are reported as messages
  // instead.
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "qorfx list: %s is not a folder\n", folder.c_str());
    return 1;
  }
  std::vector<fs::path> files;
  // The loop stops at the first iteration error, which is reported just below. A file is kept only
  // if it has a library extension and is a regular file.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (LooksLikePlugin(it->path()) && it->is_regular_file(ec)) files.push_back(it->path());
  if (ec) {
    std::fprintf(stderr, "qorfx list: cannot read %s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }
  // Sorting gives the same order whatever order the directory yields its entries in.
  std::sort(files.begin(), files.end());

  std::vector<std::vector<std::string>> rows = {{"file", "name", "ID", "type", "version", "inputs"}};
  std::vector<std::string> failures;
  const std::string executable = ExecutablePath();
  for (const fs::path& file : files) {
    const Look look = LookApart(executable, file);
    if (!look.ok) {
      failures.push_back(file.filename().string() + ": " + look.why);
      continue;
    }
    // Each row is the file name followed by the five cells of its Look, six columns to match the
    // header.
    rows.push_back({file.filename().string()});
    rows.back().insert(rows.back().end(), look.cells.begin(), look.cells.end());
  }
  // One row means only the header, so nothing loaded; with no failures either, the folder held no
  // library files.
  if (rows.size() == 1 && failures.empty()) {
    std::printf("no plugin libraries in %s\n", folder.c_str());
    return 0;
  }
  // The table is printed only when at least one plugin loaded.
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
