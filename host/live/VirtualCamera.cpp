/*
 * Sends raw RGBA frames to an ffmpeg child, which turns them into yuv420p for a v4l2 device or a
 * plain file. CheckTarget is static and runs before Open; then Write is called once per frame, and
 * Finish closes ffmpeg's input and judges its exit code.
 */
#include "live/VirtualCamera.h"

#include <cstdio>
#include <filesystem>

#include "ffglhost/ValueText.h"
#include "live/CameraDevice.h"

namespace host {

bool VirtualCamera::CheckTarget(const std::string& target, std::string& error) {
  // Paths outside /dev are not checked here.
  if (target.rfind("/dev/", 0) != 0 || IsVideoOutputDevice(target)) return true;
  error = target +
          " is no v4l2 output device: load the v4l2loopback module (sudo modprobe v4l2loopback) and give the "
          "/dev/videoN it makes";
  return false;
}

bool VirtualCamera::Open(const std::string& target, int width, int height, double fps, std::string& error) {
  std::error_code ec;
  // The error_code form makes a missing path read as "not a device" instead of throwing, so it is
  // written as a file.
  const bool device = std::filesystem::is_character_file(target, ec);
  std::vector<std::string> args = {"ffmpeg",
                                   "-nostdin",
                                   "-hide_banner",
                                   "-loglevel",
                                   "error",
                                   "-f",
                                   "rawvideo",
                                   "-pix_fmt",
                                   "rgba",
                                   "-s",
                                   std::to_string(width) + "x" + std::to_string(height),
                                   "-r",
                                   CNumber(fps, 6),
                                   "-i",
                                   "pipe:0",
                                   "-pix_fmt",
                                   "yuv420p"};
  // ffmpeg reads the stdin stream as width × height × 4 bytes per frame, so each Write should
  // carry exactly one whole frame.
  if (device)
    args.insert(args.end(), {"-f", "v4l2", target});
  else
    args.insert(args.end(), {"-y", "-f", "rawvideo", "file:" + target});
  // Kept for the error messages of Write and Finish.
  target_ = target;
  if (!ffmpeg_.Start(args, true, false, error)) {
    error = "cannot write to the virtual camera " + target + ": " + error;
    return false;
  }
  return true;
}

bool VirtualCamera::Write(const std::vector<uint8_t>& rgba8, std::string& error) {
  if (ffmpeg_.WriteAll(rgba8.data(), rgba8.size())) return true;
  error = "cannot write to the virtual camera " + target_ + ": ffmpeg stopped taking frames";
  return false;
}

bool VirtualCamera::Finish(std::string& error) {
  // Closing the input ends the stream, so ffmpeg can flush and exit before Wait collects its code.
  ffmpeg_.CloseInput();
  const int code = ffmpeg_.Wait();
  if (code == 0) return true;
  error = "cannot write to the virtual camera " + target_ + ": ffmpeg failed (exit " + std::to_string(code) + ")";
  return false;
}

}  // namespace host
