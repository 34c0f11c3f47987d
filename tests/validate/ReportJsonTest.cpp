// The JSON report stays valid JSON whatever the findings hold: messages quote parameter names,
// span lines, and a plugin's log can carry any byte.
#include <gtest/gtest.h>

#include "validate/Validator.h"

namespace {

TEST(ReportJson, EscapesWhatFindingsHold) {
  validate::Report report;
  report.pluginPath = "C:\\plugins\\My \"Best\".dll";
  report.pluginId = "AB\tC";
  validate::Outcome outcome;
  outcome.name = "gl.state";
  outcome.status = validate::Status::kTimedOut;
  outcome.details = {"parameter 0 \"Amount\"\n  blend: disabled -> enabled", std::string("bell\x07")};
  report.tests.push_back(outcome);
  const std::string json = validate::ReportJson(report, "1.0");
  EXPECT_NE(json.find(R"("path": "C:\\plugins\\My \"Best\".dll")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("id": "AB\tC")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("parameter 0 \"Amount\"\n  blend: disabled -> enabled", "bell\u0007")"), std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("status": "timed-out")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("timed-out": 1)"), std::string::npos) << json;
  for (char ch : json) EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << json;
}

}  // namespace
