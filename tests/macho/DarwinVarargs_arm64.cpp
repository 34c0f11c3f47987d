// arm64: Darwin passes every variadic argument on the stack, each in an 8-byte slot (doubles too),
// and its va_list is a plain pointer to those slots; Linux's AAPCS64 passes them in registers
// first and its va_list is a structure. The shims take the slots where Darwin leaves them and
// format them (DarwinFormat.cpp).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "macho/DarwinVarargs.h"

namespace macho {
namespace {

int CopyOut(char* buffer, size_t size, const std::string& text) {
  if (size > 0) {
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(text.size());
}

// The eight argument registers first (x0..x7, of which the named arguments take the first), then
// Darwin's variadic slots, which AAPCS64 hands a callee as its stack parameters, in order.
#define SLOT_PARAMETERS                                                                                                \
  uint64_t s0, uint64_t s1, uint64_t s2, uint64_t s3, uint64_t s4, uint64_t s5, uint64_t s6, uint64_t s7, uint64_t s8, \
      uint64_t s9, uint64_t s10, uint64_t s11, uint64_t s12, uint64_t s13, uint64_t s14, uint64_t s15
#define SLOTS \
  { s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15 }

int Snprintf(char* buffer, size_t size, const char* format, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t,
             SLOT_PARAMETERS) {
  const uint64_t slots[] = SLOTS;
  return CopyOut(buffer, size, FormatDarwinSlots(format, slots));
}

int Fprintf(FILE* file, const char* format, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t,
            SLOT_PARAMETERS) {
  const uint64_t slots[] = SLOTS;
  const std::string text = FormatDarwinSlots(format, slots);
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() ? static_cast<int>(text.size()) : -1;
}

int Vsnprintf(char* buffer, size_t size, const char* format, const uint64_t* slots) {
  return CopyOut(buffer, size, FormatDarwinSlots(format, slots));
}

int Vfprintf(FILE* file, const char* format, const uint64_t* slots) {
  const std::string text = FormatDarwinSlots(format, slots);
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() ? static_cast<int>(text.size()) : -1;
}

}  // namespace

std::vector<std::pair<std::string, void*>> VariadicFunctions() {
  return {
      {"_snprintf", reinterpret_cast<void*>(&Snprintf)},
      {"_vsnprintf", reinterpret_cast<void*>(&Vsnprintf)},
      {"_fprintf", reinterpret_cast<void*>(&Fprintf)},
      {"_vfprintf", reinterpret_cast<void*>(&Vfprintf)},
  };
}

}  // namespace macho
