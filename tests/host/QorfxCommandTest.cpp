// The qorfx tool as its users meet it: exit codes, messages, files on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "QorfxProcess.h"
#include "media/ImageIO.h"
#include "support/host/PngReader.h"

namespace hosttest {
namespace {
namespace fs = std::filesystem;

// Counts newline characters, so a message without a final newline counts as 0 lines. "one line"
// below means exactly one '\n'.
int CountLines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// `rfind(prefix, 0) == 0` only matches the prefix at position 0. Files that start with
// `.qorfx-partial-` are the tool's unfinished writes.
bool HasTemporaryFiles(const std::string& folder) {
  for (const std::string& name : FilesIn(folder))
    if (name.rfind(".qorfx-partial-", 0) == 0) return true;
  return false;
}

// Exit code 0 is success, 2 a rejected command line and 1 a failure while running, such as a
// missing file. Each rejection must name the option at fault. Comma decimals ("0,5"), trailing
// junk ("12abc", "12O" with a letter O) and NaN are refused. Sizes too large for any integer name
// the OpenGL limit (GL_MAX_); 100000 fits an integer and gets "limit of". A near-miss parameter
// name is answered with the real one in quotes.
TEST(QorfxCommand, ExitCodesAndMessagesNameTheOption) {
  const struct {
    std::vector<std::string> args;
    int code;
    const char* says;  // in the output or the error stream
  } cases[] = {
      {{"--version"}, 0, "qorfx 1.0"},
      {{"--help"}, 0, "render"},
      {{"render", "--help"}, 0, "--splash-at"},
      {{"render", "--help"}, 0, "no PNG frames are written"},
      {{"render", "--help"}, 0, "in milliseconds"},
      {{"render", "--start", "-1"}, 2, "--start"},
      {{"list"}, 2, "DIR"},
      {{"thumbnail"}, 2, "--out"},
      {{}, 2, "subcommand"},
      {{"render", "--bogus"}, 2, "--bogus"},
      {{"render", "--frames"}, 2, "--frames"},
      {{"render", "--frames", "0,5"}, 2, "--frames"},
      {{"render", "--frames", "12abc"}, 2, "--frames"},
      {{"render", "--frames", "0"}, 2, "--frames"},
      {{"render", "--fps", "0,5"}, 2, "--fps"},
      {{"render", "--fps", "0.5abc"}, 2, "--fps"},
      {{"render", "--fps", "nan"}, 2, "--fps"},
      {{"render", "--warmup", "-1"}, 2, "--warmup"},
      {{"render", "--bpm", "12O"}, 2, "--bpm"},
      {{"render", "--splash-at", "3,,4"}, 2, "--splash-at"},
      {{"render", "--flatten", "#12345"}, 2, "--flatten"},
      {{"render", "--video", "clip.avi"}, 2, "--video"},
      {{"render", "--size", "640x360x"}, 2, "--size"},
      {{"render", "--size", "640"}, 2, "--size"},
      {{"render", "--size", "0x10"}, 2, "--size"},
      {{"render", "--size", "64x-36"}, 2, "--size"},
      {{"render", "--size", "99999999999999999999x10"}, 2, "GL_MAX_"},
      {{"render", "--size", "64x4294967360"}, 2, "GL_MAX_"},
      {{"render", "--size", "100000x10"}, 2, "limit of"},
      {{"render", "--set", "Watr Amount=0.5"}, 2, "\"Water Amount\""},
      {{"render", "--set", "Water Amount=2"}, 2, "0 to 1"},
      {{"render", "--set", "Water Amount=0,5"}, 2, "Water Amount"},
      {{"render", "--set", "Style=Lava"}, 2, "Mercury"},
      {{"render", "--set", "Water Amount"}, 2, "--set: --set wants NAME=VALUE, got \"Water Amount\""},
      {{"sheet", "--tile", "x"}, 2, "--tile"},
      {{"sheet", "--rows", "Water Amount"}, 2, "--rows"},
      {{"info", "/nonexistent/plugin.so"}, 1, "/nonexistent/plugin.so"},
      {{"render", "--input", "/nonexistent/take.png"}, 1, "/nonexistent/take.png"},
  };
  for (const auto& c : cases) {
    std::string line;
    // Joined with spaces only to label a failure message.
    for (const std::string& a : c.args) line += a + " ";
    const QorfxResult r = RunQorfx(c.args);
    EXPECT_EQ(r.exitCode, c.code) << line << "\n" << r.out << r.err;
    // Both streams are searched, because a case does not say which one carries the text.
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << line << "\n" << r.out << r.err;
    // A failed run must never print the success word "rendered".
    if (c.code != 0) {
      EXPECT_EQ(r.out.find("rendered"), std::string::npos) << line;
    }
  }
}

TEST(QorfxCommand, AFullDiskFailsWithOneLineAndLeavesNoPartialFile) {
  const std::string out = FreshFolder("full_disk");
  QorfxRun run;
  run.args = {"render", "--out", out, "--frames", "6", "--size", "96x54"};
  // The child's file size limit makes a write past 6000 bytes fail part way through the frames.
  run.fileSizeLimit = 6000;  // room for a frame or two, not for six
  const QorfxResult r = RunQorfx(run);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, "") << "no success message";
  // The failure is reported in exactly one line, with the file path and the system's own reason
  // for a file over the size limit.
  EXPECT_EQ(CountLines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("cannot write " + out + "/frame_"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << "the system's reason: " << r.err;
  // The interrupted write must not stay behind as a partial file.
  EXPECT_FALSE(HasTemporaryFiles(out));
  // Any frame that did get written must be whole: it decodes at the full width of 96.
  for (const std::string& name : FilesIn(out)) {
    if (name.rfind("frame_", 0) != 0) continue;
    EXPECT_EQ(LoadPng(out + "/" + name).width, 96) << name << " is complete";
  }
}

TEST(QorfxCommand, AnInterruptedRenderStopsAfterTheFrameAndExitsAsShellsExpect) {
  // A count no render reaches: the render must start at once and hold its memory flat, not
  // prepare per-frame work for all of it first.
  const struct {
    int signal;
    int code;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto& c : cases) {
    const std::string out = FreshFolder("interrupted");
    QorfxRun run;
    // With this count the frame names are padded to 11 digits, against 4 for the small counts
    // elsewhere in this file, which is why the wait below looks for frame_00000000003.png.
    run.args = {"render", "--out", out, "--frames", "99999999999", "--size", "64x36"};
    run.whileRunning = [&](int pid) {
      // The wait is capped at 60 s and the signal is sent anyway, so a stalled render still ends
      // the test.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!fs::exists(out + "/frame_00000000003.png") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // `whileRunning` is given the child's pid while the render runs.
      kill(pid, c.signal);
    };
    const QorfxResult r = RunQorfx(run);
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    int frames = 0;
    for (const std::string& name : FilesIn(out)) {
      if (name.rfind("frame_", 0) != 0) continue;
      ++frames;
      // Every frame file is checked to be a full 36-row PNG, so none is cut short by the signal.
      EXPECT_EQ(LoadPng(out + "/" + name).height, 36) << name;
    }
    // Frame 3 on disk implies frames 0 to 3, so at least four.
    EXPECT_GE(frames, 4);
    // The count in the message must equal the files on disk.
    EXPECT_NE(r.err.find("interrupted; " + std::to_string(frames) + " complete frames"), std::string::npos) << r.err;
    // The contact sheet is still written after an interruption.
    EXPECT_TRUE(fs::exists(out + "/contact_sheet.png")) << "the sheet shows what was made";
    EXPECT_FALSE(HasTemporaryFiles(out));
  }
}

TEST(QorfxCommand, AnInputBeyondTheGlLimitIsScaledDownToTheGivenSize) {
  // Wider than any texture this OpenGL takes (llvmpipe: 16384), yet a small file.
  const std::string folder = FreshFolder("huge_input");
  const int wide = 40000;
  // 40000 x 2 pixels, all white (every channel 1.0), so the PNG stays small despite its width.
  std::vector<float> rgba(static_cast<size_t>(wide) * 2 * 4, 1.0f);
  ASSERT_TRUE(host::WritePng(folder + "/wide.png", host::ImageView(rgba, wide, 2)));
  // Without --size the input is refused with exit 1 and a hint to scale it down.
  const QorfxResult refused = RunQorfx({"render", "--input", folder + "/wide.png", "--out", folder + "/a"});
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_NE(refused.err.find("give --size to scale it down"), std::string::npos) << refused.err;
  const QorfxResult scaled =
      RunQorfx({"render", "--input", folder + "/wide.png", "--size", "80x2", "--frames", "1", "--out", folder + "/b"});
  ASSERT_EQ(scaled.exitCode, 0) << scaled.err;
  EXPECT_EQ(LoadPng(folder + "/b/frame_0000.png").width, 80);
}

TEST(QorfxCommand, AFailedRenderLeavesNoRecordBehind) {
  // The first frame cannot be written: the folder the render made goes again, record and all.
  const std::string parent = FreshFolder("failed_early");
  const std::string out = parent + "/renders";
  QorfxRun run;
  run.args = {"render", "--out", out, "--frames", "3", "--size", "96x54"};
  // 200 bytes is too little even for the first frame.
  run.fileSizeLimit = 200;
  const QorfxResult r = RunQorfx(run);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // On failure, the message gives the number of files left behind.
  EXPECT_FALSE(fs::exists(out)) << "left: " << (fs::exists(out) ? FilesIn(out).size() : 0) << " file(s)";

  // In a folder that was there, only the record goes; the user's files stay.
  { std::ofstream(parent + "/notes.txt") << "mine"; }
  run.args = {"render", "--out", parent, "--frames", "3", "--size", "96x54"};
  const QorfxResult again = RunQorfx(run);
  EXPECT_EQ(again.exitCode, 1) << again.err;
  // Only notes.txt remains: no frames and no .qorfx-render record.
  EXPECT_EQ(FilesIn(parent), std::vector<std::string>{"notes.txt"});
}

TEST(QorfxCommand, AFolderOfAnEarlierRenderIsRefusedOrReplacedWithNothingElseTouched) {
  const std::string out = FreshFolder("mixed");
  const std::vector<std::string> small = {"render", "--out", out, "--size", "32x18"};
  auto args = [&](std::vector<std::string> more) {
    std::vector<std::string> all = small;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // A finished render of three frames makes this folder one that holds an earlier render.
  ASSERT_EQ(RunQorfx(args({"--frames", "3"})).exitCode, 0);
  { std::ofstream(out + "/notes.txt") << "mine"; }
  { std::ofstream(out + "/frame_0002.png.bak") << "mine too"; }

  // Writing into an earlier render's folder without --overwrite is refused with exit 1, and the
  // message points to --overwrite.
  const QorfxResult refused = RunQorfx(args({"--frames", "2"}));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("--overwrite"), std::string::npos) << refused.err;
  EXPECT_TRUE(fs::exists(out + "/frame_0002.png")) << "a refusal changes nothing";

  // The folder's own frames as input are a usage error (exit 2), even with --overwrite.
  const QorfxResult ownInput = RunQorfx(args({"--input", out + "/frame_%04d.png", "--overwrite"}));
  EXPECT_EQ(ownInput.exitCode, 2) << "its own frames as input: " << ownInput.err;
  EXPECT_TRUE(fs::exists(out + "/frame_0002.png"));

  // With --overwrite the new two-frame render replaces the earlier one, so the old frame_0002.png
  // goes. The user's notes.txt and the .bak file stay, and .qorfx-render is the tool's record of
  // the render.
  const QorfxResult replaced = RunQorfx(args({"--frames", "2", "--overwrite"}));
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{".qorfx-render", "contact_sheet.png", "frame_0000.png",
                                                    "frame_0001.png", "frame_0002.png.bak", "notes.txt"}));
}

TEST(QorfxCommand, FramesKeepStraightAlphaAndFlattenOnRequest) {
  const std::string straight = FreshFolder("straight");
  const std::string flat = FreshFolder("flat");
  // A transparent background gives fully transparent pixels, and the water's edges give partly
  // transparent ones.
  const std::vector<std::string> common = {
      "render", "--frames", "3", "--size", "96x54", "--set", "Background=Transparent"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = common;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  ASSERT_EQ(RunQorfx(with({"--out", straight})).exitCode, 0);
  // --flatten with 0,0,0 puts each frame over black.
  ASSERT_EQ(RunQorfx(with({"--out", flat, "--flatten", "0,0,0"})).exitCode, 0);
  const Png s = LoadPng(straight + "/frame_0002.png");
  const Png f = LoadPng(flat + "/frame_0002.png");
  ASSERT_EQ(s.width, 96);
  ASSERT_EQ(f.width, 96);
  // Over black, a flattened pixel is the premultiplied colour: straight colour times alpha.
  int partial = 0;
  int transparent = 0;
  for (int row = 0; row < s.height; ++row) {
    for (int x = 0; x < s.width; ++x) {
      const uint8_t* p = s.At(x, row);
      const uint8_t* q = f.At(x, row);
      // Every flattened pixel is opaque.
      EXPECT_EQ(q[3], 255);
      transparent += p[3] == 0;
      // Only partly transparent pixels tell straight from premultiplied colour; at alpha 0 or 255
      // both agree.
      if (p[3] == 0 || p[3] == 255) continue;
      ++partial;
      for (int c = 0; c < 3; ++c) {
        // Half a step from each of three roundings: straight colour (times alpha <= 1), alpha
        // (times straight colour <= 1) and the flattened colour. A premultiplied file is off by
        // colour x (1 - alpha), far more at the edges.
        ASSERT_NEAR(p[c] * p[3] / 255.0, q[c], 1.5) << x << "," << row << " channel " << c;
      }
    }
  }
  EXPECT_GT(partial, 20) << "the water's edges are partly transparent";
  EXPECT_GT(transparent, s.width * s.height / 4) << "the transparent background stays transparent";
  // The checkerboard is the contact sheet's alone.
  EXPECT_EQ(LoadPng(straight + "/contact_sheet.png").At(0, 40)[3], 255);
}

TEST(QorfxCommand, FpsSetsBothClocksWhateverTheEnvironmentSays) {
  // Returns the raw bytes of the fourth frame and the error stream, so two renders can be compared
  // byte for byte.
  auto render = [](const std::string& name, const std::string& fps, const std::string& environmentStep) {
    const std::string out = FreshFolder(name);
    QorfxRun run;
    run.args = {"render", "--out", out, "--frames", "4", "--size", "64x36", "--fps", fps};
    // The variable is set only in the child's environment.
    run.environment = {{"FXQOR_FIXED_DT", environmentStep}};
    QorfxResult r = RunQorfx(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(out + "/frame_0003.png", std::ios::binary);
    return std::make_pair(std::string(std::istreambuf_iterator<char>(in), {}), r.err);
  };
  const auto a = render("clock_a", "30", "0.01");
  const auto b = render("clock_b", "30", "0.09");
  // The same --fps under different FXQOR_FIXED_DT values gives identical bytes.
  EXPECT_EQ(a.first, b.first) << "--fps overrides FXQOR_FIXED_DT";
  const auto c = render("clock_c", "20", "0.01");
  EXPECT_NE(a.first, c.first) << "--fps changes the step";
  // Below 10 fps the plugin's step stops at 0.1 s; the performer's stops with it.
  const auto slow = render("clock_slow", "5", "0.01");
  const auto ten = render("clock_ten", "10", "0.01");
  EXPECT_EQ(slow.first, ten.first);
  // The tool mentions the 0.1 s cap only when it applies: at 5 fps but not at 10.
  EXPECT_NE(slow.second.find("0.1 s"), std::string::npos) << slow.second;
  EXPECT_EQ(ten.second.find("0.1 s"), std::string::npos) << ten.second;
}

TEST(QorfxCommand, SetReachesParametersByWhatTheUserSees) {
  // The probe fills its output with its "Fill" colour unless disabled; text and events must not
  // upset it.
  const struct {
    std::vector<std::string> settings;
    int r, g, b;
  } cases[] = {
      {{"fill=#ff8000"}, 255, 128, 0},
      {{"Fill=0,0.5,1"}, 0, 128, 255},
      {{"FILL=1,1,0", "Caption=hello, world = 1", "Kick", "Mode=c", "Enabled=on", "Level=-1"}, 255, 255, 0},
      {{"Fill_green=0.25", "Mode=0", "Enabled=true"}, 64, 64, 191},
  };
  for (const auto& c : cases) {
    const std::string out = FreshFolder("probe_set");
    std::vector<std::string> args = {"render",   "--plugin", QORFX_PROBE_PATH, "--out", out,
                                     "--frames", "1",        "--size",         "16x8"};
    for (const std::string& s : c.settings) args.insert(args.end(), {"--set", s});
    const QorfxResult r = RunQorfx(args);
    ASSERT_EQ(r.exitCode, 0) << c.settings[0] << ": " << r.err;
    const Png png = LoadPng(out + "/frame_0000.png");
    ASSERT_EQ(png.width, 16);
    // The centre pixel of the 16x8 frame.
    const uint8_t* p = png.At(8, 4);
    // One 8-bit step of tolerance for rounding.
    EXPECT_NEAR(p[0], c.r, 1) << c.settings[0];
    EXPECT_NEAR(p[1], c.g, 1) << c.settings[0];
    EXPECT_NEAR(p[2], c.b, 1) << c.settings[0];
  }
}

TEST(QorfxCommand, AGreenScreenInputIsKeyedAsOneUnlessTheUserChoosesAKey) {
  const struct {
    std::vector<std::string> args;
    int cornerAlpha;  // top-left pixel, far from the performer
  } cases[] = {
      {{"--green-screen"}, 0},
      {{"--green-screen", "--set", "Subject Key=Whole Picture"}, 255},
      {{"--green-screen", "--set", "subject key=3"}, 0},
  };
  for (const auto& c : cases) {
    const std::string out = FreshFolder("green");
    std::vector<std::string> args = {
        "render", "--out",         out, "--frames", "2", "--size", "64x36", "--set", "Background=Transparent",
        "--set",  "Water Amount=0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const QorfxResult r = RunQorfx(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(LoadPng(out + "/frame_0001.png").At(0, 0)[3], c.cornerAlpha) << c.args.back();
  }
}

TEST(QorfxCommand, ShowControlsReachThePlugin) {
  auto render = [](const std::string& name, std::vector<std::string> more) {
    const std::string out = FreshFolder(name);
    std::vector<std::string> args = {
        "render", "--out", out, "--frames", "8", "--size", "64x36", "--set", "Background=Transparent"};
    args.insert(args.end(), more.begin(), more.end());
    const QorfxResult r = RunQorfx(args);
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    std::vector<Png> frames;
    for (int i = 0; i < 8; ++i) frames.push_back(LoadPng(out + "/frame_000" + std::to_string(i) + ".png"));
    return frames;
  };
  // Counts pixels more than half opaque.
  const auto covered = [](const Png& png) {
    int n = 0;
    for (size_t i = 3; i < png.rgba.size(); i += 4) n += png.rgba[i] > 128;
    return n;
  };
  const std::vector<Png> plain = render("show_plain", {});
  const std::vector<Png> splash = render("show_splash", {"--splash-at", "3"});
  // Frames before the splash must match byte for byte, so rendering repeats exactly and the splash
  // does not act early.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(splash[i].rgba, plain[i].rgba) << "frame " << i << " comes before the splash";
  EXPECT_NE(splash[3].rgba, plain[3].rgba) << "the splash fires at frame 3";

  const std::vector<Png> warm = render("show_warm", {"--warmup", "20"});
  // Twenty warm-up frames leave more of frame 0 covered than no warm-up does.
  EXPECT_GT(covered(warm[0]), covered(plain[0])) << "warmed-up water is there on frame 0";

  // "Beat Splash" lifts the water on each beat: at 600 bpm (a beat every 3 frames) but not at 30.
  const std::vector<Png> fast = render("show_fast", {"--set", "Beat Splash=1", "--bpm", "600"});
  const std::vector<Png> slow = render("show_slow", {"--set", "Beat Splash=1", "--bpm", "30"});
  EXPECT_NE(fast[7].rgba, slow[7].rgba);
}

TEST(QorfxCommand, TheDefaultPluginIsFoundBesideTheExecutable) {
  const std::string alone = FreshFolder("alone");
  // The executable is copied alone, with no plugin beside it.
  fs::copy_file(QORFX_EXE, alone + "/qorfx");
  QorfxRun run;
  run.executable = alone + "/qorfx";
  run.args = {"info"};
  const QorfxResult missing = RunQorfx(run);
  EXPECT_EQ(missing.exitCode, 1);
  // The error names the path beside the executable where the plugin was looked for.
  EXPECT_NE(missing.err.find(alone + "/" + fs::path(QORFX_PLUGIN_PATH).filename().string()), std::string::npos)
      << missing.err;

  // With the plugin copied beside it, `info` succeeds and prints the plugin's name.
  fs::copy_file(QORFX_PLUGIN_PATH, alone + "/" + fs::path(QORFX_PLUGIN_PATH).filename().string());
  const QorfxResult found = RunQorfx(run);
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_NE(found.out.find("Qor FX Tidewrap"), std::string::npos);
}

TEST(QorfxCommand, SheetIsOneLabelledPictureOfRowsUnderColumns) {
  const std::string folder = FreshFolder("sheet");
  const QorfxResult r = RunQorfx({"sheet", "--plugin", QORFX_PROBE_PATH, "--rows", "Mode", "--columns", "Mode",
                                  "--tile", "20x10", "--at", "0.1", "--out", folder + "/probe.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Png png = LoadPng(folder + "/probe.png");
  // Four entries each way: tiles of 20x10 with a gap of 2, under one label row and beside one label column.
  EXPECT_EQ((png.width - 4 * 22) % 2, 0);
  EXPECT_GT(png.width, 4 * 22);
  EXPECT_GT(png.height, 4 * 12);
  EXPECT_EQ(png.height - 4 * 12, 7 * 2 + 4 * 2 + 2 * 6) << "label height: 7 rows plus plate, scale 2, margins";
  // The bottom-right tile holds the probe's fill colour (0.25, 0.5, 0.75).
  const uint8_t* p = png.At(png.width - 10, png.height - 6);
  // 0.25 x 255 = 63.75 gives 64, 0.5 gives 128 and 0.75 x 255 = 191.25 gives 191.
  EXPECT_NEAR(p[0], 64, 1);
  EXPECT_NEAR(p[1], 128, 1);
  EXPECT_NEAR(p[2], 191, 1);

  // Only PNG is written, and an existing picture is kept as render keeps its files.
  const struct {
    std::vector<std::string> extra;
    int code;
    const char* says;
  } cases[] = {
      {{"--out", folder + "/probe.jpg"}, 2, "must end in .png"},
      {{"--out", folder + "/probe.png"}, 1, "exists: choose another name, or give --overwrite"},
      {{"--out", folder + "/probe.png", "--overwrite"}, 0, "wrote"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"sheet", "--plugin", QORFX_PROBE_PATH, "--rows", "Mode", "--columns",
                                     "Mode",  "--tile",   "20x10",          "--at",   "0.1"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const QorfxResult again = RunQorfx(args);
    // `extra[1]` is the output path, used to label a failing case.
    EXPECT_EQ(again.exitCode, c.code) << c.extra[1] << "\n" << again.err;
    EXPECT_NE((again.out + again.err).find(c.says), std::string::npos) << again.out << again.err;
  }
  // The refused .jpg was never written.
  EXPECT_FALSE(fs::exists(folder + "/probe.jpg"));
}

}  // namespace
}  // namespace hosttest
