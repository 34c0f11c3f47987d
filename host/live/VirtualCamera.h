// The output streamed through ffmpeg to a v4l2loopback device (/dev/videoN), where any
// video-call or streaming application takes it as a camera; any other path (a file, a pipe)
// gets the same raw yuv420p stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/ChildProcess.h"

namespace host {

class VirtualCamera {
 public:
  // Before anything runs: a path under /dev must be a video output device, since writing a
  // missing one would make a plain file there that no application sees. False with `error`,
  // which starts with the path.
  static bool CheckTarget(const std::string& target, std::string& error);
  bool Open(const std::string& target, int width, int height, double fps, std::string& error);
  // 8-bit RGBA, rows top to bottom.
  bool Write(const std::vector<uint8_t>& rgba8, std::string& error);
  bool Finish(std::string& error);

 private:
  ChildProcess ffmpeg_;
  std::string target_;
};

}  // namespace host
