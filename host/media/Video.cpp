/*
 * Runs ffprobe and ffmpeg as child processes to inspect, decode and encode video, always naming
 * files with the "file:" prefix. ProbeVideoSize and ProbeVideo read facts from ffprobe's text
 * output, and CountVideoFrames counts a file's picture packets. VideoReader starts one ffmpeg that
 * writes raw RGBA pictures to its output, which Read takes one frame at a time and converts.
 * VideoWriter feeds raw frames to one ffmpeg through Open, then Write for each frame, then Finish,
 * which checks the file before renaming it into place; Abort drops it instead.
 */
#include "media/Video.h"

#include <cstdio>
#include <filesystem>

#include "ffglhost/ValueText.h"
#include "media/OutputFiles.h"

namespace host {
namespace {

std::string LocalFile(const std::string& path) { return "file:" + path; }

}  // namespace

bool ProbeVideoSize(const std::string& path, int& width, int& height, std::string& error) {
  std::string text;
  if (!RunForOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of",
                     "csv=p=0:s=x", LocalFile(path)},
                    text, error)) {
    error = "cannot read the video " + path + ": " + error;
    return false;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!ParseSize(text, 1 << 20, width, height).Ok()) {
    error = "cannot read the video " + path + ": it has no picture stream";
    return false;
  }
  return true;
}

bool ProbeVideo(const std::string& path, VideoFacts& facts, std::string& error) {
  facts = VideoFacts();
  if (!ProbeVideoSize(path, facts.width, facts.height, error)) return false;
  std::string text;
  std::string why;
  if (!RunForOutput({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,r_frame_rate:format=duration", "-of",
                     "default=nw=1", LocalFile(path)},
                    text, why))
    return true;  // the size is known; rate and sound are extras
  std::string type;
  bool videoSeen = false;
  size_t begin = 0;
  // The output is key=value lines. A codec_type line sets the stream that the following lines
  // belong to, so the rate comes from the first stream typed video, and any audio stream sets
  // hasAudio.
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    double duration = 0.0;
    // A duration that does not parse or is not positive leaves seconds at 0.
    if (line.rfind("duration=", 0) == 0 && ParseNumber(line.substr(9), duration) && duration > 0.0) {
      facts.seconds = duration;
    } else if (line.rfind("codec_type=", 0) == 0) {
      type = line.substr(11);
      if (type == "audio") facts.hasAudio = true;
    } else if (line.rfind("r_frame_rate=", 0) == 0 && type == "video" && !videoSeen) {
      videoSeen = true;
      const std::string rate = line.substr(13);
      const size_t slash = rate.find('/');
      double numerator = 0.0;
      double denominator = 1.0;
      // The rate comes as a fraction: "30000/1001" gives about 29.97, while "0/0" or a missing
      // slash leaves fps at 0.
      if (slash != std::string::npos && ParseNumber(rate.substr(0, slash), numerator) &&
          ParseNumber(rate.substr(slash + 1), denominator) && numerator > 0.0 && denominator > 0.0)
        facts.fps = numerator / denominator;
    }
  }
  return true;
}

long long CountVideoFrames(const std::string& path) {
  std::string text;
  std::string error;
  // -count_packets reads through the whole first video stream; the packets read are what Finish
  // compares with the frames written.
  if (!RunForOutput({"ffprobe", "-v", "quiet", "-select_streams", "v:0", "-count_packets", "-show_entries",
                     "stream=nb_read_packets", "-of", "csv=p=0", LocalFile(path)},
                    text, error))
    return -1;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  long long count = -1;
  return ParseWholeNumber(text, count) ? count : -1;
}

bool CarriesAudio(VideoKind kind) { return kind != VideoKind::kGif; }

bool VideoReader::Open(const std::string& path, double fps, int width, int height, std::string& error) {
  width_ = width;
  height_ = height;
  bytes_.resize(static_cast<size_t>(width) * height * 4);
  // The fps filter resamples to the render's rate by dropping or repeating pictures, and scale
  // sets the size. -an drops sound, so only raw RGBA of width × height × 4 bytes a frame reaches
  // the pipe.
  const std::string filter =
      "fps=" + CNumber(fps, 6) + ",scale=" + std::to_string(width) + ":" + std::to_string(height);
  return ffmpeg_.Start({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", LocalFile(path), "-an", "-vf",
                        filter, "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"},
                       false, true, error);
}

bool VideoReader::OpenDevice(const std::string& format, const std::string& device, int width, int height,
                             std::string& error) {
  width_ = width;
  height_ = height;
  bytes_.resize(static_cast<size_t>(width) * height * 4);
  return ffmpeg_.Start(
      {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", format, "-i", device, "-an", "-vf",
       "scale=" + std::to_string(width) + ":" + std::to_string(height), "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"},
      false, true, error);
}

