// Runs the validation tests chosen by strictness and by name on one plugin, each in a
// child process unless asked otherwise, and gathers the report the command prints and writes
// as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace validate {

enum class Status { kPassed, kFailed, kCrashed, kTimedOut, kSkipped, kWarning };
const char* StatusName(Status status);  // "passed", "timed-out", ...

struct Options {
  std::string pluginPath;
  int strictness = 5;
  uint32_t seed = 1;
  // Test names or groups ("gl"); empty: all up to the strictness. Named ones run at any level.
  std::vector<std::string> only;
  std::vector<std::string> skip;
  bool inProcess = false;
  double timeoutSeconds = 120.0;
  // Shown beside the seed a seeded test used: how the caller's user runs that sequence again
  // ("--seed repeats this sequence"). Empty: the seed alone.
  std::string repeatSeed;
};

struct Outcome {
  std::string name;
  int level = 0;
  std::string description;
  Status status = Status::kPassed;
  std::vector<std::string> details;
  double seconds = 0.0;
};

struct Report {
  std::string pluginPath;
  std::string pluginId;
  std::string pluginName;
  std::string pluginType;
  std::string renderer;
  int strictness = 5;
  uint32_t seed = 1;
  bool isolated = true;
  std::vector<Outcome> tests;
  int Count(Status status) const;
};

// Whether a test named `name` is chosen by `patterns` (a full name, or its group before the dot).
bool Matches(const std::string& name, const std::vector<std::string>& patterns);

// How a run ended: the chosen tests ran and none failed, crashed or timed out, or some did; or
// none ran (with `error` set), because a name in `only` or `skip` is no test or group, or the
// plugin cannot be loaded as an FFGL plugin.
enum class RunResult { kNothingFailed, kSomeFailed, kUnknownName, kNotAPlugin };

// `progress` is called as each test ends.
RunResult Validate(const Options& options, Report& report, std::string& error, void (*progress)(const Outcome&, void*),
                   void* progressContext);

std::string ReportJson(const Report& report, const std::string& toolVersion);

}  // namespace validate
