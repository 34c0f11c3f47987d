/*
 * Collects the tiles of a render's contact sheet. Wants picks the frame numbers, Offer downscales
 * each wanted frame as it arrives, and Encode lays the tiles out kSheetColumns to a row, stamps
 * each frame number near its tile's top-left corner and returns PNG bytes. With a known length the
 * picks are fixed in advance. With an unknown length the sheet thins itself each time it fills.
 */
#include "media/ContactSheet.h"

#include <algorithm>
#include <cmath>

#include "media/BitmapFont.h"

namespace host {

ContactSheet::ContactSheet(long long frameCount, int frameWidth, int frameHeight) : frameCount_(frameCount) {
  const int columns = frameCount > 0 ? static_cast<int>(std::min<long long>(frameCount, kSheetColumns)) : kSheetColumns;
  // Tiles are sized for the columns the sheet will have, so that a full row fits kSheetMaxWidth.
  // For example, 4 columns give (1280 - 3·2)/4 = 318 pixels.
  const int widest = (kSheetMaxWidth - (columns - 1) * kContactSheetGap) / columns;
  tileWidth_ = std::max(1, std::min(frameWidth, widest));
  // The height keeps the aspect ratio, rounded: 1920×1080 gives round(1080·318/1920) = 179. The
  // cap below keeps the tile within the source, which Downscale needs.
  tileHeight_ = std::max(
      1, static_cast<int>(std::lround(static_cast<double>(frameHeight) * tileWidth_ / std::max(frameWidth, 1))));
  tileHeight_ = std::min(tileHeight_, frameHeight);
}

bool ContactSheet::Wants(long long frame) const {
  if (frame < 0) return false;
  if (frameCount_ > 0) {
    // Evenly spread from the first frame to the last.
    const long long tiles = std::min<long long>(frameCount_, kSheetMaxTiles);
    if (tiles == 1) return frame == 0;
    for (long long i = 0; i < tiles; ++i)
      if (frame == (i * (frameCount_ - 1) + (tiles - 1) / 2) / (tiles - 1)) return true;
    return false;
  }
  return frame % stride_ == 0;
}

void ContactSheet::Offer(long long frame, const ImageView& picture) {
  if (!Wants(frame) || !picture.Valid()) return;
  // Every tile sits at a multiple of stride_, so keeping the multiples of twice that leaves 6 of
  // the 12, frame 0 among them. With stride 1 and frame 12 offered, frames 0–11 become 0, 2, …,
  // 10, and 12 is then taken.
  if (frameCount_ <= 0 && static_cast<int>(tiles_.size()) == kSheetMaxTiles) {
    // Full: keep every other tile and take frames half as often.
    std::vector<Tile> kept;
    for (Tile& t : tiles_)
      if (t.frame % (stride_ * 2) == 0) kept.push_back(std::move(t));
    tiles_ = std::move(kept);
    stride_ *= 2;
    // The frame that set this off is dropped if it is not a multiple of the doubled stride.
    if (!Wants(frame)) return;
  }
  tiles_.push_back(Tile{frame, Downscale(picture, tileWidth_, tileHeight_)});
}

std::vector<long long> ContactSheet::Frames() const {
  std::vector<long long> frames;
  for (const Tile& t : tiles_) frames.push_back(t.frame);
  return frames;
}

std::vector<uint8_t> ContactSheet::Encode() const {
  if (tiles_.empty()) return {};
  std::vector<ImageView> views;
  for (const Tile& t : tiles_) views.emplace_back(t.rgba, tileWidth_, tileHeight_);
  std::vector<float> sheet;
  int width = 0;
  int height = 0;
  const int columns = std::min(kSheetColumns, static_cast<int>(tiles_.size()));
  if (!ComposeContactSheet(views, columns, sheet, width, height)) return {};
  // Tiles at least 200 wide get labels at twice the size. Each label sits `scale` pixels in from
  // its tile's top-left corner, counted top-down to match the layout ComposeContactSheet uses.
  const int scale = tileWidth_ >= 200 ? 2 : 1;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    const int col = static_cast<int>(i) % columns;
    const int row = static_cast<int>(i) / columns;
    DrawLabel(sheet, width, height, col * (tileWidth_ + kContactSheetGap) + scale,
              row * (tileHeight_ + kContactSheetGap) + scale, std::to_string(tiles_[i].frame), scale);
  }
  PngOptions png;
  png.alpha = PngAlphaMode::kCheckerboard;
  return EncodePng(ImageView(sheet, width, height), png);
}

}  // namespace host
