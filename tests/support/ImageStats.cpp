/*
 * Computes per-channel means, alpha coverage and mean absolute differences over float RGBA
 * pictures, clipping each region to the picture bounds first. The whole-picture overloads pass a
 * rectangle covering the picture to the region overloads. Every function returns NaN when the
 * picture is invalid or nothing is left to measure, so a test comparing against a number fails
 * instead of dividing by zero.
 */
#include "support/ImageStats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace host {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Intersects the region with [0, width) x [0, height); for example, (-2, 0)-(10, 4) on an 8x4
// picture becomes (0, 0)-(8, 4).
PixelRect Clip(const ImageView& image, const PixelRect& region) {
  PixelRect r;
  r.x0 = std::max(region.x0, 0);
  r.y0 = std::max(region.y0, 0);
  r.x1 = std::min(region.x1, image.width);
  r.y1 = std::min(region.y1, image.height);
  return r;
}

PixelRect Whole(const ImageView& image) { return PixelRect{0, 0, image.width, image.height}; }

}  // namespace

MeanRgba MeanColor(const ImageView& image) { return MeanColor(image, Whole(image)); }

MeanRgba MeanColor(const ImageView& image, const PixelRect& region) {
  const PixelRect r = Clip(image, region);
  if (!image.Valid() || r.Empty()) return MeanRgba{kNaN, kNaN, kNaN, kNaN};
  double sum[4] = {0.0, 0.0, 0.0, 0.0};
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      const float* p = image.Pixel(x, y);
      for (int c = 0; c < 4; ++c) sum[c] += p[c];
    }
  }
  // The pixel count is formed in double, so width times height cannot overflow int.
  const double n = static_cast<double>(r.Width()) * r.Height();
  return MeanRgba{sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n};
}

double Coverage(const ImageView& image, float alphaThreshold) { return Coverage(image, Whole(image), alphaThreshold); }

double Coverage(const ImageView& image, const PixelRect& region, float alphaThreshold) {
  const PixelRect r = Clip(image, region);
  if (!image.Valid() || r.Empty()) return kNaN;
  size_t covered = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      if (image.Pixel(x, y)[3] > alphaThreshold) ++covered;
    }
  }
  return static_cast<double>(covered) / (static_cast<double>(r.Width()) * r.Height());
}

double MeanAbsDifference(const ImageView& a, const ImageView& b) {
  if (!a.Valid() || !b.Valid() || a.width != b.width || a.height != b.height) return kNaN;
  // Four floats per pixel are compared as one flat array, so each channel weighs equally in the
  // mean.
  const size_t n = static_cast<size_t>(a.width) * a.height * 4;
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) sum += std::fabs(static_cast<double>(a.rgba[i]) - b.rgba[i]);
  return sum / static_cast<double>(n);
}

}  // namespace host
