// `qorfx live` run as a user runs it, in a window on the X server the test runs under (xvfb-run
// in ctest): it must show exactly what `render` writes, record and stream what it shows, and
// refuse what it cannot do before any window opens.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QorfxProcess.h"
#include "media/ChildProcess.h"
#include "media/ImageIO.h"

namespace hosttest {
namespace {
namespace fs = std::filesystem;

// Decodes a PNG into RGBA floats and hands back its size through w and h; a failed read is
// recorded as a test failure with the reader's message, and the caller still gets whatever the
// vector then holds.
std::vector<float> Picture(const std::string& path, int& w, int& h) {
  std::vector<float> rgba;
  std::string error;
  EXPECT_TRUE(host::ReadPng(path, rgba, w, h, error)) << error;
  return rgba;
}

// Reads the whole file into a string; a file that cannot be opened reads as an empty string, not a
// failure.
std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts occurrences that may overlap, because the next search starts one character past the last
// match: "aaa" holds "aa" twice.
size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  // An empty word would match at every position, so callers pass a real word such as "process".
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Asks ffprobe to decode the first video stream and report its width, height and the number of
// frames it actually read, as one comma-separated line.
std::string FrameCount(const std::string& file) {
  std::string out;
  std::string error;
  EXPECT_TRUE(host::RunForOutput({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                  "stream=nb_read_frames,width,height", "-of", "csv=p=0", "file:" + file},
                                 out, error))
      << error;
  while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
  // Trailing newlines and commas have been stripped first, so a 64x36 take of 7 frames reads
  // exactly "64,36,7". Callers compare that whole, or take the number after the last comma.
  return out;
}

// Each case runs `live` for a set number of frames and screenshots the last one, then renders the
// same number of frames with the same settings and compares the two pictures.
TEST(QorfxLive, TheWindowShowsOnA41CoreContextWhatRenderWrites) {
  // Frame N of a live run equals frame N of a render with the same settings: same input, size,
  // fixed step and beat, through the same host library.
  struct Case {
    const char* what;
    std::vector<std::string> settings;
    // Passed as both --quit-after and --frames, so the screenshot and the render's last file are
    // the same frame.
    int frames;
  };
  const Case cases[] = {
      {"the performer with a beat", {"--size", "96x54", "--fps", "24", "--bpm", "128"}, 6},
      {"on a green screen with parameters set and an event on the first frame",
       {"--size", "80x60", "--green-screen", "--set", "Style=Mercury", "--set", "Water Amount=0.9", "--set", "Splash"},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = FreshFolder("live_equals_render");
    QorfxRun live;
    live.args = {"live", "--quit-after", std::to_string(c.frames), "--screenshot", folder + "/shot.png"};
    live.args.insert(live.args.end(), c.settings.begin(), c.settings.end());
    live.environment = {{"FXQOR_FIXED_DT", "0.5"}};  // replaced by the step of --fps, as render does
    const QorfxResult shown = RunQorfx(live);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    int major = 0, minor = 0;
    // The first line of live's output must start with the OpenGL version it got. sscanf returns 2
    // only when both numbers are read.
    ASSERT_EQ(std::sscanf(shown.out.c_str(), "qorfx live: OpenGL %d.%d core", &major, &minor), 2) << shown.out;
    // Folds the version into one number: 4.1 gives 41 and 4.6 gives 46, while 3.3 gives 33 and
    // fails.
    EXPECT_GE(major * 10 + minor, 41);

    std::vector<std::string> args = {"render", "--out", folder + "/render", "--frames", std::to_string(c.frames)};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    const QorfxResult rendered = RunQorfx(args);
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;

    int w = 0, h = 0, rw = 0, rh = 0;
    const std::vector<float> shot = Picture(folder + "/shot.png", w, h);
    // The last frame's name is built from the count: 6 frames give frame_0005.png and 4 give
    // frame_0003.png.
    const std::vector<float> frame =
        Picture(folder + "/render/frame_000" + std::to_string(c.frames - 1) + ".png", rw, rh);
    EXPECT_EQ(w, rw);
    EXPECT_EQ(h, rh);
    // Vector equality compares every float exactly, so the decoded pictures must match value for
    // value, with no tolerance.
    EXPECT_TRUE(shot == frame) << "the screenshot differs from the render's last frame";
  }
}

// Runs one plugin of each kind (source, mixer, effect) live and through render with the same
// arguments. The plugin's own record of host times and input counts must be identical for both,
// and so must the last frame.
TEST(QorfxLive, GivesEveryKindOfPluginTheInputsAndHostTimesRenderGives) {
  // The test plugins append each host time and each process call's input count to a record.
  const std::string folder = FreshFolder("live_kinds");
  // Two 24x16 RGBA pictures. The loop makes the left one opaque red and the right one opaque blue,
  // so the mixer's two inputs differ.
  std::vector<float> left(24 * 16 * 4, 0.0f);
  std::vector<float> right(24 * 16 * 4, 0.0f);
  for (size_t i = 0; i < left.size(); i += 4) {
    left[i] = left[i + 3] = 1.0f;
    right[i + 2] = right[i + 3] = 1.0f;
  }
  ASSERT_TRUE(host::WritePng(folder + "/left.png", host::ImageView(left, 24, 16)));
  ASSERT_TRUE(host::WritePng(folder + "/right.png", host::ImageView(right, 24, 16)));
  struct Case {
    const char* plugin;
    std::vector<std::string> args;
  };
  // The source gets only a size. The mixer gets the two pictures it needs, and the effect gets one
  // picture at 12 fps, so the host time step differs from the default.
  const Case cases[] = {
      {QORFX_SOURCE_PATH, {"--size", "24x16"}},
      {QORFX_MIXER_PATH, {"--input", folder + "/left.png", "--input", folder + "/right.png"}},
      {QORFX_EFFECT_PATH, {"--input", folder + "/right.png", "--fps", "12"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    // A number per case keeps each case's records, screenshot and render apart in the one folder.
    const std::string run = folder + "/" + std::to_string(n++);
    QorfxRun live;
    live.args = {"live", "--plugin", c.plugin, "--quit-after", "3", "--screenshot", run + "_shot.png"};
    live.args.insert(live.args.end(), c.args.begin(), c.args.end());
    // Only the live run is given a fixed step. The records must still match, so live has to arrive
    // at the same host times render uses.
    live.environment = {{"QORFX_TEST_RECORD", run + "_live.txt"}, {"FXQOR_FIXED_DT", "1"}};
    const QorfxResult shown = RunQorfx(live);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    QorfxRun render;
    render.args = {"render", "--plugin", c.plugin, "--frames", "3", "--out", run + "_render"};
    render.args.insert(render.args.end(), c.args.begin(), c.args.end());
    render.environment = {{"QORFX_TEST_RECORD", run + "_render.txt"}};
    const QorfxResult rendered = RunQorfx(render);
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    const std::string liveRecord = Text(run + "_live.txt");
    const std::string renderRecord = Text(run + "_render.txt");
    // Without this check, two empty records would compare equal and the test would pass with no
    // process calls at all.
    EXPECT_NE(liveRecord.find("process"), std::string::npos);
    EXPECT_EQ(liveRecord, renderRecord);
    int w = 0, h = 0, rw = 0, rh = 0;
    // With --quit-after 3, the screenshot is the third frame, which render writes as
    // frame_0002.png.
    EXPECT_TRUE(Picture(run + "_shot.png", w, h) == Picture(run + "_render/frame_0002.png", rw, rh));
  }
  // A source takes no input and a two-input mixer wants both, before any window opens.
  const QorfxResult source = RunQorfx({"live", "--plugin", QORFX_SOURCE_PATH, "--input", folder + "/left.png"});
  // Exit code 2 is the refusal of arguments, given before a window opens.
  EXPECT_EQ(source.exitCode, 2) << source.err;
  const QorfxResult mixer = RunQorfx({"live", "--plugin", QORFX_MIXER_PATH, "--input", folder + "/left.png"});
  EXPECT_EQ(mixer.exitCode, 2) << mixer.err;
  EXPECT_NE(mixer.err.find("needs 2 inputs"), std::string::npos) << mixer.err;
}

TEST(QorfxLive, RunsAPluginWithTheSdksStringAnswers) {
  // Its text parameter's display answer is the failure sentinel, read by the panel every frame.
  const QorfxResult r = RunQorfx({"live", "--plugin", QORFX_TEST_PANEL_PATH, "--size", "32x18", "--quit-after", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("qorfx live: 1 frame of 32x18\n"), std::string::npos) << r.out;
}

// The frame count of the summary ("qorfx live: 12 frames of ..."), or -1.
long long FramesShown(const std::string& out) {
  // Stays -1 when no summary is found or its number cannot be read.
  long long frames = -1;
  // The search starts after the first newline, because the first line also begins "qorfx live: "
  // (the OpenGL line). With no newline at all, find('\n') gives npos, the search from npos finds
  // nothing, and the result is -1.
  const size_t at = out.find("qorfx live: ", out.find('\n'));
  // "%lld frame" matches both "1 frame" and "12 frames".
  if (at != std::string::npos) std::sscanf(out.c_str() + at, "qorfx live: %lld frame", &frames);
  return frames;
}

// Each case drives the panel plugin with scripted keys and clicks, then checks whether the run
// quit before --quit-after, what the summary says and what caption the plugin recorded.
TEST(QorfxLive, TheWindowsKeysWorkAtAnyFrameRate) {
  // Driven through the window's key queue by timed events (seconds from the first frame).
  struct Case {
    const char* what;
    const char* fps;
    long long frames;  // --quit-after
    // Comma-separated "seconds:action" entries, where an action is a key name, click=<control
    // label> or type=<text>.
    const char* keys;
    bool quitsEarly;
    // Empty in the quitting cases; find("") matches at position 0, so an empty string checks
    // nothing.
    const char* says;      // in the summary
    const char* recorded;  // the caption the plugin was sent
  };
  // Taps 0.5 s apart give 60/0.5 = 120 bpm, and taps 1 s apart give 60 bpm. At 3 fps, several taps
  // fall between frames, so the tempo must come from the scheduled times, not from frame times.
  const Case cases[] = {
      {"five taps half a second apart at 3 fps", "3", 12, "0.2:T,0.7:T,1.2:T,1.7:T,2.2:T", false, "120 bpm", ""},
      {"five taps a second apart at 3 fps", "3", 18, "0.2:T,1.2:T,2.2:T,3.2:T,4.2:T", false, "60 bpm", ""},
      {"Esc with the drop-down open closes it and does not count towards quitting", "10", 30,
       "0.5:click=Shape,1:Esc,1.5:Esc", false, "30 frames", ""},
      {"Esc closes the drop-down, so two more quit", "10", 60, "0.5:click=Shape,1:Esc,2.2:Esc,2.5:Esc", true, "", ""},
      {"Esc closes the colour picker, so two more quit", "10", 60, "0.5:click=Glow,1:Esc,2.2:Esc,2.5:Esc", true, "",
       ""},
      {"two Esc within a second quit", "10", 100, "0.5:Esc,0.8:Esc", true, "", ""},
      {"a field takes text and Return that fall between two frames, then lets the window's keys go", "2", 40,
       "0.6:click=Caption,1.2:type=xyz,1.2:Return,2.5:Esc,2.7:Esc", true, "", "caption helloxyz\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string record = FreshFolder("live_keys_" + std::to_string(n++)) + "/record.txt";
    QorfxRun live;
    // --fps sets both the frame rate and the spacing of the scripted events. At 2 fps, the last
    // case's type and Return at 1.2 s land between frames.
    live.args = {"live", "--plugin",     QORFX_TEST_PANEL_PATH,    "--size", "32x18", "--fps",
                 c.fps,  "--quit-after", std::to_string(c.frames), "--keys", c.keys};
    live.environment = {{"QORFX_TEST_RECORD", record}};
    const QorfxResult r = RunQorfx(live);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const long long shown = FramesShown(r.out);
    // Quitting cases must stop before the frame limit; the others must run to exactly that limit.
    if (c.quitsEarly)
      EXPECT_LT(shown, c.frames) << r.out;
    else
      EXPECT_EQ(shown, c.frames) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // A plugin that was never sent a caption may leave no record, which is read as empty. In the
    // last case, the field ends up as its "hello" followed by the typed "xyz".
    EXPECT_EQ(fs::exists(record) ? Text(record) : std::string(), c.recorded);
  }
}

// Runs seven frames with a fixed step while writing an MP4 take and a raw YUV stream to a file,
// then counts the frames in each.
TEST(QorfxLive, RecordsAndStreamsEveryFrameAtTheOutputSize) {
  // With a fixed step a take holds one frame per frame drawn, as render writes them.
  const std::string folder = FreshFolder("live_record");
  QorfxRun run;
  run.args = {"live",
              "--size",
              "64x36",
              "--quit-after",
              "7",
              "--record",
              folder + "/take.mp4",
              "--virtual-camera",
              folder + "/camera.yuv"};
  run.environment = {{"FXQOR_FIXED_DT", "1"}};
  const QorfxResult r = RunQorfx(run);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Width, height and decoded frame count, in ffprobe's order.
  EXPECT_EQ(FrameCount(folder + "/take.mp4"), "64,36,7");
  // yuv420p: a full-size luma plane and two quarter-size chroma planes per frame.
  EXPECT_EQ(fs::file_size(folder + "/camera.yuv"), 7u * (64 * 36 + 2 * 32 * 18));
  // The folder must hold only the two outputs, nothing else.
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"camera.yuv", "take.mp4"}));
}

// Every case must fail with the expected exit code and message. Apart from the window-system and
// --set cases, each must fail before any window (and its OpenGL line) appears.
TEST(QorfxLive, RefusesWhatItCannotDo) {
  // Passed as a camera path because it is a folder, not a device. It must still be empty when the
  // test ends.
  const std::string folder = FreshFolder("live_refuse");
  // A file that must keep its content. It is both the target a stream must not overwrite and a
  // "folder" that an output path tries to go through.
  const std::string kept = FreshFolder("live_refuse_kept") + "/notes.txt";
  std::ofstream(kept) << "kept";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> environment;
    // In these cases, 2 marks arguments refused as given and 1 marks a path or environment that
    // cannot be used.
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"a camera that does not exist", {"--camera", "/dev/video-none"}, {}, 2, "there is no camera /dev/video-none"},
      {"a file that is no camera", {"--camera", folder}, {}, 2, "there is no camera"},
      {"a recording in an unknown format", {"--record", folder + "/take.avi"}, {}, 2, "--record wants"},
      {"a stream over a file that exists", {"--virtual-camera", kept}, {}, 1, "exists"},
      {"a virtual camera under /dev that does not exist",
       {"--virtual-camera", "/dev/qorfx-no-video9", "--quit-after", "1"},
       {},
       2,
       "v4l2loopback"},
      {"a device under /dev that takes no video",
       {"--virtual-camera", "/dev/null", "--quit-after", "1"},
       {},
       2,
       "v4l2loopback"},
      {"a screenshot where a file stands for its folder",
       {"--screenshot", kept + "/shot.png"},
       {},
       1,
       "cannot write into"},
      {"a recording where a file stands for its folder", {"--record", kept + "/take.mp4"}, {}, 1, "cannot write into"},
      {"no window system", {"--quit-after", "1"}, {{"DISPLAY", ""}}, 1, "no window system"},
      {"an unknown parameter", {"--quit-after", "1", "--set", "Nonsense=1"}, {}, 2, "--set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QorfxRun run;
    run.args = {"live", "--size", "32x18"};
    run.args.insert(run.args.end(), c.args.begin(), c.args.end());
    run.environment = c.environment;
    const QorfxResult r = RunQorfx(run);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Those two cases are exempt: one has no display at all, and the other names a parameter.
    if (c.environment.empty() && std::find(c.args.begin(), c.args.end(), "--set") == c.args.end()) {
      EXPECT_EQ(r.out.find("OpenGL"), std::string::npos) << "refused only after the window opened";
    }
  }
  EXPECT_TRUE(FilesIn(folder).empty());
  EXPECT_EQ(Text(kept), "kept");
  // A stream to a missing device under /dev must not leave a regular file there.
  EXPECT_FALSE(fs::exists("/dev/qorfx-no-video9")) << "a plain file was made under /dev";
}

// The record and screenshot paths go through folders that do not exist yet. The run must create
// them and write to them.
TEST(QorfxLive, OutputFoldersAreMadeBeforeTheFirstFrame) {
  const std::string folder = FreshFolder("live_folders");
  QorfxRun run;
  run.args = {"live",
              "--plugin",
              QORFX_SOURCE_PATH,
              "--size",
              "32x18",
              "--quit-after",
              "2",
              "--record",
              folder + "/takes/today/take.mp4",
              "--screenshot",
              folder + "/shots/shot.png"};
  run.environment = {{"FXQOR_FIXED_DT", "1"}};
  const QorfxResult r = RunQorfx(run);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Two frames at 32x18 in the take.
  EXPECT_EQ(FrameCount(folder + "/takes/today/take.mp4"), "32,18,2");
  EXPECT_TRUE(fs::exists(folder + "/shots/shot.png"));
}

// Each signal must stop a live run that has no frame limit, with its own exit code, a message and
// a take that stays playable.
TEST(QorfxLive, AStopRequestEndsTheShowAndKeepsTheTake) {
  const struct {
    int signal;
    int code;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string folder = FreshFolder("live_stopped");
    const std::string record = folder + "/plugin.txt";
    QorfxRun run;
    run.args = {"live", "--plugin", QORFX_SOURCE_PATH, "--size", "32x18", "--record", folder + "/take.mp4"};
    run.environment = {{"QORFX_TEST_RECORD", record}};
    // Stopped once the plugin has drawn a few frames.
    run.whileRunning = [&](int pid) {
      // The 60 s deadline bounds the wait if the plugin never records four process calls; the
      // signal is sent either way.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      // The whole record is re-read every 10 ms until it holds four process calls.
      while (Count(Text(record), "process") < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      kill(pid, c.signal);
    };
    const QorfxResult r = RunQorfx(run);
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    EXPECT_NE(r.err.find("interrupted after"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the recording " + folder + "/take.mp4 holds"), std::string::npos) << r.err;
    const std::string frames = FrameCount(folder + "/take.mp4");
    // The number after the last comma is the frame count. At least 3 frames must have reached the
    // take, even though four process calls had started.
    EXPECT_GE(std::stoi(frames.substr(frames.rfind(',') + 1)), 3) << frames;
    // The interrupted run must leave only the record and the take, with nothing else beside them.
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"plugin.txt", "take.mp4"}));
  }
}

// The plugin is slowed to 150 ms a frame at 30 fps without a fixed step. The recorded host times
// must advance by real time, and the take must fill the elapsed time at 30 fps.
TEST(QorfxLive, ASlowPluginFollowsTheWallClockInsteadOfPlayingSlowly) {
  // Each frame takes at least 150 ms at 30 fps: the host time moves with the clock (at least
  // 150 ms a frame, not a 33 ms step), and the take holds 30 frames a second of it.
  const std::string folder = FreshFolder("live_wall_clock");
  const std::string record = folder + "/plugin.txt";
  QorfxRun run;
  run.args = {"live", "--plugin", QORFX_SOURCE_PATH,   "--size", "32x18", "--fps", "30", "--quit-after",
              "4",    "--record", folder + "/take.mp4"};
  // FXQOR_FIXED_DT is given empty, so no fixed step applies and the wall clock drives time.
  run.environment = {{"QORFX_TEST_RECORD", record}, {"QORFX_TEST_FRAME_MS", "150"}, {"FXQOR_FIXED_DT", ""}};
  const QorfxResult r = RunQorfx(run);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(Text(record));
  std::vector<double> times;
  std::string what;
  double value = 0.0;
  // The record is read as pairs of a word and a number, and only the "time" entries are kept.
  while (lines >> what >> value)
    if (what == "time") times.push_back(value);
  ASSERT_EQ(times.size(), 4u);
  EXPECT_EQ(times[0], 0.0);
  // 140 rather than 150 leaves a margin below the plugin's delay.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 140.0) << i;
  const std::string frames = FrameCount(folder + "/take.mp4");
  // Three gaps of at least 150 ms give at least 0.45 s, and 0.45 s at 30 fps is 13.5, so at least
  // 13 frames.
  EXPECT_GE(std::stoi(frames.substr(frames.rfind(',') + 1)), 13) << frames;
  // A slow plugin shows fewer frames than the rate asks for, and the summary must say so.
  EXPECT_NE(r.out.find("input frames dropped"), std::string::npos) << r.out;
}

// A one-second clip with a test picture and a 440 Hz tone feeds the effect. The take must carry an
// audio stream, and the summary must name the clip as its sound.
TEST(QorfxLive, ATakeCarriesTheInputsSound) {
  const std::string folder = FreshFolder("live_sound");
  const std::string clip = folder + "/clip.mp4";
  std::string out, error;
  // -shortest ends the clip when its shorter stream ends, so the picture and the sound last the
  // same time.
  ASSERT_TRUE(host::RunForOutput(
      {"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x18:rate=30:duration=1", "-f", "lavfi",
       "-i", "sine=frequency=440:duration=1", "-shortest", "-pix_fmt", "yuv420p", "file:" + clip},
      out, error))
      << error;
  QorfxRun run;
  run.args = {"live",         "--plugin", QORFX_EFFECT_PATH, "--input",           clip,
              "--quit-after", "3",        "--record",        folder + "/take.mp4"};
  run.environment = {{"FXQOR_FIXED_DT", "1"}};
  const QorfxResult r = RunQorfx(run);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("with the sound of " + clip), std::string::npos) << r.out;
  ASSERT_TRUE(host::RunForOutput({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0",
                                  "file:" + folder + "/take.mp4"},
                                 out, error))
      << error;
  // ffprobe lists each stream's type on its own line, and one of them must be "audio".
  EXPECT_NE(out.find("audio"), std::string::npos) << out;
}

}  // namespace
}  // namespace hosttest
