// Measurements of host pictures for the tests: means, coverage and differences over regions.
#pragma once

#include "media/ImageIO.h"

namespace host {

// Statistics over a region clipped to the picture; NaN when nothing is left to measure.
struct MeanRgba {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double a = 0.0;
};
// Means of the stored (premultiplied) channels.
MeanRgba MeanColor(const ImageView& image);
MeanRgba MeanColor(const ImageView& image, const PixelRect& region);
// Fraction of pixels whose alpha is strictly above `alphaThreshold`.
double Coverage(const ImageView& image, float alphaThreshold = 0.5f);
double Coverage(const ImageView& image, const PixelRect& region, float alphaThreshold = 0.5f);
// Mean of |a − b| over all four channels of every pixel; NaN unless both are valid and the same size.
double MeanAbsDifference(const ImageView& a, const ImageView& b);

}  // namespace host
