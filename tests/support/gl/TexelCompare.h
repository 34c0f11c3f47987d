// Pictures read back from the GPU (texels row by row, as ReadRgba returns them) against what
// they should hold, channel by channel. A failure names the first few channels that are off with
// both values, so a wrong picture reads as a place to look rather than as a count.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/reference/ShaderReference.h"

namespace testsupport {

// How a comparison judges channels and names what it reports.
struct TexelCheck {
  explicit TexelCheck(float tolerance_, std::string texel_ = "texel")
      : tolerance(tolerance_), texel(std::move(texel_)) {}

  // A channel passes when |got - want| <= tolerance: NaN fails.
  float tolerance;
  // The name of a texel in a report ("output 1 texel").
  std::string texel;
  // Channels 0 to channels - 1 are compared.
  int channels = 4;
  // The names of the two pictures.
  std::string got = "GPU";
  std::string want = "model";
  // More about a texel in its report (its tile, say); nothing when empty.
  std::function<std::string(int x, int y)> note;
};

// Every texel of `got`, a picture of width x height, against `want(x, y)`. The first five
// channels off are reported each with its texel, channel and both values, then one failure
// counts them all and gives the largest difference. A picture of another size fails alone.
void ExpectTexelsNear(const std::vector<ref::vec4>& got, int width, int height,
                      const std::function<ref::vec4(int x, int y)>& want, const TexelCheck& check);
// The same against a picture of the same size, `width` texels a row.
void ExpectTexelsNear(const std::vector<ref::vec4>& got, const std::vector<ref::vec4>& want, int width,
                      const TexelCheck& check);

// The largest |a - b| over every channel of every texel; infinity when the pictures differ in
// size, NaN when a difference is NaN.
float LargestDifference(const std::vector<ref::vec4>& a, const std::vector<ref::vec4>& b);

}  // namespace testsupport
