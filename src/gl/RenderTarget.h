// Texture and RenderTarget: plain records of GL names with an explicit Release. Creation
// restores every binding it had to change, so a target can be (re)made in the middle of a
// pass without disturbing it.
#pragma once

#include <cstdint>

#include "gl/GlApi.h"

namespace fxgl {

struct Texture {
  GLuint name = 0;
  int32_t width = 0;
  int32_t height = 0;
  GLenum internalFormat = 0;
};

// Specifies level 0 with glTexImage2D (mutable storage, so a mip chain can follow later).
// With null pixels the pixel format and type come from the internal format. True when the
// calls made here raised no GL error (one already pending is cleared first, not counted); the
// record keeps the name either way.
bool CreateTexture(Texture& texture, int32_t width, int32_t height, GLenum internalFormat, GLenum filter, GLenum wrap,
                   const void* pixels, GLenum pixelFormat, GLenum pixelType, bool mipmaps);

enum class EnsureResult {
  Kept,    // size and format matched: no GL call
  Remade,  // a new, cleared target
  Failed,  // it could not be made: the record is empty, and the next call tries again
};

struct RenderTarget {
  GLuint framebuffer = 0;
  Texture color;   // fragment output 0
  Texture color1;  // fragment output 1 of a target made with two outputs, else empty

  // A complete framebuffer with one or two colour outputs of the same size and format, cleared
  // to transparent black, or an empty record and false.
  bool Create(int32_t width, int32_t height, GLenum internalFormat, GLenum filter, GLenum wrap, int outputs = 1);
  // Filter and wrap are not compared.
  EnsureResult Ensure(int32_t width, int32_t height, GLenum internalFormat, GLenum filter, GLenum wrap,
                      int outputs = 1);
  void Release();
};

// Binds the target's framebuffer and sets the viewport to its size.
void BindTarget(const RenderTarget& target);

// Two records that trade roles every frame, for a pass that reads what it drew the frame before:
// Swap, draw into Current, read Previous. The roles are an index, not the records' places, so
// releasing or remaking the records leaves which one is current as it was.
template <typename T>
struct PingPong {
  T records[2];
  int current = 0;

  T& Current() { return records[current]; }
  const T& Current() const { return records[current]; }
  T& Previous() { return records[1 - current]; }
  const T& Previous() const { return records[1 - current]; }
  void Swap() { current = 1 - current; }
};

}  // namespace fxgl
