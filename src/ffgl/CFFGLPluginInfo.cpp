/*
 * Fills the host-facing info records from the constructor's arguments and makes the constructed
 * object the library's registration, which RegisteredPluginInfo reads back.
 */
#include "ffgl/CFFGLPluginInfo.h"

#include <cstring>

namespace ffgl {

namespace {

// A function-local static, so the slot exists before any static CFFGLPluginInfo constructor writes
// to it, whatever order the statics of other files run in.
const CFFGLPluginInfo*& Registration() {
  static const CFFGLPluginInfo* registration = nullptr;
  return registration;
}

}  // namespace

CFFGLPluginInfo::CFFGLPluginInfo(PluginFactory factory, const char* id, const char* name, uint32_t apiMajorVersion,
                                 uint32_t apiMinorVersion, uint32_t pluginType, uint32_t pluginMajorVersion,
                                 uint32_t pluginMinorVersion, const char* description, const char* about,
                                 GlLoader glLoader, Thumbnail thumbnail)
    : info_{}, extendedInfo_{}, factory_(factory), glLoader_(glLoader), thumbnail_(thumbnail) {
  info_.APIMajorVersion = apiMajorVersion;
  info_.APIMinorVersion = apiMinorVersion;
  // Copies exactly 4 bytes without looking for a terminator, so `id` must point to at least 4
  // readable characters.
  std::memcpy(info_.PluginUniqueID, id, sizeof info_.PluginUniqueID);
  // Up to 16 characters, stopping at the terminator; the rest stays zero.
  for (std::size_t i = 0; i < sizeof info_.PluginName && name[i] != '\0'; ++i) info_.PluginName[i] = name[i];
  info_.PluginType = pluginType;
  extendedInfo_.PluginMajorVersion = pluginMajorVersion;
  extendedInfo_.PluginMinorVersion = pluginMinorVersion;
  extendedInfo_.Description = description;
  extendedInfo_.About = about;
  extendedInfo_.FreeFrameExtendedDataSize = 0;
  extendedInfo_.FreeFrameExtendedDataBlock = nullptr;
  // A later-constructed info object replaces an earlier one as the registration.
  Registration() = this;
}

const Thumbnail* CFFGLPluginInfo::GetThumbnail() const {
  // Present only with both sizes non-zero and pixels given, so a default Thumbnail yields null.
  const bool present = thumbnail_.width != 0 && thumbnail_.height != 0 && thumbnail_.rgba != nullptr;
  return present ? &thumbnail_ : nullptr;
}

const CFFGLPluginInfo* RegisteredPluginInfo() { return Registration(); }

}  // namespace ffgl
