// The variadic functions a bundle imports, and those taking a va_list: on x86_64 Darwin passes
// them as Linux does, on arm64 it does not (every variadic argument in its own 8-byte stack slot,
// a va_list a plain pointer to them), so there they are shims. No other variadic function may
// be bound directly.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace macho {

std::vector<std::pair<std::string, void*>> VariadicFunctions();

// printf's `format` with its arguments taken from Darwin's arm64 argument slots, one 8-byte slot
// each (an int in the low half, a double's bits whole); Darwin's long double is a double there.
std::string FormatDarwinSlots(const char* format, const uint64_t* slots);

}  // namespace macho
