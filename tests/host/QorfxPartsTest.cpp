// qorfx with a plugin that uses the less common parts of the interface (tests/hostplugins/
// PartsPlugin.cpp): what it draws, the parameters it renames and hides, its option entries, the
// spectrum it is fed and its log, as `render`, `info` and `sheet` show them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QorfxProcess.h"
#include "media/ChildProcess.h"
#include "media/ImageIO.h"

namespace hosttest {
namespace {
namespace fs = std::filesystem;

const std::string kParts = QORFX_TEST_PARTS_PATH;

std::vector<float> Picture(const std::string& path, int& w, int& h) {
  std::vector<float> rgba;
  std::string error;
  EXPECT_TRUE(host::ReadPng(path, rgba, w, h, error)) << error;
  return rgba;
}

int LitPixels(const std::vector<float>& rgba) {
  int lit = 0;
  for (size_t i = 3; i < rgba.size(); i += 4) lit += rgba[i] > 0.0f ? 1 : 0;
  return lit;
}

TEST(QorfxParts, EachFrameStartsOnACleanTarget) {
  // Three points a frame and the one bright pixel: frame 30 holds those, not 31 frames' worth.
  const std::string folder = FreshFolder("parts_clean");
  const QorfxResult r = RunQorfx({"render", "--plugin", kParts, "--size", "32x16", "--frames", "31", "--out", folder});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  int w = 0, h = 0;
  EXPECT_EQ(LitPixels(Picture(folder + "/frame_0030.png", w, h)), 4);
  EXPECT_EQ(LitPixels(Picture(folder + "/frame_0000.png", w, h)), 4);
}

TEST(QorfxParts, AlphaAboveOneGivesOneColourInEveryOutput) {
  // The float output holds a pixel of colour (1, 0.5, 0.25) at alpha 2. A window's blending
  // clamps alpha to 1 and shows that colour; frames in straight alpha, flattened frames and the
  // contact sheet must show it too, not the colour divided by 2.
  const std::string folder = FreshFolder("parts_alpha");
  QorfxResult r = RunQorfx({"render", "--plugin", kParts, "--size", "32x16", "--frames", "1", "--out", folder + "/s"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunQorfx({"render", "--plugin", kParts, "--size", "32x16", "--frames", "1", "--out", folder + "/f", "--flatten",
                "#0000ff"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const float expected[4] = {1.0f, 0.5f, 0.25f, 1.0f};
  for (const char* file : {"/s/frame_0000.png", "/f/frame_0000.png"}) {
    SCOPED_TRACE(file);
    int w = 0, h = 0;
    const std::vector<float> picture = Picture(folder + file, w, h);
    ASSERT_EQ(w, 32);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(picture[c], expected[c], 1.0f / 255.0f) << c;
  }
  int w = 0, h = 0;
  const std::vector<float> sheet = Picture(folder + "/s/contact_sheet.png", w, h);
  bool found = false;
  for (size_t i = 0; i + 3 < sheet.size() && !found; i += 4)
    found = std::abs(sheet[i] - expected[0]) < 0.01f && std::abs(sheet[i + 1] - expected[1]) < 0.01f &&
            std::abs(sheet[i + 2] - expected[2]) < 0.01f;
  EXPECT_TRUE(found) << "the sheet shows the pixel in another colour";
}

TEST(QorfxParts, SheetChecksItsFileBeforeTheFirstTile) {
  const std::string folder = FreshFolder("parts_sheet");
  const std::string file = folder + "/notes.txt";
  std::ofstream(file) << "kept";
  struct Case {
    const char* what;
    std::string out;
    int exitCode;
  };
  const Case cases[] = {
      {"a folder that does not exist yet", folder + "/new/deeper/sheet.png", 0},
      {"a file where its folder should be", file + "/sheet.png", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string record = folder + "/record.txt";
    fs::remove(record);
    QorfxRun run;
    run.args = {"sheet",  "--plugin", kParts, "--rows", "Max Age", "--columns", "Max Age",
                "--tile", "8x8",      "--at", "0.1",    "--out",   c.out};
    run.environment = {{"QORFX_TEST_RECORD", record}};
    const QorfxResult r = RunQorfx(run);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(fs::exists(c.out), c.exitCode == 0);
    if (c.exitCode != 0) {
      EXPECT_NE(r.err.find("cannot write into"), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(record)) << "the plugin drew frames before the file was checked";
    }
  }
}

std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a plugin's record, one a frame, without their line ends.
std::vector<std::string> Lines(const std::string& path) {
  std::istringstream text(Text(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// The parts plugin rendered at 8x8 for `frames` frames with `args` added, writing what it gets
// each frame to `record`.
QorfxResult RenderParts(const std::string& record, int frames, const std::vector<std::string>& args) {
  QorfxRun run;
  run.args = {"render", "--plugin",     kParts, "--size", "8x8", "--frames", std::to_string(frames),
              "--out",  record + "_out"};
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.environment = {{"QORFX_TEST_RECORD", record}};
  return RunQorfx(run);
}

TEST(QorfxParts, AnOptionIsSetByTheIndexOrNameInfoShows) {
  // "Max Age" has entries 1/2, 1, 2, 4 and 16 beats, valued 0.5, 1, 2, 4, 16: an index and a
  // value are easily taken for each other.
  const QorfxResult info = RunQorfx({"info", kParts});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  for (const char* shown : {"3: 4 beats (value 4)  5 entries", "4: 16 beats (value 16)\n", "0: 1/2 beat (value 0.5)"})
    EXPECT_NE(info.out.find(shown), std::string::npos) << shown << "\n" << info.out;
  EXPECT_NE(info.out.find("audio: "), std::string::npos) << info.out;

  const std::string folder = FreshFolder("parts_option");
  struct Case {
    const char* setting;
    int exitCode;
    const char* sent;  // the value the plugin gets, or the message
  };
  const Case cases[] = {
      {"Max Age=4", 0, "age 16 "},
      {"max age=16 beats", 0, "age 16 "},
      {"Max Age=0", 0, "age 0.5 "},
      {"Max Age=16", 2, "16 is the value of entry 4"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const std::string record = folder + "/" + std::to_string(n++) + ".txt";
    const QorfxResult r = RenderParts(record, 1, {"--set", c.setting});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE((c.exitCode == 0 ? Text(record) : r.err).find(c.sent), std::string::npos) << r.err << Text(record);
  }
}

TEST(QorfxParts, AudioParametersGetTheSpectrumOfTheSound) {
  // A sine exactly on bin 20 of the 512-sample window a 256-value buffer gets (44100 Hz).
  const std::string folder = FreshFolder("parts_audio");
  const std::string sine = folder + "/sine.wav";
  std::string out, error;
  ASSERT_TRUE(host::RunForOutput({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                  "sine=frequency=1722.65625:sample_rate=44100:duration=2", "file:" + sine},
                                 out, error))
      << error;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* each;  // what every frame's record line holds
  };
  const Case cases[] = {
      {"a sine given as --audio", {"--audio", sine}, "rate 44100 loudest 20 "},
      {"no sound: silence", {}, "rate 44100 loudest 0 level 0 "},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string record = folder + "/" + std::to_string(n++) + ".txt";
    const QorfxResult r = RenderParts(record, 4, c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(record);
    for (const std::string& line : lines) EXPECT_NE(line.find(c.each), std::string::npos) << line;
    EXPECT_EQ(lines.size(), 4u);
  }
  // The sine's amplitude is ffmpeg's 1/8 of full scale: its bin says so.
  std::istringstream first(Text(folder + "/0.txt"));
  std::string word;
  double level = 0.0;
  while (first >> word && word != "level") {
  }
  first >> level;
  EXPECT_NEAR(level, 0.125, 0.01);
}

TEST(QorfxParts, ThePluginsOwnMessagesAreShownWithItsName) {
  const std::string folder = FreshFolder("parts_log");
  const QorfxResult r =
      RunQorfx({"render", "--plugin", kParts, "--size", "8x8", "--frames", "1", "--out", folder, "--set", "Rename"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("[Test Parts] instance made\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[Test Parts] renamed Level to Gain\n"), std::string::npos) << r.err;
}

TEST(QorfxParts, AtSetsAParameterOrFiresAnEventAtAFrame) {
  // "Rename" drops "Level" to 0.25 when it fires; fired at frame 1, frame 0 still has 0.5.
  const std::string folder = FreshFolder("parts_at");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::vector<const char*> frames;  // what each frame's record line holds, in order
    const char* message;
  };
  const Case cases[] = {
      {"an event and a value at later frames",
       {"--at", "1", "Rename", "--at", "2", "Max Age=1"},
       0,
       {"age 4 gain 0.5\n", "age 4 gain 0.25\n", "age 1 gain 0.25\n"},
       ""},
      {"a frame past the last",
       {"--at", "7", "Rename"},
       0,
       {"gain 0.5\n", "gain 0.5\n", "gain 0.5\n"},
       "\"Rename\" at frame 7 is past the last frame (2)"},
      {"a frame without its setting", {"--at", "1"}, 2, {}, "--at wants a frame and a NAME[=VALUE]"},
      {"an unknown name", {"--at", "1", "Nonsense"}, 2, {}, "--at: "},
      {"a value left out", {"--at", "1", "Max Age"}, 2, {}, "--at: --set wants NAME=VALUE, got \"Max Age\""},
      {"a buffer",
       {"--at", "1", "Sound=1"},
       2,
       {},
       "\"Sound\" is a buffer parameter, which cannot be set from the command line"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string record = folder + "/" + std::to_string(n++) + ".txt";
    const QorfxResult r = RenderParts(record, 3, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    const std::vector<std::string> got = Lines(record);
    ASSERT_EQ(got.size(), c.frames.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NE((got[i] + "\n").find(c.frames[i]), std::string::npos) << got[i];
  }
}

TEST(QorfxParts, AFolderGivenAsInputIsCalledAFolder) {
  const std::string folder = FreshFolder("input_folder");
  const QorfxResult r = RunQorfx({"render", "--input", folder, "--out", folder + "/out", "--frames", "1"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("the input " + folder + " is a folder"), std::string::npos) << r.err;
}

TEST(QorfxParts, SheetTakesAtForEveryTile) {
  // --at with one value is the moment (4 frames at 0.1 s and 30 fps); with two, a frame's event.
  const std::string folder = FreshFolder("parts_sheet_at");
  const std::string record = folder + "/record.txt";
  QorfxRun run;
  run.args = {"sheet",
              "--plugin",
              kParts,
              "--rows",
              "Max Age",
              "--columns",
              "Max Age",
              "--tile",
              "8x8",
              "--at",
              "0.1",
              "--at",
              "2",
              "Rename",
              "--at",
              "9",
              "Rename",
              "--out",
              folder + "/sheet.png"};
  run.environment = {{"QORFX_TEST_RECORD", record}};
  const QorfxResult r = RunQorfx(run);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("\"Rename\" at frame 9 is past the last frame (3)"), std::string::npos) << r.err;
  const std::vector<std::string> got = Lines(record);
  ASSERT_EQ(got.size(), 25u * 4u) << "4 frames in each of 25 tiles";
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NE(got[i].find(i % 4 < 2 ? "gain 0.5" : "gain 0.25"), std::string::npos) << i << ": " << got[i];
}

}  // namespace
}  // namespace hosttest
