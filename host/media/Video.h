// Video in and out through ffmpeg, run as a child process. Paths reach ffmpeg with the "file:"
// protocol, so a name is only ever a local file (never an option, a URL or a device).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/ChildProcess.h"

namespace host {

// The size of a video's first picture stream, from ffprobe.
bool ProbeVideoSize(const std::string& path, int& width, int& height, std::string& error);

// Decodes a video at `fps` frames a second, scaled to width×height.
class VideoReader {
 public:
  bool Open(const std::string& path, double fps, int width, int height, std::string& error);
  // A live device (a camera) through one of ffmpeg's device inputs (v4l2, dshow, avfoundation),
  // at the device's own pace, scaled to width×height.
  bool OpenDevice(const std::string& format, const std::string& device, int width, int height, std::string& error);
  // The next picture as premultiplied float RGBA, rows bottom to top; false at the end.
  bool Read(std::vector<float>& rgba);
  void Close();

 private:
  ChildProcess ffmpeg_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> bytes_;
};

enum class VideoKind {
  kMp4,  // H.264, yuv420p: plays everywhere; no alpha
  kGif,  // a palette made for the clip; no alpha
  kMov,  // ProRes 4444 with alpha
};
// From the file name's extension, case-insensitively; false for anything else.
bool VideoKindFor(const std::string& path, VideoKind& kind);

// Encodes 8-bit RGBA frames (rows top to bottom, straight alpha) into a temporary file beside
// `path`, renamed into place by Finish.
class VideoWriter {
 public:
  ~VideoWriter();
  bool Open(const std::string& path, VideoKind kind, int width, int height, double fps, std::string& error);
  bool Write(const std::vector<uint8_t>& rgba8, std::string& error);
  bool Finish(std::string& error);
  // Stops the encoder and removes what it wrote.
  void Abort();

 private:
  ChildProcess ffmpeg_;
  std::string path_;
  std::string temporary_;
};

}  // namespace host
