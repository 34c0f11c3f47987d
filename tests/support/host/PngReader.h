// PNG files read by a decoder of the tests' own (stb_image), independent of the writer under
// test, as 8-bit RGBA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hosttest {

struct Png {
  int width = 0;
  int height = 0;
  int channels = 0;           // in the file
  std::vector<uint8_t> rgba;  // rows top to bottom, as in the file
  const uint8_t* At(int x, int row) const { return &rgba[(static_cast<size_t>(row) * width + x) * 4]; }
};

// No pixels when the file cannot be read or decoded.
Png LoadPng(const std::string& path);
// The same from a file's bytes.
Png DecodePng(const std::vector<uint8_t>& file);

}  // namespace hosttest
