// The host's side of GL: input pictures uploaded as textures, the output framebuffer a
// plugin draws into, and read-back. Plain records with explicit Release, like the plugin's.
//
// Pixels are premultiplied RGBA, rows bottom to top (GL order). A texture may be allocated
// larger than its picture (HardwareWidth/Height), with the picture in its lower-left corner,
// as hosts do with power-of-two or pooled textures.
#pragma once

#include <cstdint>
#include <vector>

#include "ffgl/FfglAbi.h"

namespace host {

enum class PixelFormat { Rgba8, Rgba16F, Rgba32F };

struct HostTexture {
  uint32_t name = 0;
  PixelFormat format = PixelFormat::Rgba8;
  FFGLTextureStruct record{};  // what the plugin is handed
  void Release();
};

// `pixels` holds width x height RGBA texels: bytes for Rgba8, floats for the float formats
// (Rgba16F stores them as half floats). Hardware sizes of 0 mean the picture size.
bool UploadTexture(HostTexture& texture, PixelFormat format, uint32_t width, uint32_t height, const void* pixels,
                   uint32_t hardwareWidth = 0, uint32_t hardwareHeight = 0);

struct HostFramebuffer {
  uint32_t framebuffer = 0;
  uint32_t texture = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  PixelFormat format = PixelFormat::Rgba8;
  void Release();
};

// Rgba8 or Rgba16F; cleared to transparent black. False when the framebuffer is incomplete.
bool CreateFramebuffer(HostFramebuffer& target, uint32_t width, uint32_t height, PixelFormat format);

// Binds the framebuffer and sets the viewport, as a host does before each process call.
void BindFramebuffer(const HostFramebuffer& target, const FFGLViewportStruct& viewport);

// Fills the whole framebuffer with one premultiplied colour.
void ClearFramebuffer(const HostFramebuffer& target, const float rgba[4]);

// The largest side an output can have on the current context, and the limit that sets it
// (GL_MAX_TEXTURE_SIZE or GL_MAX_VIEWPORT_DIMS).
struct OutputLimit {
  int side = 0;
  const char* name = "";
};
OutputLimit MaxOutputSide();

// The whole framebuffer, RGBA, rows bottom to top; bytes for Rgba8 are scaled to 0..1.
std::vector<float> ReadPixels(const HostFramebuffer& target);

// A plugin's output as every output of the host takes it: ReadPixels with alpha clamped to
// [0, 1] (NaN to 0). A float target holds more; a window's blending clamps it, and conversions
// that divided by it would show another colour than the window.
void ReadOutput(const HostFramebuffer& target, std::vector<float>& pixels);

}  // namespace host
