// The session any program drives a plugin through (render, a live window, the tests): host
// time and inputs come from it, so every program sends the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ffglhost/EffectSession.h"

namespace host {
namespace {

// Returns each line without its newline. A file that cannot be opened gives an empty list.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(SessionHosting, AMixerGetsBothInputsAndEveryFrameItsHostTime) {
  const std::string record = testing::TempDir() + "qorfx_session_" + std::to_string(getpid()) + ".txt";
  // The record file is removed first, so the check below sees only this run's lines.
  std::remove(record.c_str());
  setenv("QORFX_TEST_RECORD", record.c_str(), 1);
  EffectSession session;
  SessionOptions options;
  options.pluginPath = QORFX_TEST_MIXER_PATH;
  options.width = 8;
  options.height = 4;
  options.startSeconds = 1.0;
  // Start 1.0 s at 50 fps gives host times 1000, 1020 and 1040 ms for frames 0 to 2. Each frame
  // adds 1000 / 50 = 20 ms.
  options.fps = 50.0;
  ASSERT_TRUE(session.Open(options)) << session.Error();
  EXPECT_EQ(session.MinInputs(), 2u);
  EXPECT_EQ(session.MaxInputs(), 2u);
  EXPECT_FALSE(session.UseInputs(1)) << "fewer than the plugin needs";
  ASSERT_TRUE(session.UseInputs(2));

  std::vector<float> red(8 * 4 * 4, 0.0f);
  std::vector<float> green(8 * 4 * 4, 0.0f);
  // Each pixel is four floats. Red sets channels 0 and 3, green sets channels 1 and 3, so both
  // inputs are opaque.
  for (size_t i = 0; i < red.size(); i += 4) {
    red[i] = red[i + 3] = 1.0f;
    green[i + 1] = green[i + 3] = 1.0f;
  }
  ASSERT_TRUE(session.UploadInputAt(0, red, 8, 4));
  ASSERT_TRUE(session.UploadInputAt(1, green, 8, 4));
  // Index 2 is past the two inputs chosen by UseInputs(2), so it must be refused.
  EXPECT_FALSE(session.UploadInputAt(2, green, 8, 4));
  std::vector<float> output;
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(session.RenderInputs(output)) << frame;
  session.Close();
  unsetenv("QORFX_TEST_RECORD");

  EXPECT_EQ(ReadLines(record),
            (std::vector<std::string>{"time 1000", "process 2", "time 1020", "process 2", "time 1040", "process 2"}));
  ASSERT_EQ(output.size(), red.size());
  // Floats sit at (row * 8 + column) * 4 + channel. Pixel (1,1) lies in the left half of the
  // 8-wide output and pixel (6,1) in the right half.
  EXPECT_EQ(output[(1 * 8 + 1) * 4 + 0], 1.0f) << "left: the first input";
  EXPECT_EQ(output[(1 * 8 + 6) * 4 + 1], 1.0f) << "right: the second input";
  EXPECT_EQ(output[(1 * 8 + 6) * 4 + 0], 0.0f);
}

}  // namespace
}  // namespace host
