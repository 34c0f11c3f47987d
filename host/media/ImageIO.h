// Float RGBA pictures as the host sees them (premultiplied, rows bottom-to-top as OpenGL reads
// them back), written out as PNG for people and read in from PNG files.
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
  kFlatten,       // opaque, over `flattenRgb`
};

struct PngOptions {
  PngAlphaMode alpha = PngAlphaMode::kStraight;
  int checkerCell = 8;  // checkerboard cell size in pixels
  float flattenRgb[3] = {0.0f, 0.0f, 0.0f};
};

// 8-bit value of a unit float: clamped to [0, 1], rounded to nearest; NaN gives 0.
uint8_t QuantizeUnit(float value);

// 8-bit RGBA, rows top-to-bottom as image files store them. Empty for an invalid view.
std::vector<uint8_t> ToRgba8(const ImageView& image, const PngOptions& options = {});

// The PNG file's bytes; empty for an invalid view.
std::vector<uint8_t> EncodePng(const ImageView& image, const PngOptions& options = {});

// The PNG of 8-bit straight RGBA, rows top to bottom; empty unless it holds width·height pixels.
std::vector<uint8_t> EncodeRgba8Png(const std::vector<uint8_t>& pixels, int width, int height);

// False when the view is invalid or the file cannot be written; the file appears complete
// or not at all (written under a temporary name, then renamed).
bool WritePng(const std::string& path, const ImageView& image, const PngOptions& options = {});

// Reads an 8- or 16-bit PNG (any channel count) as premultiplied float RGBA, rows bottom to top.
// False with `error` set when the file cannot be read or decoded.
bool ReadPng(const std::string& path, std::vector<float>& rgba, int& width, int& height, std::string& error);

// Box-filtered reduction of a premultiplied picture to `width`×`height` (each at most the source's).
std::vector<float> Downscale(const ImageView& image, int width, int height);

// Tiles same-size frames in reading order (frame 0 top left), `columns` per row (0: about
// square), with a gap of `kContactSheetGap` pixels of opaque dark grey between tiles and in
// unused slots. Output is premultiplied, rows bottom-to-top, like its inputs. False when there
// are no frames, one is invalid or the sizes differ.
constexpr int kContactSheetGap = 2;
bool ComposeContactSheet(const std::vector<ImageView>& frames, int columns, std::vector<float>& sheet, int& sheetWidth,
                         int& sheetHeight);
bool WriteContactSheet(const std::string& path, const std::vector<ImageView>& frames, int columns = 0,
                       const PngOptions& options = {});

}  // namespace host