bool VideoReader::Read(std::vector<float>& rgba) {
  // When ReadExactly fails, rgba is left unchanged.
  if (!ffmpeg_.ReadExactly(bytes_.data(), bytes_.size())) return false;
  rgba.resize(bytes_.size());
  for (int row = 0; row < height_; ++row) {
    // ffmpeg's rows come top to bottom, so row 0 lands in the last output row. Colours are
    // multiplied by alpha: bytes (255, 128, 0, 128) become about (0.502, 0.252, 0, 0.502).
    const int y = height_ - 1 - row;
    const uint8_t* p = &bytes_[static_cast<size_t>(row) * width_ * 4];
    float* q = &rgba[static_cast<size_t>(y) * width_ * 4];
    for (int x = 0; x < width_; ++x, p += 4, q += 4) {
      const float a = p[3] / 255.0f;
      for (int c = 0; c < 3; ++c) q[c] = p[c] / 255.0f * a;
      q[3] = a;
    }
  }
  return true;
}

void VideoReader::Close() {
  if (ffmpeg_.Running()) ffmpeg_.Kill();
}

bool VideoKindFor(const std::string& path, VideoKind& kind) {
  const std::string extension = std::filesystem::path(path).extension().string();
  if (SameName(extension, ".mp4"))
    kind = VideoKind::kMp4;
  else if (SameName(extension, ".gif"))
    kind = VideoKind::kGif;
  else if (SameName(extension, ".mov"))
    kind = VideoKind::kMov;
  else
    return false;
  return true;
}

VideoWriter::~VideoWriter() { Abort(); }

bool VideoWriter::Open(const std::string& path, VideoKind kind, int width, int height, double fps, std::string& error,
                       const std::string& audioFrom) {
  path_ = path;
  temporary_ = TemporaryPathFor(path);
  written_ = 0;
  // -y lets ffmpeg replace a temporary left over under the same name; frames arrive on its input
  // at the given size and rate.
  std::vector<std::string> args = {"ffmpeg",       "-nostdin",
                                   "-hide_banner", "-loglevel",
                                   "error",        "-y",
                                   "-f",           "rawvideo",
                                   "-pix_fmt",     "rgba",
                                   "-s",           std::to_string(width) + "x" + std::to_string(height),
                                   "-r",           CNumber(fps, 6),
                                   "-i",           "pipe:0"};
  const bool audio = !audioFrom.empty() && CarriesAudio(kind);
  if (audio) {
    // The sound ends with the last frame written, however the render ends; padded with
    // silence, a shorter sound never cuts the pictures short.
    args.insert(args.end(), {"-i", LocalFile(audioFrom), "-map", "0:v:0", "-map", "1:a:0", "-af", "apad", "-shortest",
                             "-c:a", kind == VideoKind::kMov ? "pcm_s16le" : "aac"});
  }
  switch (kind) {
    case VideoKind::kMp4:
      // yuv420p halves the chroma, so both sides must be even.
      args.insert(args.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                               "-movflags", "+faststart", "-f", "mp4"});
      break;
    case VideoKind::kGif:
      // palettegen builds one palette from the whole clip and paletteuse maps every frame to it,
      // both in one filter graph.
      args.insert(args.end(), {"-filter_complex", "[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse", "-f", "gif"});
      break;
    case VideoKind::kMov:
      args.insert(args.end(), {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le", "-f", "mov"});
      break;
  }
  // Each kind names its muxer with -f, so writing to the temporary name does not depend on its
  // extension.
  args.push_back(LocalFile(temporary_));
  if (!ffmpeg_.Start(args, true, false, error)) {
    error = "cannot write the video " + path + ": " + error;
    return false;
  }
  return true;
}

bool VideoWriter::Write(const std::vector<uint8_t>& rgba8, std::string& error) {
  if (ffmpeg_.WriteAll(rgba8.data(), rgba8.size())) {
    // written_ counts only frames ffmpeg accepted; Finish compares it with what the file holds.
    ++written_;
    return true;
  }
  error = "cannot write " + path_ + ": ffmpeg stopped taking frames";
  return false;
}

bool VideoWriter::Finish(std::string& error) {
  // Closing ffmpeg's input marks the end of the frames, so ffmpeg can finish the file and exit
  // before Wait returns its code.
  ffmpeg_.CloseInput();
  const int code = ffmpeg_.Wait();
  std::string reason;
  long long held = 0;
  if (code != 0) {
    error = "cannot write " + path_ + ": ffmpeg failed (exit " + std::to_string(code) + ")";
  } else if ((held = CountVideoFrames(temporary_)) != written_) {
    error = "cannot write " + path_ + ": " +
            (held < 0 ? std::string("the file ffmpeg made cannot be read back")
                      : "the file ffmpeg made holds " + std::to_string(held) + " of the " + std::to_string(written_) +
                            " frames written") +
            " (a full disk? see ffmpeg's message above); no video was kept";
  } else if (!RealFiles().Rename(temporary_, path_, reason)) {
    error = "cannot write " + path_ + ": " + reason;
  } else {
    // With temporary_ cleared after the rename, the destructor's Abort has nothing to remove.
    temporary_.clear();
    return true;
  }
  RealFiles().Remove(temporary_);
  temporary_.clear();
  return false;
}

void VideoWriter::Abort() {
  // The destructor calls this too, so a writer dropped before Finish stops ffmpeg and leaves no
  // partial file.
  if (ffmpeg_.Running()) ffmpeg_.Kill();
  if (!temporary_.empty()) RealFiles().Remove(temporary_);
  temporary_.clear();
}

}  // namespace host
