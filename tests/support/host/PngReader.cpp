#include "support/host/PngReader.h"

// Static, so it cannot clash with the writer's own copy of the reader in the host library.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace hosttest {
namespace {

Png Take(unsigned char* data, Png png) {
  if (data != nullptr) {
    png.rgba.assign(data, data + static_cast<size_t>(png.width) * png.height * 4);
    stbi_image_free(data);
  }
  return png;
}

}  // namespace

Png LoadPng(const std::string& path) {
  Png png;
  unsigned char* data = stbi_load(path.c_str(), &png.width, &png.height, &png.channels, 4);
  return Take(data, png);
}

Png DecodePng(const std::vector<uint8_t>& file) {
  Png png;
  unsigned char* data =
      stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &png.width, &png.height, &png.channels, 4);
  return Take(data, png);
}

}  // namespace hosttest
