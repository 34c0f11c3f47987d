/*
 * Gives the host the effect's thumbnail: the first embedded thumbnail file's bytes, at the build
 * macros' width and height.
 */
#include "effect/Thumbnail.h"

#include "effect/EmbeddedText.h"

namespace tide {

extern const EmbeddedText kThumbnailFiles[];

ffgl::Thumbnail EffectThumbnail() {
  return ffgl::Thumbnail{QORFX_THUMBNAIL_WIDTH, QORFX_THUMBNAIL_HEIGHT,
                         reinterpret_cast<const unsigned char*>(kThumbnailFiles[0].text)};
}

}  // namespace tide
