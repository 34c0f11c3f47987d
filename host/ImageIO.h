// Float RGBA pictures as the host sees them (premultiplied, rows bottom-to-top as OpenGL reads
// them back), written out as PNG for people, and measured for end-to-end tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A borrowed picture: width·height premultiplied RGBA pixels, row 0 at the bottom.
struct ImageView {
  const float* rgba = nullptr;
  int width = 0;
  int height = 0;

  ImageView() = default;
  ImageView(const float* pixels, int w, int h);
  // Invalid (null pixels) unless the vector holds exactly w·h·4 floats.
  ImageView(const std::vector<float>& pixels, int w, int h);

  bool Valid() const { return rgba != nullptr && width > 0 && height > 0; }
  const float* Pixel(int x, int y) const { return rgba + (static_cast<size_t>(y) * width + x) * 4; }
};

// Half-open pixel rectangle [x0, x1) × [y0, y1); y counts rows from the bottom.
struct PixelRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;

  int Width() const { return x1 > x0 ? x1 - x0 : 0; }
  int Height() const { return y1 > y0 ? y1 - y0 : 0; }
  bool Empty() const { return Width() == 0 || Height() == 0; }
  bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

enum class PngAlphaMode {
  kStraight,      // un-premultiplied colour with its alpha: the picture as a compositor would use it
  kCheckerboard,  // opaque, over a grey checkerboard: transparent outputs stay readable
  kBlack,         // opaque, over black: the premultiplied colour as it stands
};

struct PngOptions {
  PngAlphaMode alpha = PngAlphaMode::kStraight;
  int checkerCell = 8;  // checkerboard cell size in pixels
};

// 8-bit value of a unit float: clamped to [0, 1], rounded to nearest; NaN gives 0.
uint8_t QuantizeUnit(float value);

// 8-bit RGBA, rows top-to-bottom as image files store them. Empty for an invalid view.
std::vector<uint8_t> ToRgba8(const ImageView& image, const PngOptions& options = {});

// False when the view is invalid or the file cannot be written.
bool WritePng(const std::string& path, const ImageView& image, const PngOptions& options = {});

// Tiles same-size frames in reading order (frame 0 top left), `columns` per row (0: about
// square), with a gap of `kContactSheetGap` pixels of opaque dark grey between tiles and in
// unused slots. Output is premultiplied, rows bottom-to-top, like its inputs. False when there
// are no frames, one is invalid or the sizes differ.
constexpr int kContactSheetGap = 2;
bool ComposeContactSheet(const std::vector<ImageView>& frames, int columns, std::vector<float>& sheet, int& sheetWidth,
                         int& sheetHeight);
bool WriteContactSheet(const std::string& path, const std::vector<ImageView>& frames, int columns = 0,
                       const PngOptions& options = {});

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
