// Reading a plugin's output back: how far two pictures are apart, and whether one holds
// values no picture should (NaN, infinity).
#pragma once

#include <string>
#include <vector>

#include "validate/Check.h"

namespace validate {

struct PictureDifference {
  size_t channels = 0;   // channels compared
  size_t differing = 0;  // further apart than one 8-bit step
  float largest = 0.0f;
  bool Differs() const { return differing > 0; }
  std::string Describe() const;
};

// Both pictures RGBA of the same size; a size mismatch counts every channel as differing.
PictureDifference Compare(const std::vector<float>& a, const std::vector<float>& b);

// Fails the check when the target's picture holds a NaN or an infinity, naming the first pixel.
void ExpectFinite(Check& c, const Target& target, const std::string& when);

}  // namespace validate
