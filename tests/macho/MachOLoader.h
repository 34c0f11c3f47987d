// The Mach-O loader as a library format of the host: once registered, PluginHost (and with it
// EffectSession and the commands) opens a macOS bundle's binary like any plugin library.
#pragma once

#include <string>

namespace macho {

void RegisterMachOLoader();

}  // namespace macho
