// x86_64: Darwin and Linux share the System V calling convention, va_list included.
#include <cstdarg>
#include <cstdio>

#include "macho/DarwinVarargs.h"

namespace macho {

std::vector<std::pair<std::string, void*>> VariadicFunctions() {
  return {
      {"_snprintf", reinterpret_cast<void*>(&std::snprintf)},
      {"_vsnprintf", reinterpret_cast<void*>(&std::vsnprintf)},
      {"_fprintf", reinterpret_cast<void*>(&std::fprintf)},
      {"_vfprintf", reinterpret_cast<void*>(&std::vfprintf)},
  };
}

}  // namespace macho
