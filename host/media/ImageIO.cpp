/*
 * Converts between the host's premultiplied, bottom-up float RGBA and PNG files, through
 * stb_image_write and stb_image. ToRgba8 is the single path out: it flips the rows and applies one
 * of four alpha treatments, and EncodePng, WritePng and WriteContactSheet all go through it.
 * ReadPng goes the other way at 16 bits per channel and premultiplies. Downscale and
 * ComposeContactSheet work on float pictures, so tiles keep full precision until the final encode.
 */
#include "media/ImageIO.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "media/OutputFiles.h"

// The only definition of the writer in the program; stb compiles cleanly with -Wall -Wextra.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
// The reader stays private to this file, so tests may carry their own copy.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace host {
namespace {

// Straight grey levels of the checkerboard: far enough apart to read, both mid-grey so neither
// black nor white subjects vanish against it.
constexpr float kCheckerLight = 0.62f;
constexpr float kCheckerDark = 0.38f;
// Opaque grey for the gaps between tiles; since its alpha is 1, the same value serves as
// premultiplied colour.
constexpr float kSheetGapGrey = 0.15f;

}  // namespace

ImageView::ImageView(const float* pixels, int w, int h) : rgba(pixels), width(w), height(h) {}

ImageView::ImageView(const std::vector<float>& pixels, int w, int h) : width(w), height(h) {
  // A size mismatch leaves rgba null, so Valid is false and every function taking the view returns
  // empty or false.
  if (w > 0 && h > 0 && pixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h) * 4) rgba = pixels.data();
}

uint8_t QuantizeUnit(float value) {
  // The negated test catches NaN as well as zero and negatives.
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  // Rounds half up: 0.5 gives 127.5 + 0.5, which is 128.
  return static_cast<uint8_t>(static_cast<double>(value) * 255.0 + 0.5);
}

std::vector<uint8_t> ToRgba8(const ImageView& image, const PngOptions& options) {
  std::vector<uint8_t> out;
  if (!image.Valid()) return out;
  out.resize(static_cast<size_t>(image.width) * image.height * 4);
  // A cell size of zero or less is treated as 1, so the division below never divides by zero.
  const int cell = std::max(options.checkerCell, 1);
  for (int row = 0; row < image.height; ++row) {
    const int y = image.height - 1 - row;  // files store the top row first
    for (int x = 0; x < image.width; ++x) {
      const float* p = image.Pixel(x, y);
      uint8_t* q = &out[(static_cast<size_t>(row) * image.width + x) * 4];
      const float a = p[3];
      switch (options.alpha) {
        case PngAlphaMode::kStraight:
          // Un-premultiplies the colour: (0.25, 0, 0, 0.5) becomes red 0.5 and alpha 0.5, both
          // 128. Zero alpha gives all zeros, because the colour cannot be recovered.
          if (a > 0.0f) {
            for (int c = 0; c < 3; ++c) q[c] = QuantizeUnit(p[c] / a);
            q[3] = QuantizeUnit(a);
          } else {
            q[0] = q[1] = q[2] = q[3] = 0;
          }
          break;
        case PngAlphaMode::kCheckerboard: {
          // Cells are counted from the output row, so the pattern starts at the file's top-left.
          // `keep` is the uncovered fraction, and premultiplied colour plus background·(1−a)
          // composites the pixel over the checkerboard.
          const float bg = ((x / cell + row / cell) % 2 == 0) ? kCheckerLight : kCheckerDark;
          const float keep = 1.0f - std::min(std::max(a, 0.0f), 1.0f);
          for (int c = 0; c < 3; ++c) q[c] = QuantizeUnit(p[c] + bg * keep);
          q[3] = 255;
          break;
        }
        case PngAlphaMode::kBlack:
          // Premultiplied colour as it stands is the picture over black; only the alpha is
          // dropped.
          for (int c = 0; c < 3; ++c) q[c] = QuantizeUnit(p[c]);
          q[3] = 255;
          break;
        case PngAlphaMode::kFlatten: {
          const float keep = 1.0f - std::min(std::max(a, 0.0f), 1.0f);
          for (int c = 0; c < 3; ++c) q[c] = QuantizeUnit(p[c] + options.flattenRgb[c] * keep);
          q[3] = 255;
          break;
        }
      }
    }
  }
  return out;
}

std::vector<uint8_t> EncodePng(const ImageView& image, const PngOptions& options) {
  return EncodeRgba8Png(ToRgba8(image, options), image.width, image.height);
}

std::vector<uint8_t> EncodeRgba8Png(const std::vector<uint8_t>& pixels, int width, int height) {
  std::vector<uint8_t> file;
  // The size check keeps stb from reading past the end of the vector.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return file;
  // A lambda without captures converts to the plain function pointer that stb's callback needs;
  // `context` carries the vector.
  const auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
  };
  // stb returns 0 on failure, and any partial output is thrown away.
  if (stbi_write_png_to_func(append, &file, width, height, 4, pixels.data(), width * 4) == 0) file.clear();
  return file;
}

