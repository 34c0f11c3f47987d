/*
 * Compares pictures read back from the GPU with expected ones channel by channel, reporting
 * through non-fatal gtest failures. The grid form walks texels in row order and notes each channel
 * whose difference is outside the tolerance. The vector form works out the height from the
 * expected picture and forwards to the grid form. LargestDifference scans two pictures with the
 * same NaN-keeping maximum as the grid form.
 */
#include "support/gl/TexelCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace testsupport {
namespace {

// Only the first kReported channels that are off get a failure of their own; later ones still
// count in `off` and in the closing summary.
constexpr int kReported = 5;

// Keeps the larger of the two, and NaN once one was NaN.
float Larger(float largest, float d) {
  // A NaN largest must be returned early: `d <= NaN` is false, so the line below would swap it for
  // any later d. A NaN d enters the same way, through the false comparison.
  if (std::isnan(largest)) return largest;
  return d <= largest ? largest : d;
}

}  // namespace

void ExpectTexelsNear(const std::vector<ref::vec4>& got, int width, int height,
                      const std::function<ref::vec4(int x, int y)>& want, const TexelCheck& check) {
  if (got.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    ADD_FAILURE() << check.got << " picture of " << got.size() << " texels, not " << width << "x" << height;
    return;
  }
  int off = 0;
  float largest = 0.0f;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const ref::vec4& g = got[static_cast<size_t>(y) * width + x];
      const ref::vec4 w = want(x, y);
      for (int k = 0; k < check.channels; ++k) {
        const float d = std::fabs(g[k] - w[k]);
        largest = Larger(largest, d);
        // `!(d <= tolerance)` treats a NaN difference as off. `++off` only runs for an off
        // channel, so `off` counts all of them while the report limit caps the messages.
        if (!(d <= check.tolerance) && ++off <= kReported)
          ADD_FAILURE() << check.texel << " " << x << "," << y << " channel " << k
                        << (check.note ? " (" + check.note(x, y) + ")" : std::string()) << ": " << check.got << " "
                        << g[k] << ", " << check.want << " " << w[k];
      }
    }
  if (off > 0)
    ADD_FAILURE() << off << " channels off by more than " << check.tolerance << ", the largest by " << largest;
}

void ExpectTexelsNear(const std::vector<ref::vec4>& got, const std::vector<ref::vec4>& want, int width,
                      const TexelCheck& check) {
  // The height is the number of whole rows in `want`: 100 texels at width 64 give height 1, and 64
  // != 100 then fails the size check. A width of zero or less gives height 0, which passes only
  // for an empty `want`.
  const int height = width > 0 ? static_cast<int>(want.size() / static_cast<size_t>(width)) : 0;
  if (want.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    ADD_FAILURE() << check.want << " picture of " << want.size() << " texels, not rows of " << width;
    return;
  }
  ExpectTexelsNear(
      got, width, height, [&](int x, int y) { return want[static_cast<size_t>(y) * width + x]; }, check);
}

float LargestDifference(const std::vector<ref::vec4>& a, const std::vector<ref::vec4>& b) {
  // Pictures of different sizes answer infinity rather than comparing a common prefix.
  if (a.size() != b.size()) return std::numeric_limits<float>::infinity();
  float largest = 0.0f;
  for (size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 4; ++k) largest = Larger(largest, std::fabs(a[i][k] - b[i][k]));
  return largest;
}

}  // namespace testsupport
