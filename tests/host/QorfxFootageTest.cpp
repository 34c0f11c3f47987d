// qorfx on footage of the user's own: pictures and clips made here with ffmpeg, as a user's
// camera would give them, and videos written through ffmpeg.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "QorfxProcess.h"
#include "media/ChildProcess.h"
#include "media/ImageIO.h"
#include "media/Video.h"
#include "support/ImageStats.h"

namespace hosttest {
namespace {
namespace fs = std::filesystem;

// True only when both ffmpeg and ffprobe start and succeed; their output is thrown away.
bool FfmpegInstalled() {
  std::string out;
  std::string error;
  return host::RunForOutput({"ffmpeg", "-hide_banner", "-version"}, out, error) &&
         host::RunForOutput({"ffprobe", "-hide_banner", "-version"}, out, error);
}

// A build that requires every tool (CI's) fails here instead of skipping.
#if QORFX_REQUIRE_ALL
#define REQUIRE_FFMPEG() ASSERT_TRUE(FfmpegInstalled()) << "ffmpeg and ffprobe are required in this build"
#else
// GTEST_SKIP returns from the test, and do/while(0) lets the macro stand as one statement.
#define REQUIRE_FFMPEG()                                                               \
  do {                                                                                 \
    if (!FfmpegInstalled()) GTEST_SKIP() << "ffmpeg is not installed on this machine"; \
  } while (0)
#endif

// Prepends options that keep ffmpeg off stdin, print only errors and replace an existing output.
// The ASSERT returns only from this helper, so a caller goes on and fails later on the missing
// file.
void Ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
  std::string out;
  std::string error;
  ASSERT_TRUE(host::RunForOutput(args, out, error)) << error;
}

// A photograph's traits: a smooth sky-to-ground gradient, a subject with soft edges, sensor grain.
std::string MakePhotograph(const std::string& folder) {
  // The picture is 160x90, with a 34x66 block at x 62..95, blurred and given grain.
  const std::string path = folder + "/photo.png";
  // A point outside the picture (y 90 of rows 0 to 89) makes the gradient source pick a random
  // line; the seed fixes the rest of what it picks.
  Ffmpeg({"-f", "lavfi", "-i", "gradients=s=160x90:c0=0xd9b38c:c1=0x1c3a6e:x0=0:y0=0:x1=0:y1=89:seed=1", "-vf",
          "drawbox=x=62:y=18:w=34:h=66:color=0x8a2a20:t=fill,gblur=sigma=1.5,noise=alls=14:allf=t,format=rgb24",
          "-frames:v", "1", path});
  return path;
}

// Returns ffprobe's values for the first video stream as "a,b,c", with the trailing newline and
// commas stripped. -count_frames makes nb_read_frames a count of decoded frames. The `file:`
// prefix keeps the name from being read as another protocol.
std::string Probe(const std::string& file, const std::string& entries) {
  std::string out;
  std::string error;
  host::RunForOutput({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                      "stream=" + entries, "-of", "csv=p=0", "file:" + file},
                     out, error);
  while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
  return out;
}

// Counts the names that start with frame_.
int CountFrames(const std::string& folder) {
  int n = 0;
  for (const std::string& name : FilesIn(folder)) n += name.rfind("frame_", 0) == 0;
  return n;
}

TEST(QorfxFootage, APhotographIsRenderedAtItsOwnSizeOrTheGivenOne) {
  REQUIRE_FFMPEG();
  const std::string folder = FreshFolder("photo");
  const std::string photo = MakePhotograph(folder);
  std::vector<float> input;
  int w = 0;
  int h = 0;
  std::string error;
  // Reads the photograph as RGBA floats and sets w and h to 160 and 90.
  ASSERT_TRUE(host::ReadPng(photo, input, w, h, error)) << error;

  const QorfxResult own = RunQorfx({"render", "--input", photo, "--out", folder + "/own", "--frames", "3", "--set",
                                    "Subject Key=Bright Subject", "--set", "Background=Original (graded)"});
  ASSERT_EQ(own.exitCode, 0) << own.err;
  std::vector<float> output;
  ASSERT_TRUE(host::ReadPng(folder + "/own/frame_0002.png", output, w, h, error)) << error;
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 90);
  // The graded photograph shows through, changed by the effect, the right way up: away from the
  // subject (the side columns), the output's top rows are nearer the photograph's sky than its
  // ground and its bottom rows nearer the ground. An input read upside down, another picture or a
  // blank frame fails.
  const double change = host::MeanAbsDifference(host::ImageView(input, 160, 90), host::ImageView(output, 160, 90));
  // The mean absolute difference over 0..1 channels must exceed 0.01, so an output equal to the
  // input fails.
  EXPECT_GT(change, 0.01) << "the effect changed nothing";
  const auto bandMean = [](const std::vector<float>& pixels, int y0, int y1) {
    std::array<double, 3> sum{};
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 160; ++x) {
        // Only the 30 columns at each side count, away from the block at x 62..95.
        if (x >= 30 && x < 130) continue;
        // Row-major with 4 floats per pixel; alpha is left out.
        for (int c = 0; c < 3; ++c) sum[c] += pixels[(static_cast<size_t>(y) * 160 + x) * 4 + c];
        ++n;
      }
    for (double& v : sum) v /= n;
    return sum;
  };
  const auto distance = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
  };
  // The top and bottom 12 rows, in input and output alike.
  const auto sky = bandMean(input, 0, 12);
  const auto ground = bandMean(input, 78, 90);
  const auto top = bandMean(output, 0, 12);
  const auto bottom = bandMean(output, 78, 90);
  EXPECT_LT(distance(top, sky), distance(top, ground));
  EXPECT_LT(distance(bottom, ground), distance(bottom, sky));

  const QorfxResult sized =
      RunQorfx({"render", "--input", photo, "--out", folder + "/sized", "--frames", "2", "--size", "80x46"});
  ASSERT_EQ(sized.exitCode, 0) << sized.err;
  // The photograph has no alpha, so the default keying, which reads alpha, gets a warning that
  // names the missing transparency.
  EXPECT_NE(sized.err.find("no transparency"), std::string::npos) << "an opaque input keyed by its alpha is named";
  ASSERT_TRUE(host::ReadPng(folder + "/sized/frame_0001.png", output, w, h, error)) << error;
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 46);
}

