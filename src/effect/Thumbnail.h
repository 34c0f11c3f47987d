// The picture hosts show for the effect (code 42): the performer wrapped in water on the blue
// stage, rendered by the effect itself and scaled down (see the README), embedded at build time
// from src/effect/thumbnail.rgba, whose size CMake states.
#pragma once

#include "ffgl/CFFGLPluginInfo.h"

namespace tide {

ffgl::Thumbnail EffectThumbnail();

}  // namespace tide
