// A plugin that throws when asked for anything, as some do when a resource they expect is
// missing, from code that may not throw: the process aborts (signal 6).
#include <stdexcept>

#include "ffgl/FfglAbi.h"
#include "ffgl/PlugMain.h"

namespace {

[[noreturn]] void MissingResource() { throw std::runtime_error("resource missing"); }

}  // namespace

extern "C" FFGL_EXPORT FFMixed FFGL_CALL plugMain(uint32_t, FFMixed, FFInstanceID) {
  [&]() noexcept { MissingResource(); }();
  return FFMixed{};
}
