/*
 * Turns float RGBA pictures (premultiplied, row 0 at the bottom) into 8-bit top-down RGBA for PNG
 * files through stb, tiles frames into a contact sheet, and measures pictures for tests. A sheet
 * is written by composing frames into one float buffer, then the same WritePng → ToRgba8 →
 * QuantizeUnit path a single frame takes. The statistics clip their region to the picture first
 * and return NaN when nothing is left, so callers must test with isnan rather than compare.
 */
#include "ImageIO.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The only definition of the writer in the program; stb compiles cleanly with -Wall -Wextra.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace host {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Straight grey levels of the checkerboard: far enough apart to read, both mid-grey so neither
// black nor white subjects vanish against it.
constexpr float kCheckerLight = 0.62f;
constexpr float kCheckerDark = 0.38f;
// Written opaque into the sheet, so gaps quantize to 0.15·255+0.5 = 38.75 → 38 whatever the alpha
// mode.
constexpr float kSheetGapGrey = 0.15f;

// Intersects with the picture but does not reorder corners: a region wholly outside leaves x1 < x0
// or y1 < y0, which Width() or Height() reports as 0, so Empty() is true. Example: {-5, -5, 10,
// 10} on an 8×4 picture gives {0, 0, 8, 4}.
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

ImageView::ImageView(const float* pixels, int w, int h) : rgba(pixels), width(w), height(h) {}

ImageView::ImageView(const std::vector<float>& pixels, int w, int h) : width(w), height(h) {
  // The size check keeps Pixel() inside the vector; the product is taken in size_t so large sizes
  // don't overflow int. On a mismatch rgba stays null and Valid() is false.
  if (w > 0 && h > 0 && pixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h) * 4) rgba = pixels.data();
}

uint8_t QuantizeUnit(float value) {
  // Also catches NaN, since every comparison with NaN is false.
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  // Rounds half up by adding 0.5 before truncation: 0.5 gives 127.5 + 0.5 = 128.
  return static_cast<uint8_t>(static_cast<double>(value) * 255.0 + 0.5);
}

std::vector<uint8_t> ToRgba8(const ImageView& image, const PngOptions& options) {
  std::vector<uint8_t> out;
  if (!image.Valid()) return out;
  out.resize(static_cast<size_t>(image.width) * image.height * 4);
  const int cell = std::max(options.checkerCell, 1);
  for (int row = 0; row < image.height; ++row) {
    // Output row 0 is the input's top row, y = height − 1.
    const int y = image.height - 1 - row;  // files store the top row first
    for (int x = 0; x < image.width; ++x) {
      const float* p = image.Pixel(x, y);
      uint8_t* q = &out[(static_cast<size_t>(row) * image.width + x) * 4];
      const float a = p[3];
      switch (options.alpha) {
        case PngAlphaMode::kStraight:
          if (a > 0.0f) {
            // Un-premultiplies: (0.25, 0, 0) at alpha 0.5 becomes 0.5 → 128, alpha 128. Colour
            // above its alpha clamps to 255.
            for (int c = 0; c < 3; ++c) q[c] = QuantizeUnit(p[c] / a);
            q[3] = QuantizeUnit(a);
          } else {
            // Zero alpha has no recoverable colour and would divide by zero, so it becomes fully
            // transparent black.
            q[0] = q[1] = q[2] = q[3] = 0;
          }
          break;
        case PngAlphaMode::kCheckerboard: {
          // Uses the file row, not y, so the first cell starts at the file's top left; cell was
          // raised to at least 1 above so the division is defined.
          const float bg = ((x / cell + row / cell) % 2 == 0) ? kCheckerLight : kCheckerDark;
          // Premultiplied over: colour + background·(1 − a), with alpha clamped so out-of-range
          // values don't invert the blend. A fully transparent pixel on a light cell gives 0.62 →
          // 158.
          const float keep = 1.0f - std::min(std::max(a, 0.0f), 1.0f);
          for (int c = 0; c < 3; ++c) q[c] = QuantizeUnit(p[c] + bg * keep);
          q[3] = 255;
          break;
        }
        case PngAlphaMode::kBlack:
          // Dropping alpha on premultiplied colour is exactly the composite over black.
          for (int c = 0; c < 3; ++c) q[c] = QuantizeUnit(p[c]);
          q[3] = 255;
          break;
      }
    }
  }
  return out;
}

