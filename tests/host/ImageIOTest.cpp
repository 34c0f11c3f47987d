/*
 * Exercises image output: 8-bit quantisation, PNG writing with row flipping and unpremultiplying,
 * the opaque alpha modes, contact sheet layout and writing, refusal of bad input, read errors, and
 * the region statistics of the test support. Pictures are built with Picture as premultiplied RGBA
 * floats whose row 0 is the bottom. Tests that read back write a temp file, decode it with the
 * test PNG reader and remove it before asserting, so a failed check leaves no file behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "media/ImageIO.h"
#include "support/ImageStats.h"
#include "support/host/PngReader.h"

namespace host {
namespace {

using hosttest::LoadPng;
using hosttest::Png;

// The process id in the name keeps test runs that share a temp directory from using the same file.
std::string TempPng(const char* name) {
  return testing::TempDir() + "qorfx_imageio_" + std::to_string(getpid()) + "_" + name + ".png";
}

// RGBA float picture, zero-filled so unset pixels are transparent black; row 0 is the bottom of
// the image.
class Picture {
 public:
  Picture(int w, int h) : w_(w), h_(h), rgba_(static_cast<size_t>(w) * h * 4, 0.0f) {}
  void Set(int x, int y, float r, float g, float b, float a) {
    // Index is (y*w + x)*4 with no bounds check, so callers keep x and y inside the picture.
    float* p = &rgba_[(static_cast<size_t>(y) * w_ + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
  }
  void Fill(float r, float g, float b, float a) {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) Set(x, y, r, g, b, a);
    }
  }
  ImageView View() const { return ImageView(rgba_, w_, h_); }

 private:
  int w_;
  int h_;
  std::vector<float> rgba_;
};

// Compares all four channels of one decoded pixel, with rows counted from the top of the file; the
// do-while(0) lets it stand as a single statement.
#define EXPECT_PIXEL(png, x, row, r, g, b, a)                                                     \
  do {                                                                                            \
    const uint8_t* px_ = (png).At(x, row);                                                        \
    EXPECT_EQ((std::vector<int>{px_[0], px_[1], px_[2], px_[3]}), (std::vector<int>{r, g, b, a})) \
        << "at (" << (x) << ", " << (row) << ") from the top";                                    \
  } while (0)

TEST(ImageIOTest, QuantizesWithRoundingAndClamping) {
  // Values scale by 255 and round half up, so 0.5*255 = 127.5 gives 128, 100.4 gives 100 and 100.6
  // gives 101; values outside 0..1 clamp, and NaN becomes 0.
  const struct {
    float in;
    int out;
  } cases[] = {{0.0f, 0},   {1.0f, 255},         {-0.3f, 0},          {1.7f, 255},     {NAN, 0},
               {0.5f, 128}, {100.4f / 255, 100}, {100.6f / 255, 101}, {0.4f / 255, 0}, {254.6f / 255, 255}};
  for (const auto& c : cases) EXPECT_EQ(QuantizeUnit(c.in), c.out) << "value " << c.in;
}

TEST(ImageIOTest, PngIsTopRowFirstAndUnpremultiplied) {
  // Buffer row 0 is the bottom of the picture; the file stores the top row first.
  Picture pic(3, 2);
  pic.Set(0, 0, 0.25f, 0.1f, 0.0f, 0.5f);  // half-covered orange-ish
  pic.Set(1, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  pic.Set(2, 0, 1.0f, 1.0f, 1.0f, 1.0f);
  pic.Set(0, 1, 0.2f, 0.4f, 0.6f, 1.0f);
  pic.Set(1, 1, 0.0f, 0.0f, 1.0f, 1.0f);
  pic.Set(2, 1, 0.1f, 0.1f, 0.1f, 0.2f);
  const std::string path = TempPng("straight");
  ASSERT_TRUE(WritePng(path, pic.View()));
  const Png png = LoadPng(path);
  std::remove(path.c_str());
  ASSERT_EQ(png.width, 3);
  ASSERT_EQ(png.height, 2);
  EXPECT_EQ(png.channels, 4);
  // File row 0 is buffer row 1; this pixel is opaque, so its colour passes straight through:
  // 0.2*255 = 51, 0.4*255 = 102.
  EXPECT_PIXEL(png, 0, 0, 51, 102, 153, 255);
  EXPECT_PIXEL(png, 1, 0, 0, 0, 255, 255);
  // Unpremultiplied: 0.1/0.2 = 0.5 gives 128 in each colour, with alpha 0.2*255 = 51.
  EXPECT_PIXEL(png, 2, 0, 128, 128, 128, 51);
  // 0.25/0.5 = 0.5 gives 128 and 0.1/0.5 = 0.2 gives 51; alpha 0.5 gives 128.
  EXPECT_PIXEL(png, 0, 1, 128, 51, 0, 128);
  // A zero-alpha pixel comes out as all zeros.
  EXPECT_PIXEL(png, 1, 1, 0, 0, 0, 0);
  EXPECT_PIXEL(png, 2, 1, 255, 255, 255, 255);
}

TEST(ImageIOTest, OpaqueModesCompositeTheAlpha) {
  Picture pic(16, 8);
  // Buffer row 7 is the top of an 8-row picture, so this pixel is file row 0, where at() below
  // reads it: 0.8*255 = 204.
  pic.Set(0, 7, 0.8f, 0.0f, 0.0f, 1.0f);  // top left
  pic.Set(5, 7, 0.0f, 0.25f, 0.0f, 0.5f);
  PngOptions checker;
  checker.alpha = PngAlphaMode::kCheckerboard;
  checker.checkerCell = 4;
  const std::vector<uint8_t> c = ToRgba8(pic.View(), checker);
  const std::vector<uint8_t> k = ToRgba8(pic.View(), PngOptions{PngAlphaMode::kBlack, 8});
  ASSERT_EQ(c.size(), 16u * 8u * 4u);
  ASSERT_EQ(k.size(), c.size());
  const auto at = [](const std::vector<uint8_t>& v, int x, int row, int ch) { return int{v[(row * 16 + x) * 4 + ch]}; };
  int translucent = 0;
  // Counts pixels whose alpha is not 255 in either output; both composited modes must leave none.
  for (size_t i = 3; i < c.size(); i += 4) translucent += c[i] != 255 || k[i] != 255;
  EXPECT_EQ(translucent, 0);

  EXPECT_EQ(at(c, 0, 0, 0), 204);  // opaque pixels hide the board
  // Transparent pixels show the board: grey, cells of 4, neighbouring cells differ.
  const int light = at(c, 1, 0, 0);
  const int dark = at(c, 4, 0, 0);
  EXPECT_NE(light, dark);
  EXPECT_EQ(at(c, 1, 0, 1), light);
  EXPECT_EQ(at(c, 1, 0, 2), light);
  // (1,0), (3,3) and (4,4) share the light shade while (4,0) and (0,4) are dark, so shades
  // alternate every 4 pixels in both directions.
  EXPECT_EQ(at(c, 3, 3, 0), light);
  EXPECT_EQ(at(c, 4, 4, 0), light);
  EXPECT_EQ(at(c, 0, 4, 0), dark);
  EXPECT_GT(std::min(light, dark), 40);
  EXPECT_LT(std::max(light, dark), 215);
  // Half covered: its colour plus half the board behind it (the board level is known to 8 bits).
  EXPECT_NEAR(at(c, 5, 0, 1), 0.25 * 255 + 0.5 * dark, 1.0);
  EXPECT_NEAR(at(c, 5, 0, 0), 0.5 * dark, 1.0);

  // Over black the premultiplied colour stands as it is.
  EXPECT_EQ(at(k, 5, 0, 1), 64);
  EXPECT_EQ(at(k, 1, 0, 0), 0);
  EXPECT_EQ(at(k, 0, 0, 0), 204);
}

TEST(ImageIOTest, ContactSheetTilesInReadingOrder) {
  // Three 4x3 frames of distinct colours, each with a white bottom row to show its orientation.
  std::vector<Picture> frames;
  const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const auto& c : colours) {
    frames.emplace_back(4, 3);
    frames.back().Fill(c[0], c[1], c[2], 1.0f);
    for (int x = 0; x < 4; ++x) frames.back().Set(x, 0, 1, 1, 1, 1);
  }
  const std::string path = TempPng("sheet");
  // Two columns for three frames give a 2x2 grid whose fourth slot stays empty.
  ASSERT_TRUE(WriteContactSheet(path, {frames[0].View(), frames[1].View(), frames[2].View()}, 2));
  const Png png = LoadPng(path);
  std::remove(path.c_str());
  ASSERT_EQ(png.width, 4 + kContactSheetGap + 4);
  ASSERT_EQ(png.height, 3 + kContactSheetGap + 3);
  const int right = 4 + kContactSheetGap;
  const int lower = 3 + kContactSheetGap;
  EXPECT_PIXEL(png, 0, 0, 255, 0, 0, 255);  // frame 0, top left
  // The white buffer row 0 is the frame's bottom, so it shows at file row 2, the tile's last row.
  EXPECT_PIXEL(png, 3, 2, 255, 255, 255, 255);
  EXPECT_PIXEL(png, right, 0, 0, 255, 0, 255);  // frame 1, top right
  EXPECT_PIXEL(png, right + 3, 2, 255, 255, 255, 255);
  // The third frame opens the second grid row at y = 3 + gap.
  EXPECT_PIXEL(png, 0, lower, 0, 0, 255, 255);  // frame 2, next row
  EXPECT_PIXEL(png, 2, lower + 2, 255, 255, 255, 255);
  // Gaps and the unused slot are one opaque grey.
  const uint8_t* gap = png.At(4, 0);
  EXPECT_EQ(gap[0], gap[1]);
  EXPECT_EQ(gap[1], gap[2]);
  EXPECT_EQ(gap[3], 255);
  EXPECT_LT(gap[0], 128);
  // Points inside both gaps and inside the empty fourth slot must all match the grey read at
  // (4,0).
  const int gaps[][2] = {{5, 4}, {0, 3}, {9, 4}, {right + 1, lower + 1}, {4, lower}};
  for (const auto& xy : gaps) EXPECT_PIXEL(png, xy[0], xy[1], gap[0], gap[1], gap[2], 255);
}

TEST(ImageIOTest, ContactSheetLayout) {
  Picture frame(5, 4);
  // Columns 0 picks a near-square grid; the gap of 2 lies only between tiles, so 5 frames in 3
  // columns and 2 rows give 5*3 + 2*2 = 19 by 4*2 + 2 = 10.
  const struct {
    int count;
    int columns;
    int width;
    int height;
  } cases[] = {
      {1, 0, 5, 4},
      {3, 0, 5 * 2 + 2, 4 * 2 + 2},  // about square: 2 columns, 2 rows
      {5, 0, 5 * 3 + 4, 4 * 2 + 2},  // 3 columns, 2 rows
      {3, 10, 5 * 3 + 4, 4},         // never more columns than frames
      {4, 1, 5, 4 * 4 + 6},
  };
  for (const auto& c : cases) {
    // Every entry views the same 5x4 picture, so all tiles share one size.
    const std::vector<ImageView> frames(c.count, frame.View());
    std::vector<float> sheet;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(ComposeContactSheet(frames, c.columns, sheet, w, h)) << c.count << " frames";
    EXPECT_EQ(w, c.width) << c.count << " frames, " << c.columns << " columns";
    EXPECT_EQ(h, c.height) << c.count << " frames, " << c.columns << " columns";
    EXPECT_EQ(sheet.size(), static_cast<size_t>(w) * h * 4);
  }
}

TEST(ImageIOTest, RefusesWhatItCannotWrite) {
  Picture good(4, 4);
  Picture other(4, 5);
  // One float short of 4x4 RGBA, so the view is invalid and each writer below refuses it.
  const std::vector<float> shortBuffer(4 * 4 * 4 - 1, 0.0f);
  EXPECT_FALSE(ImageView(shortBuffer, 4, 4).Valid());
  EXPECT_FALSE(WritePng(TempPng("short"), ImageView(shortBuffer, 4, 4)));
  EXPECT_TRUE(ToRgba8(ImageView(shortBuffer, 4, 4)).empty());
  EXPECT_FALSE(WritePng(TempPng("zero"), ImageView(nullptr, 0, 0)));
  // Opening a file in a directory that does not exist fails, so the write reports false.
  EXPECT_FALSE(WritePng("/nonexistent-dir/qorfx/out.png", good.View()));

  std::vector<float> sheet;
  int w = 0;
  int h = 0;
  EXPECT_FALSE(ComposeContactSheet({}, 0, sheet, w, h));
  // Frames of 4x4 and 4x5 cannot share one grid.
  EXPECT_FALSE(ComposeContactSheet({good.View(), other.View()}, 0, sheet, w, h));
  EXPECT_FALSE(ComposeContactSheet({good.View(), ImageView(shortBuffer, 4, 4)}, 0, sheet, w, h));
  EXPECT_FALSE(WriteContactSheet(TempPng("mixed"), {good.View(), other.View()}));
}

TEST(ImageIOTest, ReadingSaysWhatIsWrongWithTheFile) {
  Picture good(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) good.Set(x, y, x / 31.0f, y / 31.0f, 0.5f, 1.0f);
  const std::vector<uint8_t> bytes = EncodePng(good.View());
  ASSERT_GT(bytes.size(), 100u);
  const auto write = [](const std::string& path, const std::vector<uint8_t>& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  };
  const std::string truncated = TempPng("truncated");
  // Half of an encoding over 100 bytes still starts like a PNG but ends early, so it must be
  // reported as truncated rather than as the wrong format.
  write(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)));
  const std::string text = TempPng("text");
  const std::string words = "just some words";
  write(text, std::vector<uint8_t>(words.begin(), words.end()));
  // A missing file must report the system's error text after the path.
  const struct {
    std::string path;
    const char* says;
  } cases[] = {
      {truncated, "the PNG file is truncated or corrupt"},
      {text, "not a PNG file"},
      {TempPng("missing"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::vector<float> rgba;
    int w = 0;
    int h = 0;
    std::string error;
    EXPECT_FALSE(host::ReadPng(c.path, rgba, w, h, error));
    // rfind at position 0 only checks that the message starts with the path and the reason.
    EXPECT_EQ(error.rfind("cannot read " + c.path + ": " + c.says, 0), 0u) << error;
  }
}

TEST(ImageIOTest, StatisticsOverRegions) {
  // Left half opaque red, right half a half-covered green; rows 0 and 1 of the right half are
  // brighter, so regions that look at the bottom rows see a difference.
  Picture pic(4, 4);
  pic.Fill(1.0f, 0.0f, 0.0f, 1.0f);
  for (int y = 0; y < 4; ++y) {
    for (int x = 2; x < 4; ++x) pic.Set(x, y, 0.0f, y < 2 ? 0.5f : 0.25f, 0.0f, 0.5f);
  }
  const ImageView v = pic.View();

  // Means run over all 16 pixels: red 8*1/16 = 0.5, green (4*0.5 + 4*0.25)/16 = 0.1875, alpha (8 +
  // 8*0.5)/16 = 0.75.
  const MeanRgba all = MeanColor(v);
  EXPECT_DOUBLE_EQ(all.r, 0.5);
  EXPECT_DOUBLE_EQ(all.g, 0.1875);
  EXPECT_DOUBLE_EQ(all.b, 0.0);
  EXPECT_DOUBLE_EQ(all.a, 0.75);
  // PixelRect runs from x0,y0 to x1,y1 with the end excluded and y counted in buffer rows, so this
  // covers columns 2 and 3 of rows 0 and 1.
  const MeanRgba bottomRight = MeanColor(v, PixelRect{2, 0, 4, 2});
  EXPECT_DOUBLE_EQ(bottomRight.g, 0.5);
  EXPECT_DOUBLE_EQ(bottomRight.a, 0.5);
  // Clipped to the picture: only the top-right 2x2 is left.
  const MeanRgba clipped = MeanColor(v, PixelRect{2, 2, 40, 40});
  EXPECT_DOUBLE_EQ(clipped.g, 0.25);
  // A rect starting at the width, or with y0 equal to y1, holds no pixels, so the mean is NaN.
  EXPECT_TRUE(std::isnan(MeanColor(v, PixelRect{4, 0, 8, 4}).r));
  EXPECT_TRUE(std::isnan(MeanColor(v, PixelRect{2, 2, 2, 4}).a));

  // Coverage is the share of pixels whose alpha exceeds the threshold: columns 1 and 2 hold one
  // opaque and one half-covered column, giving 0.5, and {-5,-5,1,1} clips to the single opaque
  // pixel (0,0), giving 1.
  const struct {
    PixelRect region;
    float threshold;
    double expected;
  } coverage[] = {
      {{0, 0, 4, 4}, 0.5f, 0.5},  // strictly above: half alpha does not count
      {{0, 0, 4, 4}, 0.49f, 1.0}, {{1, 0, 3, 4}, 0.5f, 0.5}, {{-5, -5, 1, 1}, 0.0f, 1.0}, {{2, 0, 4, 4}, 0.99f, 0.0},
  };
  for (const auto& c : coverage) {
    EXPECT_DOUBLE_EQ(Coverage(v, c.region, c.threshold), c.expected)
        << c.region.x0 << "," << c.region.y0 << " - " << c.region.x1 << "," << c.region.y1;
  }
  // With the default arguments only the opaque half counts, so the half-covered pixels are left
  // out.
  EXPECT_DOUBLE_EQ(Coverage(v), 0.5);
  EXPECT_TRUE(std::isnan(Coverage(v, PixelRect{0, 0, 0, 4})));

  Picture changed = pic;
  changed.Set(3, 3, 0.0f, 0.25f, 0.8f, 0.1f);  // blue +0.8, alpha −0.4
  EXPECT_DOUBLE_EQ(MeanAbsDifference(v, v), 0.0);
  // One pixel changes by 0.8 in blue and 0.4 in alpha, averaged over 16 pixels times 4 channels =
  // 64 values, whichever image comes first.
  EXPECT_NEAR(MeanAbsDifference(v, changed.View()), (0.8 + 0.4) / 64.0, 1e-9);
  EXPECT_NEAR(MeanAbsDifference(changed.View(), v), (0.8 + 0.4) / 64.0, 1e-9);
  // Images of different sizes, or an empty view, give NaN rather than a difference.
  EXPECT_TRUE(std::isnan(MeanAbsDifference(v, Picture(4, 3).View())));
  EXPECT_TRUE(std::isnan(MeanAbsDifference(v, ImageView())));
}

}  // namespace
}  // namespace host
