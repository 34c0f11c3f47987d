#include <sys/stat.h>

#include "live/CameraDevice.h"

namespace host {

const char* CameraInputFormat() { return "v4l2"; }

bool CameraExists(const std::string& device) {
  struct stat s {};
  return stat(device.c_str(), &s) == 0 && S_ISCHR(s.st_mode);
}

}  // namespace host
