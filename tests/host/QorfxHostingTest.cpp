// qorfx as a host of any FFGL 2.x plugin, seen through small plugins of each type that record
// what the host sends them: host time before every frame, inputs by the plugin's own counts,
// thumbnails, a folder of plugins listed, and plugins with other people's habits: one that
// aborts, one with its own copy of a library qorfx links, one with the SDK's string answers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QorfxProcess.h"
#include "ffglhost/PluginHost.h"
#include "media/ImageIO.h"

namespace hosttest {
namespace {
namespace fs = std::filesystem;

const std::string kEffect = QORFX_TEST_EFFECT_PATH;
const std::string kSource = QORFX_TEST_SOURCE_PATH;
const std::string kMixer = QORFX_TEST_MIXER_PATH;

struct Recorded {
  std::vector<double> times;          // each FF_SET_TIME, in the order sent
  std::vector<int> inputs;            // input count of each frame
  int thumbnails = 0;                 // thumbnail requests
  std::vector<std::string> sequence;  // "time" / "process" / "thumbnail" in order
};

// Runs qorfx with a recording plugin and reads back what the plugin was sent.
QorfxResult RunRecorded(const std::string& name, std::vector<std::string> args, Recorded& recorded) {
  const std::string record = FreshFolder(name) + "/record.txt";
  QorfxRun run;
  run.args = std::move(args);
  run.environment = {{"QORFX_TEST_RECORD", record}};
  const QorfxResult r = RunQorfx(run);
  recorded = Recorded();
  std::ifstream in(record);
  std::string what;
  double value = 0.0;
  while (in >> what >> value) {
    recorded.sequence.push_back(what);
    if (what == "time") recorded.times.push_back(value);
    if (what == "process") recorded.inputs.push_back(static_cast<int>(value));
    if (what == "thumbnail") ++recorded.thumbnails;
  }
  return r;
}

std::string WriteFlatPng(const std::string& path, float r, float g, float b) {
  const int w = 16;
  const int h = 8;
  std::vector<float> rgba(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = r;
    rgba[i + 1] = g;
    rgba[i + 2] = b;
    rgba[i + 3] = 1.0f;
  }
  EXPECT_TRUE(host::WritePng(path, host::ImageView(rgba, w, h)));
  return path;
}

TEST(QorfxHosting, HostTimeIsSentInMillisecondsBeforeEveryFrameOneFrameApart) {
  const struct {
    std::vector<std::string> extra;
    double fps;
    double startMs;
    int frames;  // frames run, warm-up included
  } cases[] = {
      {{"--fps", "25"}, 25.0, 0.0, 3},
      {{"--fps", "30", "--start", "2.5"}, 30.0, 2500.0, 3},
      {{"--fps", "24", "--warmup", "2"}, 24.0, 0.0, 5},
      {{}, 30.0, 0.0, 3},  // the default rate with no video input
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", "--plugin", kSource,    "--out", FreshFolder("time_out"),
                                     "--size", "32x18",    "--frames", "3"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Recorded rec;
    const QorfxResult r = RunRecorded("time", args, rec);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(rec.times.size(), static_cast<size_t>(c.frames)) << r.err;
    for (size_t n = 0; n < rec.times.size(); ++n)
      EXPECT_NEAR(rec.times[n], c.startMs + 1000.0 * static_cast<double>(n) / c.fps, 1e-6) << "frame " << n;
    // Each frame's time arrives before that frame, never after it.
    for (size_t i = 0; i + 1 < rec.sequence.size(); i += 2) {
      EXPECT_EQ(rec.sequence[i], "time") << i;
      EXPECT_EQ(rec.sequence[i + 1], "process") << i;
    }
  }
}

TEST(QorfxHosting, InputsFollowThePluginsOwnCounts) {
  const std::string folder = FreshFolder("inputs");
  const std::string red = WriteFlatPng(folder + "/red.png", 1.0f, 0.0f, 0.0f);
  const std::string blue = WriteFlatPng(folder + "/blue.png", 0.0f, 0.0f, 1.0f);
  const struct {
    std::string plugin;
    std::vector<std::string> inputs;
    int code;
    const char* says;  // on the error stream; empty for a render that succeeds
    int inputsEachFrame;
  } cases[] = {
      {kSource, {}, 0, "", 0},
      {kSource, {red}, 2, "is a source: it draws its own picture and takes no --input", 0},
      {kEffect, {}, 0, "", 1},  // the built-in performer
      {kEffect, {red}, 0, "", 1},
      {kEffect, {red, blue}, 2, "takes at most 1 input", 0},
      {kMixer, {}, 2, "needs 2 inputs: give --input 2 times", 0},
      {kMixer, {red}, 2, "needs 2 inputs: give --input 2 times, in order (got 1)", 0},
      {kMixer, {red, blue}, 0, "", 2},
      {kMixer, {red, blue, red}, 2, "takes at most 2 input", 0},
  };
  for (const auto& c : cases) {
    const std::string out = FreshFolder("inputs_out");
    std::vector<std::string> args = {"render", "--plugin", c.plugin, "--out", out, "--frames", "2", "--size", "32x18"};
    for (const std::string& input : c.inputs) args.insert(args.end(), {"--input", input});
    Recorded rec;
    const QorfxResult r = RunRecorded("inputs_record", args, rec);
    const std::string line = fs::path(c.plugin).filename().string() + " with " + std::to_string(c.inputs.size());
    EXPECT_EQ(r.exitCode, c.code) << line << "\n" << r.err;
    if (c.code != 0) {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << line << "\n" << r.err;
      EXPECT_TRUE(rec.inputs.empty()) << line << ": refused before any frame";
      EXPECT_TRUE(FilesIn(out).empty()) << line << ": nothing written";
    } else {
      EXPECT_EQ(rec.inputs, std::vector<int>(2, c.inputsEachFrame)) << line;
    }
  }
}

TEST(QorfxHosting, AMixerGetsItsInputsInTheOrderGiven) {
  const std::string folder = FreshFolder("mixer");
  const std::string red = WriteFlatPng(folder + "/red.png", 1.0f, 0.0f, 0.0f);
  const std::string blue = WriteFlatPng(folder + "/blue.png", 0.0f, 0.0f, 1.0f);
  const QorfxResult r = RunQorfx(
      {"render", "--plugin", kMixer, "--input", red, "--input", blue, "--out", folder + "/out", "--frames", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<float> rgba;
  int w = 0;
  int h = 0;
  std::string error;
  ASSERT_TRUE(host::ReadPng(folder + "/out/frame_0000.png", rgba, w, h, error)) << error;
  ASSERT_EQ(w, 16) << "the output takes the first input's size";
  const auto at = [&](int x, int c) { return rgba[(static_cast<size_t>(h / 2) * w + x) * 4 + c]; };
  EXPECT_EQ(at(2, 0), 1.0f) << "left half: the first input";
  EXPECT_EQ(at(2, 2), 0.0f);
  EXPECT_EQ(at(w - 3, 0), 0.0f) << "right half: the second input";
  EXPECT_EQ(at(w - 3, 2), 1.0f);
  // The summary counts in good English and names every input.
  EXPECT_EQ(r.out.rfind("rendered 1 frame of 16x", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("red.png"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" and "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("blue.png"), std::string::npos) << r.out;
}

TEST(QorfxHosting, TheThumbnailIsShownAndWrittenPixelForPixel) {
  const QorfxResult source = RunQorfx({"info", kSource});
  ASSERT_EQ(source.exitCode, 0) << source.err;
  EXPECT_NE(source.out.find("thumbnail       4x2"), std::string::npos) << source.out;
  const QorfxResult mixer = RunQorfx({"info", kMixer});
  EXPECT_NE(mixer.out.find("thumbnail       none"), std::string::npos) << mixer.out;

  const std::string folder = FreshFolder("thumbnail");
  const std::string png = folder + "/thumb.png";
  const QorfxResult written = RunQorfx({"thumbnail", kSource, "--out", png});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  std::vector<float> rgba;
  int w = 0;
  int h = 0;
  std::string error;
  ASSERT_TRUE(host::ReadPng(png, rgba, w, h, error)) << error;
  ASSERT_EQ(w, 4);
  ASSERT_EQ(h, 2);
  // The plugin's words are 0xRRGGBBAA with red = 60·x and green = 200·y, top row first; ReadPng
  // gives rows bottom first.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const float* p = &rgba[(static_cast<size_t>(1 - y) * 4 + x) * 4];
      EXPECT_NEAR(p[0], 60.0f * x / 255.0f, 1e-4f) << x << "," << y;
      EXPECT_NEAR(p[1], 200.0f * y / 255.0f, 1e-4f) << x << "," << y;
      EXPECT_NEAR(p[2], 64.0f / 255.0f, 1e-4f);
      EXPECT_EQ(p[3], 1.0f);
    }

  const struct {
    std::vector<std::string> args;
    int code;
    const char* says;
  } refusals[] = {
      {{"thumbnail", kMixer, "--out", folder + "/m.png"}, 1, "offers no thumbnail"},
      {{"thumbnail", kSource, "--out", folder + "/t.jpg"}, 2, "must end in .png"},
      {{"thumbnail", kSource, "--out", png}, 1, "exists"},
  };
  for (const auto& c : refusals) {
    const QorfxResult r = RunQorfx(c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.args[3] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(folder + "/m.png"));
}

TEST(QorfxHosting, ListShowsEveryPluginInAFolderAndWhyOthersFailed) {
  const std::string folder = FreshFolder("plugins");
  // The aborting plugin sorts first: the others are still listed after it.
  for (const std::string& plugin : {kEffect, kSource, kMixer, std::string(QORFX_TEST_ABORTING_PATH)})
    fs::copy_file(plugin, folder + "/" + fs::path(plugin).filename().string());
  { std::ofstream(folder + "/broken.so") << "not a library"; }
  { std::ofstream(folder + "/readme.txt") << "not a plugin either, and not tried"; }

  const QorfxResult r = RunQorfx({"list", folder});
  EXPECT_EQ(r.exitCode, 1) << "a file that failed is reported in the exit code too\n" << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  const struct {
    const char* file;
    std::vector<const char*> cells;
  } expected[] = {
      {"QorFXTest_effect.so", {"Test Effect", "XTEF", "effect", "3.7", " 1"}},
      {"QorFXTest_mixer.so", {"Test Mixer", "XTMX", "mixer", "3.7", " 2"}},
      {"QorFXTest_source.so", {"Test Source", "XTSR", "source", "3.7", " 0"}},
  };
  for (const auto& e : expected) {
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const std::string& l) { return l.rfind(e.file, 0) == 0; });
    ASSERT_NE(row, rows.end()) << e.file << "\n" << r.out;
    for (const char* cell : e.cells) EXPECT_NE(row->find(cell), std::string::npos) << *row;
  }
  EXPECT_NE(r.out.find("failed to load (2)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("broken.so: cannot load"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("QorFXTest_aborting.so: crashed while loading: signal 6"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("readme.txt"), std::string::npos) << r.out;

  EXPECT_EQ(RunQorfx({"list", folder + "/none"}).exitCode, 1);
}

TEST(QorfxHosting, APluginIsTheFileNamedAndReachesItsOwnSymbols) {
  // AddressSanitizer's runtime refuses RTLD_DEEPBIND, so its builds load plugins without it and
  // the plugin's calls reach qorfx's copy of stb (level 8) there.
#if defined(__SANITIZE_ADDRESS__)
  const char* const kOwnStb = "stb level 8 [XTST]";
#else
  const char* const kOwnStb = "stb level 3 [XTST]";
#endif
  const struct {
    const char* what;
    std::string plugin;
    std::string folder;  // where qorfx runs
    const char* says;
  } cases[] = {
      {"a bare file name in the plugin's folder", fs::path(kEffect).filename().string(),
       fs::path(kEffect).parent_path().string(), "Test Effect [XTEF]"},
      {"a plugin with its own copy of a library qorfx links (stb)", QORFX_TEST_OWNSTB_PATH, "", kOwnStb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QorfxRun run;
    run.args = {"info", c.plugin};
    run.workingDirectory = c.folder;
    const QorfxResult r = RunQorfx(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << r.out;
  }
}

TEST(QorfxHosting, EveryStringAPluginAnswersIsReadWithinBounds) {
  // The plugin formats float displays into one shared 16-byte buffer (no terminator when full)
  // and answers a text parameter's display with the failure sentinel, as the SDK does.
  host::PluginHost plugin;
  ASSERT_TRUE(plugin.Load(QORFX_TEST_PANEL_PATH)) << plugin.Error();
  const std::vector<host::ParameterInfo> parameters = plugin.GetParameters();
  ASSERT_EQ(parameters.size(), 8u);
  EXPECT_EQ(parameters[5].defaultText, "hello");
  const FFGLViewportStruct viewport{0, 0, 8, 8};
  const FFInstanceID instance = plugin.Instantiate(viewport);
  ASSERT_NE(instance, nullptr);
  const struct {
    uint32_t index;
    std::optional<std::string> display;
  } cases[] = {
      {0, "0.600000"},
      {4, "0.50000000000000"},  // all 16 bytes, nothing of what follows them
      {5, std::nullopt},        // the sentinel is no string
      {8, std::nullopt},        // no such parameter
  };
  for (const auto& c : cases) EXPECT_EQ(plugin.GetDisplay(instance, c.index), c.display) << c.index;
  EXPECT_EQ(plugin.GetText(instance, 5), "hello");

  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(host::ReadPluginString(unterminated, sizeof unterminated), "abcd");
  EXPECT_EQ(host::ReadPluginString("ab\0cd", 5), "ab");
  EXPECT_EQ(host::ReadPluginString(nullptr, 16), std::nullopt);
  EXPECT_EQ(host::ReadPluginString(reinterpret_cast<const void*>(uintptr_t{0xFFFFFFFFu}), 16), std::nullopt);
  EXPECT_TRUE(plugin.Deinstantiate(instance));
}

}  // namespace
}  // namespace hosttest
