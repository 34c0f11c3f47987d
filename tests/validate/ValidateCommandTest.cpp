// `qorfx validate` as a CI job sees it: the exit code, the closing tally and the JSON file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QorfxProcess.h"

namespace {

// Builds the path of a fault plugin in QORFX_FAULT_PLUGIN_DIR, so Plugin("clean") gives that
// directory plus "/QorFXFault_clean.so".
std::string Plugin(const std::string& fault) {
  return std::string(QORFX_FAULT_PLUGIN_DIR) + "/QorFXFault_" + fault + ".so";
}

// Returns the last `count` lines of `text`, keeping their newlines, or the whole text when it has
// fewer lines.
std::string LastLines(const std::string& text, int count) {
  size_t at = text.size();
  // Stepping past a trailing newline keeps the final line from counting as an empty one.
  if (at > 0 && text[at - 1] == '\n') --at;
  // Each pass moves `at` back to the previous newline. For "a\nb\nc\n" with count 2, `at` goes 5,
  // 3, 1, so the result is "b\nc\n".
  for (int n = 0; n < count && at != std::string::npos && at > 0; ++n) at = text.rfind('\n', at - 1);
  return at == std::string::npos ? text : text.substr(at + 1);
}

// One command-line invocation and what it must produce.
struct CommandRun {
  std::vector<std::string> args;
  int exitCode;
  const char* closing;         // the last lines printed, or nothing to check
  const char* says = nullptr;  // somewhere in what it prints, or nothing to check
};

// The table expects 0 when every selected test passes, 1 when any fails or crashes, and 2 for an
// out-of-range strictness, an unknown name or a missing plugin.
const CommandRun kRuns[] = {
    {{"validate", Plugin("clean"), "--only", "gl.state,picture.draws"}, 0, "2 passed, 0 failed, 0 skipped\n"},
    // A group named by --only runs whole, whatever the strictness.
    {{"validate", Plugin("state"), "--only", "gl", "--strictness", "1"}, 1, "3 passed, 1 failed, 0 skipped\n"},
    {{"validate", Plugin("null-struct"), "--only", "life.null-structs,load.info"},
     1,
     "1 crashed, 0 timed out (counted as failed)\n1 passed, 1 failed, 0 skipped\n"},
    {{"validate", Plugin("clean"), "--strictness", "11"}, 2, nullptr},
    {{"validate", Plugin("clean"), "--only", "gl.nothing"},
     2,
     nullptr,
     "qorfx validate: no test or group is named \"gl.nothing\" (see --list)\n"},
    // A seeded test says how to repeat its sequence.
    {{"validate", Plugin("clean"), "--only", "robust.random", "--seed", "3"},
     0,
     "1 passed, 0 failed, 0 skipped\n",
     "seed 3 (--seed repeats this sequence)\n"},
    {{"validate", std::string(QORFX_FAULT_PLUGIN_DIR) + "/missing.so"}, 2, nullptr},
};

TEST(ValidateCommand, ExitCodesAndTally) {
  for (const CommandRun& run : kRuns) {
    const hosttest::QorfxResult result = hosttest::RunQorfx(run.args);
    std::string command;
    for (const std::string& a : run.args) command += " " + a;
    EXPECT_EQ(result.exitCode, run.exitCode) << command << "\n" << result.out << result.err;
    if (run.closing != nullptr) {
      // The number of newlines in the expected tally sets how many output lines are compared, e.g.
      // two for the crash entry.
      const int lines = static_cast<int>(std::count(run.closing, run.closing + std::strlen(run.closing), '\n'));
      EXPECT_EQ(LastLines(result.out, lines), run.closing) << command << "\n" << result.out;
    }
    if (run.says != nullptr) {
      // Both streams are searched, so the expected text passes whichever one it is printed to.
      EXPECT_NE((result.out + result.err).find(run.says), std::string::npos) << command << "\n"
                                                                             << result.out << result.err;
    }
  }
}

TEST(ValidateCommand, WritesItsJsonReport) {
  const std::string path = hosttest::FreshFolder("validate-json") + "/report.json";
  const hosttest::QorfxResult result =
      hosttest::RunQorfx({"validate", Plugin("default"), "--only", "params.ranges", "--seed", "5", "--json", path});
  // The default plugin fails params.ranges, so exit code 1 is expected alongside a "failed" status
  // in the report.
  EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
  std::ifstream file(path);
  std::stringstream json;
  json << file.rdbuf();
  // Each field is matched as a substring, so key order and extra fields do not matter; renderer
  // and version are only checked to hold a string.
  for (const char* field : {R"("id": "XFLT")", R"("seed": 5)", R"("name": "params.ranges")", R"("status": "failed")",
                            R"("renderer": ")", R"("version": ")", R"(defaults to 1.5)"})
    EXPECT_NE(json.str().find(field), std::string::npos) << field << "\n" << json.str();
}

}  // namespace
