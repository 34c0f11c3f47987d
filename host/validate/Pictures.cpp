/*
 * Compares read-back pictures channel by channel and checks a target's picture for NaN and
 * infinity. Compare fills a PictureDifference, which Describe turns into a sentence for a warning.
 * ExpectFinite reads the framebuffer and fails the check.
 */
#include "validate/Pictures.h"

#include <cmath>
#include <cstdio>

namespace validate {

std::string PictureDifference::Describe() const {
  char text[128];
  std::snprintf(text, sizeof text, "%zu of %zu channels differ, by up to %.3g", differing, channels, largest);
  return text;
}

PictureDifference Compare(const std::vector<float>& a, const std::vector<float>& b) {
  PictureDifference d;
  d.channels = std::max(a.size(), b.size());
  if (a.size() != b.size()) {
    // A size mismatch counts every channel as differing and leaves the largest gap at 0.
    d.differing = d.channels;
    return d;
  }
  // One 8-bit step, about 0.0039; 0.5 against 0.503 is the same, 0.5 against 0.51 differs.
  constexpr float kStep = 1.0f / 255.0f;
  for (size_t i = 0; i < a.size(); ++i) {
    const float gap = std::fabs(a[i] - b[i]);
    // NaN against NaN is the same picture; NaN against a number is not.
    const bool same = gap <= kStep || (std::isnan(a[i]) && std::isnan(b[i]));
    if (!same) {
      ++d.differing;
      // A NaN against a number makes the largest gap infinite, and later gaps cannot lower it.
      d.largest = std::isnan(gap) ? INFINITY : std::max(d.largest, gap);
    }
  }
  return d;
}

void ExpectFinite(Check& c, const Target& target, const std::string& when) {
  const std::vector<float> pixels = host::ReadPixels(target.framebuffer);
  const uint32_t width = target.framebuffer.width;
  const FFGLViewportStruct& v = target.viewport;
  size_t bad = 0, first = 0;
  // Only the viewport is scanned, as RGBA rows of the whole framebuffer's width; the size test
  // skips indices past the read-back.
  for (uint32_t y = v.y; y < v.y + v.height; ++y)
    for (uint32_t x = v.x; x < v.x + v.width; ++x)
      for (uint32_t ch = 0; ch < 4; ++ch) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4 + ch;
        if (i < pixels.size() && !std::isfinite(pixels[i]) && bad++ == 0) first = i;
      }
  if (bad == 0) return;
  const size_t pixel = first / 4;
  char text[200];
  std::snprintf(text, sizeof text, "%zu channels are NaN or infinite %s at %s, the first at pixel (%zu, %zu)", bad,
                when.c_str(), Check::Size(v.width, v.height).c_str(), pixel % width - v.x, pixel / width - v.y);
  c.Fail(text);
}

}  // namespace validate
