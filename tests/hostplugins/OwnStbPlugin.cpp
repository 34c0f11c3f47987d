// A plugin that carries its own copy of a library qorfx also links (stb's PNG writer, here just
// its compression setting, which qorfx's copy keeps at 8) and names itself after the value its
// code reads: "stb level 3" when its own copy is the one it reaches.
#include <cstdio>

#include "ffgl/FfglAbi.h"
#include "ffgl/PlugMain.h"

extern "C" FFGL_EXPORT int stbi_write_png_compression_level;
int stbi_write_png_compression_level = 3;

namespace {

PluginInfoStruct gInfo{};

FFMixed Uint(uint32_t v) {
  FFMixed m;
  m.PointerValue = nullptr;
  m.UIntValue = v;
  return m;
}

}  // namespace

extern "C" FFGL_EXPORT FFMixed FFGL_CALL plugMain(uint32_t code, FFMixed, FFInstanceID) {
  switch (code) {
    case FF_GET_INFO: {
      gInfo.APIMajorVersion = 2;
      gInfo.APIMinorVersion = 1;
      for (int i = 0; i < 4; ++i) gInfo.PluginUniqueID[i] = "XTST"[i];
      char name[17];
      std::snprintf(name, sizeof name, "stb level %d", stbi_write_png_compression_level);
      for (int i = 0; i < 16; ++i) gInfo.PluginName[i] = name[i];
      gInfo.PluginType = FF_EFFECT;
      FFMixed m;
      m.PointerValue = &gInfo;
      return m;
    }
    case FF_INITIALISE_V2:
    case FF_DEINITIALISE: return Uint(FF_SUCCESS);
    case FF_GET_NUM_PARAMETERS: return Uint(0);
    default: return Uint(FF_FAIL);
  }
}
