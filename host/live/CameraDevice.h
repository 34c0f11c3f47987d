// Cameras through ffmpeg's device input of this platform (one file per platform).
#pragma once

#include <string>

namespace host {

// ffmpeg's input format for cameras here: v4l2, dshow, avfoundation.
const char* CameraInputFormat();
// False when `device` plainly names no camera (no such device file), so the user hears it
// before any window opens; true where devices are names the platform resolves later.
bool CameraExists(const std::string& device);
// True when `device` is a video device that takes output (a v4l2loopback device on Linux).
bool IsVideoOutputDevice(const std::string& device);

}  // namespace host
