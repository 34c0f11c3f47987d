// CFFGLPluginInfo: what a plugin library registers about itself, once, while it loads: the
// 32-byte info record of code 0, the extended record of code 13 and the factory that makes
// instances. The plugin defines exactly one static object of this class; its constructor
// makes it the registration plugMain answers from.
#pragma once

#include <cstdint>

#include "ffgl/FfglAbi.h"

namespace ffgl {

class CFFGLPlugin;

// Creates one instance into *instance; FF_SUCCESS with a non-null instance, else FF_FAIL.
using PluginFactory = FFResult (*)(CFFGLPlugin** instance);
// Resolves the plugin's GL entry points on the current context; true when all are there. The
// binding calls it once per process, at the first GL instantiation.
using GlLoader = bool (*)();

// The picture a host shows for the plugin (code 42): `width` x `height` pixels of 8-bit
// straight RGBA, the top row first, in memory that outlives the library.
struct Thumbnail {
  uint32_t width = 0;
  uint32_t height = 0;
  const unsigned char* rgba = nullptr;
};

class CFFGLPluginInfo {
 public:
  // `id` supplies exactly 4 characters; `name` is cut at 16. `description` and `about` must
  // outlive the library (string literals) and may be null. Without a thumbnail (all zero) code
  // 42 answers that there is none.
  CFFGLPluginInfo(PluginFactory factory, const char* id, const char* name, uint32_t apiMajorVersion,
                  uint32_t apiMinorVersion, uint32_t pluginType, uint32_t pluginMajorVersion,
                  uint32_t pluginMinorVersion, const char* description, const char* about, GlLoader glLoader,
                  Thumbnail thumbnail = Thumbnail{});
  CFFGLPluginInfo(const CFFGLPluginInfo&) = delete;
  CFFGLPluginInfo& operator=(const CFFGLPluginInfo&) = delete;

  const PluginInfoStruct& GetPluginInfo() const { return info_; }
  const PluginExtendedInfoStruct& GetPluginExtendedInfo() const { return extendedInfo_; }
  PluginFactory GetFactory() const { return factory_; }
  GlLoader GetGlLoader() const { return glLoader_; }
  // Null when the plugin has none.
  const Thumbnail* GetThumbnail() const;

 private:
  PluginInfoStruct info_;
  PluginExtendedInfoStruct extendedInfo_;
  PluginFactory factory_;
  GlLoader glLoader_;
  Thumbnail thumbnail_;
};

// The registration of this library, or null when none was made.
const CFFGLPluginInfo* RegisteredPluginInfo();

}  // namespace ffgl