TEST(QorfxFootage, AVideoIsReadToItsEndAtItsOwnSize) {
  REQUIRE_FFMPEG();
  const std::string folder = FreshFolder("clip");
  // A name a shell would misread; it must reach ffmpeg as nothing but a file name.
  const std::string clip = folder + "/-y take; touch pwned $(id).mp4";
  Ffmpeg(
      {"-f", "lavfi", "-i", "testsrc2=size=96x54:rate=30", "-frames:v", "12", "-pix_fmt", "yuv420p", "file:" + clip});
  // No --frames, so the whole clip is read.
  const QorfxResult r = RunQorfx({"render", "--input", clip, "--out", folder + "/out", "--green-screen"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(CountFrames(folder + "/out"), 12);
  std::vector<float> frame;
  int w = 0;
  int h = 0;
  std::string error;
  ASSERT_TRUE(host::ReadPng(folder + "/out/frame_0011.png", frame, w, h, error)) << error;
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 54);
  // The input as the video output is a usage error (exit 2), even with --overwrite.
  const QorfxResult replace = RunQorfx({"render", "--input", clip, "--video", clip, "--overwrite"});
  EXPECT_EQ(replace.exitCode, 2) << "a video never replaces its own input";
  EXPECT_TRUE(fs::exists(clip));
  // A file named pwned in the working folder or beside the clip would show that the name was run
  // as shell code.
  EXPECT_FALSE(fs::exists("pwned")) << "no shell ran";
  EXPECT_FALSE(fs::exists(folder + "/pwned"));
}

TEST(QorfxFootage, VideosPlayEverywhere) {
  REQUIRE_FFMPEG();
  const std::string folder = FreshFolder("video_out");
  const struct {
    const char* name;
    // Each case gives the line ffprobe is expected to print for that file. The .gif keeps alpha as
    // bgra, and the upper-case .MOV becomes ProRes with alpha.
    const char* codec;  // codec_name,pix_fmt,nb_read_frames
  } cases[] = {
      {"take.mp4", "h264,yuv420p,6"},
      {"take.gif", "gif,bgra,6"},
      {"take.MOV", "prores,yuva444p12le,6"},
  };
  for (const auto& c : cases) {
    const std::string video = folder + "/" + c.name;
    const QorfxResult r =
        RunQorfx({"render", "--frames", "6", "--size", "63x35", "--set", "Background=Transparent", "--video", video});
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(Probe(video, "codec_name,pix_fmt,nb_read_frames"), c.codec) << c.name;
    EXPECT_NE(r.out.find(video), std::string::npos) << "the summary says where it is";
  }
  // Only the three videos are left: no frames and no partial files.
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"take.MOV", "take.gif", "take.mp4"}))
      << "no frames beside a video unless --out is given, no partial files";
  // An existing video is refused with exit 1 when --overwrite is not given.
  const QorfxResult again = RunQorfx({"render", "--frames", "2", "--size", "32x18", "--video", folder + "/take.mp4"});
  EXPECT_EQ(again.exitCode, 1) << "an existing video is kept without --overwrite";
}

