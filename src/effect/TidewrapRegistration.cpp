// The plugin's registration with the binding: what a host learns at load time, and the
// factory of its instances. Only the plugin library contains this file.
#include "effect/Thumbnail.h"
#include "effect/Tidewrap.h"
#include "ffgl/CFFGLPluginInfo.h"
#include "framework/PluginFactory.h"
#include "gl/GlFunctions.h"

namespace {

const ffgl::CFFGLPluginInfo kTidewrapInfo(
    fx::CreateInstance<tide::Tidewrap>, "XQTW", "Qor FX Tidewrap", 2, 1, FF_EFFECT, QORFX_VERSION_MAJOR,
    QORFX_VERSION_MINOR,
    "Performer wrapped in living liquid: water wings that follow the motion, droplets, refraction, blue stage grade.",
    nullptr, fxgl::LoadGlFunctions, tide::EffectThumbnail());

}  // namespace
