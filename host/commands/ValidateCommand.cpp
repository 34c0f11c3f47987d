/*
 * Implements the validate subcommand. Register declares its options with range checks. Run either
 * lists the tests or passes the options to validate::Validate, which reports each finished test
 * through PrintOutcome as it goes. Afterwards Run prints the plugin's identity and the elapsed
 * time, writes the report as JSON when asked, and totals the statuses. The exit code is 2 for an
 * unknown test name or a file that is no plugin, 1 for a failed JSON write or a run with failures,
 * and 0 otherwise.
 */
#include "commands/ValidateCommand.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <random>

#include "ffglhost/DefaultPlugin.h"
#include "media/OutputFiles.h"
#include "validate/Tests.h"
#include "validate/Validator.h"

namespace host {

namespace {

// Called once per outcome; the void* context is unused. Failed, crashed and timed-out statuses
// print in capitals so they stand out. A newline inside a detail is followed by 13 spaces, the
// same indent as the detail's first line, so details that span several lines stay aligned.
void PrintOutcome(const validate::Outcome& o, void*) {
  const bool bad = o.status == validate::Status::kFailed || o.status == validate::Status::kCrashed ||
                   o.status == validate::Status::kTimedOut;
  std::string status = validate::StatusName(o.status);
  if (bad)
    for (char& ch : status) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::printf("  %-10s %-22s L%-2d %6.2f s\n", status.c_str(), o.name.c_str(), o.level, o.seconds);
  for (const std::string& detail : o.details) {
    std::string indented = detail;
    // The next search starts at the first inserted space, past the newline just handled, so each
    // newline is indented exactly once.
    for (size_t at = indented.find('\n'); at != std::string::npos; at = indented.find('\n', at + 1))
      indented.insert(at + 1, 13, ' ');
    std::printf("             %s\n", indented.c_str());
  }
  // Flushed after each outcome so progress shows even through a pipe, before a later test hangs
  // or, in-process, crashes the run.
  std::fflush(stdout);
}

}  // namespace

void ValidateCommand::Register(CLI::App& app) {
  command_ = app.add_subcommand("validate", "Check that an FFGL 2.x plugin survives what hosts do to it");
  command_->add_option("PLUGIN", pluginPath, "Plugin library (default: the one beside qorfx)");
  command_->add_option("--strictness", strictness, "1 to 10: 5 is what every plugin should pass, 10 is everything")
      ->check(CLI::Range(1, 10));
  command_->add_option("--only", only, "Run only these tests or groups (e.g. gl.state,params)")->delimiter(',');
  command_->add_option("--skip", skip, "Leave out these tests or groups")->delimiter(',');
  command_->add_flag("--list", list, "List the tests with their levels and stop");
  // The range is that of uint32_t, the type Run casts the seed to; the default -1 lies outside it
  // and means no seed was given.
  command_->add_option("--seed", seed, "Seed of the random sequence (default: a fresh one, printed)")
      ->check(CLI::Range(0LL, 4294967295LL));
  command_->add_option("--json", jsonPath, "Write the report as JSON to this file");
  command_->add_flag("--in-process", inProcess,
                     "Run every test in this process (for a debugger); a crash ends the run");
  command_->add_option("--timeout", timeoutSeconds, "Seconds a test may take before it is stopped")
      ->check(CLI::Range(1.0, 86400.0));
}

bool ValidateCommand::Parsed() const { return command_ != nullptr && command_->parsed(); }

int ValidateCommand::Run() {
  if (list) {
    for (const validate::TestEntry& t : validate::Tests())
      std::printf("%-22s L%-2d %s\n", t.name, t.level, t.description);
    return 0;
  }
  validate::Options options;
  options.pluginPath = pluginPath.empty() ? DefaultPluginPath() : pluginPath;
  options.strictness = strictness;
  // Without a seed, std::random_device supplies one, and the header below prints it so that --seed
  // can repeat the run.
  options.seed = seed >= 0 ? static_cast<uint32_t>(seed) : std::random_device()();
  options.only = only;
  options.skip = skip;
  options.inProcess = inProcess;
  options.timeoutSeconds = timeoutSeconds;
  options.repeatSeed = "--seed repeats this sequence";

  std::printf("qorfx validate %s at strictness %d, seed %u%s\n", options.pluginPath.c_str(), options.strictness,
              options.seed, inProcess ? ", in-process" : "");
  // Flushed so the header is out before any test prints or a crash ends the process.
  std::fflush(stdout);
  validate::Report report;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  const validate::RunResult result = validate::Validate(options, report, error, PrintOutcome, nullptr);
  // These two results mean no test ran, so they are usage errors and the summary is skipped.
  if (result == validate::RunResult::kUnknownName || result == validate::RunResult::kNotAPlugin) {
    std::fprintf(stderr, "qorfx validate: %s%s\n", error.c_str(),
                 result == validate::RunResult::kUnknownName ? " (see --list)" : "");
    return 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("plugin %s \"%s\" (%s), GL renderer %s, %.1f s\n", report.pluginId.c_str(), report.pluginName.c_str(),
              report.pluginType.c_str(), report.renderer.c_str(), seconds);
  if (!jsonPath.empty()) {
    const std::string json = validate::ReportJson(report, QORFX_VERSION);
    std::string why;
    if (!WriteFileAtomically(RealFiles(), jsonPath, std::vector<uint8_t>(json.begin(), json.end()), why)) {
      std::fprintf(stderr, "qorfx validate: %s\n", why.c_str());
      return 1;
    }
  }
  using validate::Status;
  // In the totals, crashed and timed-out tests are added to failed and warnings to passed: 2
  // failed, 1 crashed and 1 timed out print as 4 failed.
  const int crashed = report.Count(Status::kCrashed), timedOut = report.Count(Status::kTimedOut);
  if (crashed + timedOut > 0) std::printf("%d crashed, %d timed out (counted as failed)\n", crashed, timedOut);
  if (report.Count(Status::kWarning) > 0)
    std::printf("%d warnings (counted as passed)\n", report.Count(Status::kWarning));
  std::printf("%d passed, %d failed, %d skipped\n", report.Count(Status::kPassed) + report.Count(Status::kWarning),
              report.Count(Status::kFailed) + crashed + timedOut, report.Count(Status::kSkipped));
  // Only kSomeFailed gives exit code 1; every other result that gets this far gives 0.
  return result == validate::RunResult::kSomeFailed ? 1 : 0;
}

}  // namespace host