// Needs no ffmpeg: the frames are written as PNGs directly.
TEST(QorfxFootage, APngSequenceGivesOneFrameEach) {
  const std::string folder = FreshFolder("sequence");
  std::vector<float> picture(40 * 20 * 4, 0.0f);
  for (int i = 1; i <= 5; ++i) {
    for (size_t p = 0; p < picture.size(); p += 4) {
      // Red rises by 0.1 a frame. (p / 4) % 40 is the pixel's x, so the left 20 columns are opaque
      // and the rest transparent.
      picture[p] = 0.1f * i;
      picture[p + 3] = (p / 4) % 40 < 20 ? 1.0f : 0.0f;  // the left half is the subject
    }
    char name[32];
    // Writes take_001.png to take_005.png, which the %03d pattern below matches.
    std::snprintf(name, sizeof name, "/take_%03d.png", i);
    ASSERT_TRUE(host::WritePng(folder + name, host::ImageView(picture, 40, 20)));
  }
  const QorfxResult r = RunQorfx({"render", "--input", folder + "/take_%03d.png", "--out", folder + "/out"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(CountFrames(folder + "/out"), 5);
  // The input has transparency, so the warning about its absence must not appear.
  EXPECT_EQ(r.err.find("no transparency"), std::string::npos) << r.err;
}

TEST(QorfxFootage, WithoutFfmpegAVideoGivesAClearMessage) {
  const std::string folder = FreshFolder("no_ffmpeg");
  { std::ofstream(folder + "/clip.mp4") << "not really"; }
  QorfxRun run;
  run.args = {"render", "--input", folder + "/clip.mp4", "--out", folder + "/out"};
  // A PATH pointing nowhere, so ffmpeg cannot be found and the .mp4 is never decoded.
  run.environment = {{"PATH", "/nonexistent"}};
  const QorfxResult r = RunQorfx(run);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("is not installed"), std::string::npos) << r.err;
}

TEST(QorfxFootage, AVideoOntoAFullDiskFailsAndLeavesNoFile) {
  REQUIRE_FFMPEG();
  // ffmpeg reports the failed end of its file and still exits 0: the finished file is checked.
  const std::string folder = FreshFolder("video_full");
  QorfxRun run;
  run.args = {"render", "--frames", "60", "--size", "128x72", "--video", folder + "/take.mp4"};
  // 20000 bytes is far short of 60 frames of video.
  run.fileSizeLimit = 20000;
  const QorfxResult r = RunQorfx(run);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, "") << "no success message";
  EXPECT_NE(r.err.find("cannot write " + folder + "/take.mp4"), std::string::npos) << r.err;
  // The folder is empty.
  EXPECT_TRUE(FilesIn(folder).empty()) << "neither the video nor its partial file";
}

TEST(QorfxFootage, AnInterruptedVideoKeepsTheFramesMadeSoFar) {
  REQUIRE_FFMPEG();
  const std::string folder = FreshFolder("video_interrupted");
  const std::string video = folder + "/take.mp4";
  QorfxRun run;
  // Frames and a video are written from the same render.
  run.args = {"render", "--frames", "99999", "--size", "64x36", "--out", folder + "/frames", "--video", video};
  run.whileRunning = [&](int pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Five-digit names (the count is 99999); frame 5 on disk means six frames written.
    while (!fs::exists(folder + "/frames/frame_00005.png") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, SIGINT);
  };
  const QorfxResult r = RunQorfx(run);
  EXPECT_EQ(r.exitCode, 130) << r.err;
  const int frames = CountFrames(folder + "/frames");
  EXPECT_GE(frames, 6);
  // The video must hold exactly the frames on disk.
  EXPECT_EQ(host::CountVideoFrames(video), frames) << "the video holds every frame written\n" << r.err;
  EXPECT_NE(r.err.find("holds those " + std::to_string(frames) + " frames"), std::string::npos) << r.err;
}