bool WritePng(const std::string& path, const ImageView& image, const PngOptions& options) {
  const std::vector<uint8_t> bytes = EncodePng(image, options);
  std::string error;
  // Empty bytes are refused before anything is written. The error text is discarded, so callers
  // only see false.
  return !bytes.empty() && WriteFileAtomically(RealFiles(), path, bytes, error);
}

namespace {

// The decoder's terse reasons ("bad png sig", "outofdata") in words a person can act on; the
// file system's own reason when the file cannot even be opened.
std::string PngReadProblem(const std::string& path, const std::string& reason) {
  // Cleared so that a leftover errno is not taken as fopen's reason.
  errno = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char signature[8] = {};
    const size_t n = std::fread(signature, 1, sizeof signature, f);
    std::fclose(f);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n < sizeof signature || std::memcmp(signature, kPng, sizeof kPng) != 0)
      return "not a PNG file (it does not begin as one)";
    if (reason == "outofmem") return "too large to hold in memory";
    return "the PNG file is truncated or corrupt (" + reason + ")";
  }
  // fopen failed: its own reason if it set errno, otherwise the decoder's.
  return errno != 0 ? std::strerror(errno) : reason;
}

}  // namespace

bool ReadPng(const std::string& path, std::vector<float>& rgba, int& width, int& height, std::string& error) {
  int w = 0;
  int h = 0;
  int channels = 0;
  // Asking for 4 channels makes stb expand grey, grey-with-alpha and RGB files to RGBA, with
  // missing alpha opaque. 8-bit files come back scaled to 16 bits.
  stbi_us* pixels = stbi_load_16(path.c_str(), &w, &h, &channels, 4);
  if (pixels == nullptr) {
    error = "cannot read " + path + ": " + PngReadProblem(path, stbi_failure_reason());
    return false;
  }
  rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int row = 0; row < h; ++row) {
    const int y = h - 1 - row;  // files store the top row first
    for (int x = 0; x < w; ++x) {
      const stbi_us* p = pixels + (static_cast<size_t>(row) * w + x) * 4;
      float* q = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      // Premultiplies: full-scale red with alpha 32768 gives about 0.5 in both.
      const float a = p[3] / 65535.0f;
      for (int c = 0; c < 3; ++c) q[c] = p[c] / 65535.0f * a;  // files hold straight alpha
      q[3] = a;
    }
  }
  // The outputs are set only on success, so a failed read leaves `width` and `height` untouched.
  stbi_image_free(pixels);
  width = w;
  height = h;
  return true;
}

std::vector<float> Downscale(const ImageView& image, int width, int height) {
  std::vector<float> out;
  // Enlarging is refused with an empty result.
  if (!image.Valid() || width < 1 || height < 1 || width > image.width || height > image.height) return out;
  out.assign(static_cast<size_t>(width) * height * 4, 0.0f);
  for (int y = 0; y < height; ++y) {
    // Each output pixel averages the source block [x0,x1)×[y0,y1), and the max keeps at least one
    // source pixel in it. Going from 5 to 2 wide, x=0 covers [0,2) and x=1 covers [2,5).
    const int y0 = static_cast<int>(static_cast<long long>(y) * image.height / height);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * image.height / height));
    for (int x = 0; x < width; ++x) {
      const int x0 = static_cast<int>(static_cast<long long>(x) * image.width / width);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * image.width / width));
      // Double sums keep precision when large blocks are added up.
      double sum[4] = {0.0, 0.0, 0.0, 0.0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += image.Pixel(sx, sy)[c];
      const double n = static_cast<double>(x1 - x0) * (y1 - y0);
      float* q = &out[(static_cast<size_t>(y) * width + x) * 4];
      for (int c = 0; c < 4; ++c) q[c] = static_cast<float>(sum[c] / n);
    }
  }
  return out;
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
  // Zero or fewer columns gives ceil(√count): 5 frames give 3 columns and 2 rows.
  if (columns <= 0) columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  columns = std::min(columns, count);
  const int rows = (count + columns - 1) / columns;
  // Gaps go only between tiles, never around the edge: 4 tiles 318 wide give 4·318 + 3·2 = 1278.
  sheetWidth = columns * w + (columns - 1) * kContactSheetGap;
  sheetHeight = rows * h + (rows - 1) * kContactSheetGap;

  sheet.assign(static_cast<size_t>(sheetWidth) * sheetHeight * 4, 0.0f);
  // The whole sheet is filled with opaque gap grey first, so the gaps and any empty slots in the
  // last row show it.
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
      float* dst = &sheet[(static_cast<size_t>(bottom + y) * sheetWidth + left) * 4];
      // All frames share one width, so each source row is copied in a single move.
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

}  // namespace host
