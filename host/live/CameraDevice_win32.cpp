#include "live/CameraDevice.h"

namespace host {

const char* CameraInputFormat() { return "dshow"; }

// DirectShow names ("video=Integrated Camera") are checked when ffmpeg opens them.
bool CameraExists(const std::string& device) { return !device.empty(); }

bool IsVideoOutputDevice(const std::string&) { return false; }

}  // namespace host
