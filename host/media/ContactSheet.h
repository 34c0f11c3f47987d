// The render's contact sheet: a few frames spread over the whole render, each downscaled as it
// arrives to a tile of bounded width and labelled with its frame number. Memory stays bounded
// whatever the render's length and size; a render of more than one frame gives more than one tile.
#pragma once

#include <string>
#include <vector>

#include "media/ImageIO.h"

namespace host {

constexpr int kSheetMaxTiles = 12;
constexpr int kSheetColumns = 4;
constexpr int kSheetMaxWidth = 1280;

class ContactSheet {
 public:
  // `frameCount` 0 means the length is not known in advance (a video read to its end).
  ContactSheet(long long frameCount, int frameWidth, int frameHeight);

  bool Wants(long long frame) const;
  // Keeps a downscaled copy when the frame is wanted.
  void Offer(long long frame, const ImageView& picture);

  int TileWidth() const { return tileWidth_; }
  int TileHeight() const { return tileHeight_; }
  std::vector<long long> Frames() const;

  // Tiles, labels and a checkerboard under transparency, as a PNG file's bytes.
  std::vector<uint8_t> Encode() const;

 private:
  struct Tile {
    long long frame;
    std::vector<float> rgba;
  };
  long long frameCount_;
  long long stride_ = 1;  // for an unknown length: every stride-th frame, doubled when full
  int tileWidth_;
  int tileHeight_;
  std::vector<Tile> tiles_;
};

}  // namespace host
