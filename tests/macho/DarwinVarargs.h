// The variadic functions a bundle imports, and those taking a va_list: on x86_64 Darwin passes
// them as Linux does, on arm64 it does not (every variadic argument in its own 8-byte stack slot,
// a va_list a plain pointer to them), so there they are shims. No other variadic function may
// be bound directly.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace macho {

std::vector<std::pair<std::string, void*>> VariadicFunctions();

}  // namespace macho