TEST(QorfxFootage, TheOutputFollowsTheInputsRateAndCarriesItsSound) {
  REQUIRE_FFMPEG();
  const std::string folder = FreshFolder("rate_sound");
  const std::string clip = folder + "/clip.mp4";
  // 1.5 s at 12 fps is 18 frames, with a 1.5 s tone as sound.
  Ffmpeg({"-f", "lavfi", "-i", "testsrc=s=64x36:r=12:d=1.5", "-f", "lavfi", "-i", "sine=d=1.5", "-c:v", "libx264",
          "-pix_fmt", "yuv420p", "-c:a", "aac", "file:" + clip});
  const QorfxResult mp4 = RunQorfx({"render", "--input", clip, "--video", folder + "/out.mp4", "--log-every", "0"});
  ASSERT_EQ(mp4.exitCode, 0) << mp4.err;
  // Not on a terminal: plain progress lines a log keeps, with the video's length as the total.
  EXPECT_NE(mp4.err.find("qorfx render: frame 1/18 "), std::string::npos) << mp4.err;
  EXPECT_NE(mp4.err.find("qorfx render: frame 18/18 "), std::string::npos) << mp4.err;
  EXPECT_EQ(mp4.err.find('\r'), std::string::npos) << "no terminal redraws in a log";
  // "12/1" is the frame rate; 18 is the frame count.
  EXPECT_EQ(Probe(folder + "/out.mp4", "r_frame_rate,nb_read_frames"), "12/1,18") << "12 fps in, 12 fps out";
  std::string streams;
  std::string error;
  host::RunForOutput({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type:format=duration", "-of",
                      "default=nw=1:nk=1", "file:" + folder + "/out.mp4"},
                     streams, error);
  EXPECT_NE(streams.find("audio"), std::string::npos) << streams;
  // Values print one per line, so the text after "audio" and its newline is the duration.
  const double seconds = std::stod(streams.substr(streams.rfind("audio") + 6));
  EXPECT_NEAR(seconds, 1.5, 0.1) << "the sound ends with the frames";
  EXPECT_NE(mp4.out.find("with the sound of"), std::string::npos) << mp4.out;

  const QorfxResult cut = RunQorfx({"render", "--input", clip, "--frames", "6", "--video", folder + "/cut.mov"});
  ASSERT_EQ(cut.exitCode, 0) << cut.err;
  host::RunForOutput({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1",
                      "file:" + folder + "/cut.mov"},
                     streams, error);
  // 6 frames at 12 fps is 0.5 s.
  EXPECT_NEAR(std::stod(streams), 0.5, 0.1) << "sound cut to the 6 frames rendered";

  // Sound that ends before the pictures never shortens the video.
  const std::string quiet = folder + "/short_sound.mp4";
  // The sound lasts 0.4 s against 1.5 s of picture.
  Ffmpeg({"-f", "lavfi", "-i", "testsrc=s=64x36:r=12:d=1.5", "-f", "lavfi", "-i", "sine=d=0.4", "-c:v", "libx264",
          "-pix_fmt", "yuv420p", "-c:a", "aac", "file:" + quiet});
  const QorfxResult padded = RunQorfx({"render", "--input", quiet, "--video", folder + "/padded.mp4"});
  ASSERT_EQ(padded.exitCode, 0) << padded.err;
  // All 18 frames are kept despite the shorter sound.
  EXPECT_EQ(Probe(folder + "/padded.mp4", "nb_read_frames"), "18");

  const QorfxResult gif = RunQorfx({"render", "--input", clip, "--frames", "3", "--video", folder + "/out.gif"});
  ASSERT_EQ(gif.exitCode, 0) << gif.err;
  // GIF carries no sound, and the summary says it was dropped.
  EXPECT_NE(gif.out.find("sound was dropped"), std::string::npos) << gif.out;
}

TEST(QorfxFootage, FramesBeyondTheInputStopAtItsEndOrLoop) {
  const std::string folder = FreshFolder("beyond");
  // A three-frame PNG sequence serves as the input.
  ASSERT_EQ(RunQorfx({"render", "--out", folder + "/take", "--frames", "3", "--size", "32x18"}).exitCode, 0);
  const std::string sequence = folder + "/take/frame_%04d.png";
  const struct {
    std::vector<std::string> extra;
    int frames;
    bool noted;
  } cases[] = {
      {{"--frames", "10"}, 3, true},
      {{"--frames", "10", "--loop"}, 10, false},
      {{}, 3, false},
  };
  for (const auto& c : cases) {
    const std::string out = FreshFolder("beyond_out");
    std::vector<std::string> args = {"render", "--input", sequence, "--out", out};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const QorfxResult r = RunQorfx(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(CountFrames(out), c.frames) << r.out;
    EXPECT_EQ(r.out.find("ended after 3 frames, before the 10 asked for") != std::string::npos, c.noted) << r.out;
  }
}

}  // namespace
}  // namespace hosttest
