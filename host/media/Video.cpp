#include "media/Video.h"

#include <cstdio>
#include <filesystem>

#include "ffglhost/CliValues.h"
#include "media/OutputFiles.h"

namespace host {
namespace {

std::string Decimal(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  std::string text = buffer;
  for (char& c : text)
    if (c == ',') c = '.';  // ffmpeg reads C numbers whatever our locale
  return text;
}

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
  std::string why;
  if (!ParseSize(text, 1 << 20, width, height, why)) {
    error = "cannot read the video " + path + ": it has no picture stream";
    return false;
  }
  return true;
}

bool VideoReader::Open(const std::string& path, double fps, int width, int height, std::string& error) {
  width_ = width;
  height_ = height;
  bytes_.resize(static_cast<size_t>(width) * height * 4);
  const std::string filter = "fps=" + Decimal(fps) + ",scale=" + std::to_string(width) + ":" + std::to_string(height);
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
  if (!ffmpeg_.ReadExactly(bytes_.data(), bytes_.size())) return false;
  rgba.resize(bytes_.size());
  for (int row = 0; row < height_; ++row) {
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

bool VideoWriter::Open(const std::string& path, VideoKind kind, int width, int height, double fps, std::string& error) {
  path_ = path;
  temporary_ = TemporaryPathFor(path);
  std::vector<std::string> args = {
      "ffmpeg",   "-nostdin",   "-hide_banner", "-loglevel",
      "error",    "-y",         "-f",           "rawvideo",
      "-pix_fmt", "rgba",       "-s",           std::to_string(width) + "x" + std::to_string(height),
      "-r",       Decimal(fps), "-i",           "pipe:0"};
  switch (kind) {
    case VideoKind::kMp4:
      // yuv420p halves the chroma, so both sides must be even.
      args.insert(args.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                               "-movflags", "+faststart", "-f", "mp4"});
      break;
    case VideoKind::kGif:
      args.insert(args.end(), {"-filter_complex", "[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse", "-f", "gif"});
      break;
    case VideoKind::kMov:
      args.insert(args.end(), {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le", "-f", "mov"});
      break;
  }
  args.push_back(LocalFile(temporary_));
  if (!ffmpeg_.Start(args, true, false, error)) {
    error = "cannot write the video " + path + ": " + error;
    return false;
  }
  return true;
}

bool VideoWriter::Write(const std::vector<uint8_t>& rgba8, std::string& error) {
  if (ffmpeg_.WriteAll(rgba8.data(), rgba8.size())) return true;
  error = "cannot write " + path_ + ": ffmpeg stopped taking frames";
  return false;
}

bool VideoWriter::Finish(std::string& error) {
  ffmpeg_.CloseInput();
  const int code = ffmpeg_.Wait();
  std::string reason;
  if (code != 0) {
    error = "cannot write " + path_ + ": ffmpeg failed (exit " + std::to_string(code) + ")";
  } else if (!RealFiles().Rename(temporary_, path_, reason)) {
    error = "cannot write " + path_ + ": " + reason;
  } else {
    temporary_.clear();
    return true;
  }
  RealFiles().Remove(temporary_);
  temporary_.clear();
  return false;
}

void VideoWriter::Abort() {
  if (ffmpeg_.Running()) ffmpeg_.Kill();
  if (!temporary_.empty()) RealFiles().Remove(temporary_);
  temporary_.clear();
}

}  // namespace host
