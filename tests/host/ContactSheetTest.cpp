/*
 * Checks the contact sheet that collects frames during a render, the box-filter downscaler, and
 * the column aligner of the info command. Frames are offered one at a time with their index and
 * the sheet decides which to keep, so each test feeds every frame and then reads back the chosen
 * indices, tile sizes or the encoded PNG, decoded by the test PNG reader.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/InfoCommand.h"
#include "media/BitmapFont.h"
#include "media/ContactSheet.h"
#include "media/ImageIO.h"
#include "support/host/PngReader.h"

namespace host {
namespace {

// Builds an opaque w by h RGBA float picture of one grey level; the count is widened to size_t
// before multiplying.
std::vector<float> Flat(int w, int h, float grey) {
  std::vector<float> rgba(static_cast<size_t>(w) * h * 4, grey);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 1.0f;
  return rgba;
}

TEST(ContactSheet, SpreadsOverTheWholeRenderFromFirstToLast) {
  // Up to 12 frames are all kept; longer renders keep 12 spread from first to last, matching
  // i*(frames-1)/11 rounded: for 180 frames, i = 2 gives 358/11 = 32.5, so 33.
  const struct {
    long long frames;
    std::vector<long long> tiles;
  } cases[] = {
      {1, {0}},
      {2, {0, 1}},
      {5, {0, 1, 2, 3, 4}},
      {12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {23, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}},
      {180, {0, 16, 33, 49, 65, 81, 98, 114, 130, 146, 163, 179}},
  };
  const std::vector<float> picture = Flat(8, 4, 0.5f);
  for (const auto& c : cases) {
    ContactSheet sheet(c.frames, 8, 4);
    for (long long i = 0; i < c.frames; ++i) sheet.Offer(i, ImageView(picture, 8, 4));
    EXPECT_EQ(sheet.Frames(), c.tiles) << c.frames << " frames";
  }
}

TEST(ContactSheet, StaysBoundedForAnyLengthAndSize) {
  // A 4K render of unknown length: tiles shrink to the sheet's width and their count stays capped.
  const int w = 3840;
  const int h = 2160;
  const std::vector<float> picture = Flat(w, h, 0.25f);
  // A count of 0 gives the sheet no length to plan with, so the test only bounds how many frames
  // survive and checks that the first and a late one are among them.
  ContactSheet sheet(0, w, h);
  EXPECT_LE(kSheetColumns * sheet.TileWidth(), kSheetMaxWidth);
  // The source is 16:9, so the tile height should be width*9/16 to within half a pixel of
  // rounding.
  EXPECT_NEAR(sheet.TileHeight(), sheet.TileWidth() * 9.0 / 16.0, 0.5) << "proportions kept";
  for (long long i = 0; i < 100; ++i) sheet.Offer(i, ImageView(picture, w, h));
  const std::vector<long long> frames = sheet.Frames();
  EXPECT_LE(frames.size(), static_cast<size_t>(kSheetMaxTiles));
  EXPECT_GE(frames.size(), static_cast<size_t>(kSheetMaxTiles / 2));
  EXPECT_EQ(frames.front(), 0);
  EXPECT_GE(frames.back(), 64) << "late frames still reach the sheet";
}

TEST(ContactSheet, TilesAreDownscaledAndLabelled) {
  // 40x20 frames, white; a tile is the box-filtered frame with its number burnt in at top left.
  const std::vector<float> white = Flat(40, 20, 1.0f);
  ContactSheet sheet(2, 40, 20);
  sheet.Offer(0, ImageView(white, 40, 20));
  sheet.Offer(1, ImageView(white, 40, 20));
  const hosttest::Png png = hosttest::DecodePng(sheet.Encode());
  ASSERT_FALSE(png.rgba.empty());
  // The 40x20 frames are small enough to keep their size, so the sheet is two tiles wide plus one
  // gap.
  EXPECT_EQ(png.width, 2 * 40 + kContactSheetGap);
  EXPECT_EQ(png.height, 20);
  // The label plate is dark, with white strokes; away from it the tile is white.
  int dark = 0;
  for (int y = 0; y < LabelHeight(1); ++y)
    for (int x = 0; x < LabelWidth("1", 1); ++x) dark += png.At(42 + x, y)[0] < 100;
  EXPECT_GT(dark, LabelWidth("1", 1) * LabelHeight(1) / 2);
  // (38, height-2) lies in the first tile's lower right, away from its label, so it stays white.
  EXPECT_EQ(png.At(38, png.height - 2)[0], 255);

  const std::vector<float> half = Downscale(ImageView(Flat(4, 2, 0.0f), 4, 2), 2, 1);
  EXPECT_EQ(half.size(), 8u);
  std::vector<float> ramp = Flat(4, 1, 0.0f);
  for (int x = 0; x < 4; ++x) ramp[x * 4] = static_cast<float>(x);
  // The ramp 0,1,2,3 in red boxes down to two pixels by averaging pairs: (0+1)/2 = 0.5 and (2+3)/2
  // = 2.5, with red at every fourth float.
  const std::vector<float> small = Downscale(ImageView(ramp, 4, 1), 2, 1);
  EXPECT_FLOAT_EQ(small[0], 0.5f);
  EXPECT_FLOAT_EQ(small[4], 2.5f);
}

TEST(InfoColumns, StayAlignedWhateverTheLengths) {
  const std::vector<std::string> lines = AlignColumns(
      {{"index", "name", "type"}, {"0", "A Very Long Parameter Name Indeed", "standard"}, {"12", "X", "option"}});
  ASSERT_EQ(lines.size(), 3u);
  const size_t typeColumn = lines[0].find("type");
  EXPECT_EQ(lines[1].find("standard"), typeColumn);
  EXPECT_EQ(lines[2].find("option"), typeColumn);
  // The type column is located from the header, so the long name row must be padded with at least
  // two spaces.
  EXPECT_EQ(lines[1].substr(typeColumn - 2, 2), "  ") << "at least two spaces between columns";
}

}  // namespace
}  // namespace host