bool WritePng(const std::string& path, const ImageView& image, const PngOptions& options) {
  const std::vector<uint8_t> bytes = ToRgba8(image, options);
  if (bytes.empty()) return false;
  // Row stride is width·4 bytes; stb returns 0 on failure.
  return stbi_write_png(path.c_str(), image.width, image.height, 4, bytes.data(), image.width * 4) != 0;
}

bool ComposeContactSheet(const std::vector<ImageView>& frames, int columns, std::vector<float>& sheet, int& sheetWidth,
                         int& sheetHeight) {
  if (frames.empty()) return false;
  const int w = frames[0].width;
  const int h = frames[0].height;
  for (const ImageView& f : frames) {
    if (!f.Valid() || f.width != w || f.height != h) return false;
  }
  const int count = static_cast<int>(frames.size());
  // Without a column count the sheet is about square: 12 frames give ceil(√12) = 4 columns and 3
  // rows. Clamping to the count keeps a single frame from getting empty columns.
  if (columns <= 0) columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  columns = std::min(columns, count);
  const int rows = (count + columns - 1) / columns;
  sheetWidth = columns * w + (columns - 1) * kContactSheetGap;
  sheetHeight = rows * h + (rows - 1) * kContactSheetGap;

  // Every pixel starts as opaque gap grey, so gaps and the unused slots of a short last row need
  // no separate pass.
  sheet.assign(static_cast<size_t>(sheetWidth) * sheetHeight * 4, 0.0f);
  for (size_t i = 0; i < sheet.size(); i += 4) {
    sheet[i] = sheet[i + 1] = sheet[i + 2] = kSheetGapGrey;
    sheet[i + 3] = 1.0f;
  }
  for (int i = 0; i < count; ++i) {
    const int col = i % columns;
    const int rowFromTop = i / columns;
    const int left = col * (w + kContactSheetGap);
    // Reading order runs top-down, the buffer bottom-up: the first tile row sits highest.
    const int bottom = (rows - 1 - rowFromTop) * (h + kContactSheetGap);
    for (int y = 0; y < h; ++y) {
      const float* src = frames[i].Pixel(0, y);
      // Tiles and sheet are both bottom-up, so whole rows copy without flipping.
      float* dst = &sheet[(static_cast<size_t>(bottom + y) * sheetWidth + left) * 4];
      std::copy(src, src + static_cast<size_t>(w) * 4, dst);
    }
  }
  return true;
}

bool WriteContactSheet(const std::string& path, const std::vector<ImageView>& frames, int columns,
                       const PngOptions& options) {
  std::vector<float> sheet;
  int width = 0;
  int height = 0;
  if (!ComposeContactSheet(frames, columns, sheet, width, height)) return false;
  return WritePng(path, ImageView(sheet, width, height), options);
}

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
  // Never zero here, as the empty case returned above.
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
      // Strictly above: with the default 0.5, a pixel at exactly 0.5 is not counted.
      if (image.Pixel(x, y)[3] > alphaThreshold) ++covered;
    }
  }
  return static_cast<double>(covered) / (static_cast<double>(r.Width()) * r.Height());
}

double MeanAbsDifference(const ImageView& a, const ImageView& b) {
  if (!a.Valid() || !b.Valid() || a.width != b.width || a.height != b.height) return kNaN;
  const size_t n = static_cast<size_t>(a.width) * a.height * 4;
  double sum = 0.0;
  // Compares the flat buffers element by element, which is channel by channel because both share
  // the same layout.
  for (size_t i = 0; i < n; ++i) sum += std::fabs(static_cast<double>(a.rgba[i]) - b.rgba[i]);
  return sum / static_cast<double>(n);
}

}  // namespace host
