// Each planted fault is found by the validation test meant for it, and a plugin without one
// passes everything. The faults live in hostplugins/FaultPlugin.cpp, one library each.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "validate/Tests.h"
#include "validate/Validator.h"

namespace {

using validate::Status;

std::string FaultPlugin(const std::string& name) {
  return std::string(QORFX_FAULT_PLUGIN_DIR) + "/QorFXFault_" + name + ".so";
}

// Runs `only` (empty: every test but the one-off 4096x2160 frame), each in its own child process.
validate::Report Validate(const std::string& plugin, validate::RunResult& result,
                          const std::vector<std::string>& only = {}) {
  validate::Options options;
  options.pluginPath = plugin;
  options.strictness = 10;
  options.seed = 7;
  options.only = only;
  if (only.empty()) options.skip = {"picture.large"};
  // Long enough for any test of these small plugins on a busy machine; the hang needs a limit.
  options.timeoutSeconds = only.empty() ? 120.0 : 10.0;
  validate::Report report;
  std::string error;
  result = validate::Validate(options, report, error, nullptr, nullptr);
  EXPECT_TRUE(result == validate::RunResult::kNothingFailed || result == validate::RunResult::kSomeFailed) << error;
  return report;
}

const validate::Outcome* Find(const validate::Report& report, const std::string& name) {
  for (const validate::Outcome& o : report.tests)
    if (o.name == name) return &o;
  return nullptr;
}

std::string Describe(const validate::Outcome& o) {
  std::string text = o.name + " " + validate::StatusName(o.status);
  for (const std::string& d : o.details) text += "\n    " + d;
  return text;
}

struct PlantedFault {
  const char* plugin;
  const char* test;  // the test that must report it
  Status status;
  const char* mentions;  // what its report must name
};

// A crash's report carries the plugin's log up to it.
constexpr const char* kLastLog = "last log lines:\n  [Fault Effect] instance made";

// AddressSanitizer catches a bad read itself (already at the first index past the end) and ends
// the process with its report instead of a signal.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
constexpr const char* kCrash = "the plugin ended the process";
#else
constexpr bool kSanitized = false;
constexpr const char* kCrash = "signal";
#endif

const PlantedFault kFaults[] = {
    {"state", "gl.state", Status::kFailed, "blend: disabled -> enabled"},
    {"error", "gl.errors", Status::kFailed, "FF_PROCESS_OPENGL at defaults at 61x37 left GL error GL_INVALID_ENUM"},
    {"bad-index", "params.bad-index", Status::kCrashed, kCrash},
    {"null-struct", "life.null-structs", Status::kCrashed, "FF_SET_BEATINFO with a NULL struct"},
    {"overrun", "params.string-buffers", Status::kFailed, "FF_GET_PARAM_GROUP of parameter 0 \"Amount\" wrote past"},
    {"leak", "gl.objects", Status::kFailed, "30 steady frames made 30 textures"},
    {"hang", "life.time", Status::kTimedOut, "during a frame at 10^1"},
    {"crosstalk", "life.instances", Status::kFailed, "another instance's parameters changed"},
    {"default", "params.ranges", Status::kFailed, "parameter 0 \"Amount\" defaults to 1.5, outside its range"},
    {"display", "params.display", Status::kFailed, "shared between instances"},
    {"thumbnail", "params.thumbnail", Status::kFailed, "wrote past its 32 bytes"},
    {"nan", "picture.finite", Status::kFailed, "NaN or infinite with every parameter at its maximum"},
    {"grow", "gl.memory", Status::kFailed, "memory grows frame after frame"},
    {"visibility", "params.visibility", Status::kFailed,
     "parameter 0 \"Amount\" disappeared after setting parameter 1 \"Mode\", with no visibility event"},
};

// Test names and messages show the fault, not the record's bytes.
void PrintTo(const PlantedFault& fault, std::ostream* out) { *out << fault.plugin; }

class PlantedFaults : public ::testing::TestWithParam<PlantedFault> {};

TEST_P(PlantedFaults, AreReportedByTheirTest) {
  const PlantedFault& fault = GetParam();
  validate::RunResult result{};
  const validate::Report report = Validate(FaultPlugin(fault.plugin), result, {fault.test});
  EXPECT_EQ(result, validate::RunResult::kSomeFailed);
  const validate::Outcome* outcome = Find(report, fault.test);
  ASSERT_NE(outcome, nullptr);
  EXPECT_EQ(outcome->status, fault.status) << Describe(*outcome);
  std::string details;
  for (const std::string& d : outcome->details) details += d + "\n";
  EXPECT_NE(details.find(fault.mentions), std::string::npos) << Describe(*outcome);
  // Under AddressSanitizer the last lines are its own report of the crash, after the plugin's log.
  if (!kSanitized && fault.status == Status::kCrashed && std::string(fault.test) == "life.null-structs") {
    EXPECT_NE(details.find(kLastLog), std::string::npos) << Describe(*outcome);
  }
}

INSTANTIATE_TEST_SUITE_P(Validate, PlantedFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<PlantedFault>& info) {
                           std::string name = info.param.plugin;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

TEST(Validate, ACleanPluginPassesEveryTest) {
  validate::RunResult result{};
  const validate::Report report = Validate(FaultPlugin("clean"), result);
  EXPECT_EQ(result, validate::RunResult::kNothingFailed);
  EXPECT_EQ(report.pluginId, "XFLT");
  EXPECT_FALSE(report.renderer.empty());
  for (const validate::Outcome& o : report.tests) {
    // Nothing of these kinds to check in this plugin.
    if (o.name == "params.text" || o.name == "params.buffer" || o.name == "picture.large") continue;
    EXPECT_EQ(o.status, Status::kPassed) << Describe(o);
  }
}

TEST(Validate, ALibraryThatIsNoPluginOrAnUnknownNameRunsNothing) {
  validate::Options options;
  options.pluginPath = std::string(QORFX_FAULT_PLUGIN_DIR) + "/no-such-plugin.so";
  validate::Report report;
  std::string error;
  EXPECT_EQ(validate::Validate(options, report, error, nullptr, nullptr), validate::RunResult::kNotAPlugin);
  EXPECT_NE(error.find("no-such-plugin.so"), std::string::npos) << error;
  options.pluginPath = FaultPlugin("clean");
  options.only = {"gl.nothing"};
  EXPECT_EQ(validate::Validate(options, report, error, nullptr, nullptr), validate::RunResult::kUnknownName);
  EXPECT_NE(error.find("\"gl.nothing\""), std::string::npos) << error;
  EXPECT_TRUE(report.tests.empty());
}

}  // namespace
