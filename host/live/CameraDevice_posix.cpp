/*
 * Checks Linux cameras through device files and V4L2. A camera is any character device at the
 * path, and an output device is one whose capabilities, queried with VIDIOC_QUERYCAP on a briefly
 * opened descriptor, include video output.
 */
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "live/CameraDevice.h"

namespace host {

const char* CameraInputFormat() { return "v4l2"; }

bool CameraExists(const std::string& device) {
  struct stat s {};
  return stat(device.c_str(), &s) == 0 && S_ISCHR(s.st_mode);
}

bool IsVideoOutputDevice(const std::string& device) {
  if (!CameraExists(device)) return false;
  const int fd = open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  v4l2_capability caps{};
  const bool queried = ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
  close(fd);
  // A device that reports its own node's capabilities says so in device_caps.
  const uint32_t node = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
  return queried && (node & V4L2_CAP_VIDEO_OUTPUT) != 0;
}

}  // namespace host
