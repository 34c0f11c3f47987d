// arm64: Darwin passes every variadic argument on the stack, each in an 8-byte slot (doubles too),
// and its va_list is a plain pointer to those slots; Linux's AAPCS64 passes them in registers
// first and its va_list is a structure. The shims take the slots where Darwin leaves them and
// format one conversion at a time with glibc.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "macho/DarwinVarargs.h"

namespace macho {
namespace {

// Formats `format` with arguments from Darwin's argument slots.
std::string Format(const char* format, const uint64_t* slots) {
  std::string out;
  const char* p = format;
  auto next = [&slots]() { return *slots++; };
  while (*p != '\0') {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // %[flags][width][.precision][length]conversion, with * taken from the slots.
    std::string spec = "%";
    ++p;
    while (*p != '\0' && std::strchr("-+ #0'", *p)) spec += *p++;
    int stars[2];
    int starCount = 0;
    auto number = [&]() {
      if (*p == '*') {
        stars[starCount++] = static_cast<int>(next());
        spec += '*';
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') spec += *p++;
      }
    };
    number();
    if (*p == '.') {
      spec += *p++;
      number();
    }
    std::string length;
    while (*p != '\0' && std::strchr("hljztLq", *p)) length += *p++;
    const char conversion = *p;
    if (conversion == '\0') break;
    ++p;
    bool failed = false;
    auto emit = [&](auto value, const char* modifier) {
      const std::string full = spec + modifier + conversion;
      auto print = [&](char* to, size_t n) {
        if (starCount == 2) return std::snprintf(to, n, full.c_str(), stars[0], stars[1], value);
        if (starCount == 1) return std::snprintf(to, n, full.c_str(), stars[0], value);
        return std::snprintf(to, n, full.c_str(), value);
      };
      const int n = print(nullptr, 0);
      if (n < 0) {
        failed = true;
        return;
      }
      const size_t at = out.size();
      out.resize(at + static_cast<size_t>(n) + 1);
      print(&out[at], static_cast<size_t>(n) + 1);
      out.resize(at + static_cast<size_t>(n));
    };
    switch (conversion) {
      case 'd':
      case 'i': {
        const uint64_t raw = next();
        long long v = length == "hh"   ? static_cast<signed char>(raw)
                      : length == "h"  ? static_cast<short>(raw)
                      : length.empty() ? static_cast<int>(raw)
                                       : static_cast<long long>(raw);
        emit(v, "ll");
        break;
      }
      case 'o':
      case 'u':
      case 'x':
      case 'X': {
        const uint64_t raw = next();
        unsigned long long v = length == "hh"   ? static_cast<unsigned char>(raw)
                               : length == "h"  ? static_cast<unsigned short>(raw)
                               : length.empty() ? static_cast<unsigned>(raw)
                                                : raw;
        emit(v, "ll");
        break;
      }
      case 'c': emit(static_cast<int>(next()), ""); break;
      case 's': emit(reinterpret_cast<const char*>(next()), ""); break;
      case 'p': emit(reinterpret_cast<void*>(next()), ""); break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        // Darwin's arm64 long double is a double.
        const uint64_t raw = next();
        double v;
        std::memcpy(&v, &raw, sizeof v);
        emit(v, "");
        break;
      }
      default:
        // %n and the wide forms: the bundle uses none; a new one must be added here first.
        std::fprintf(stderr, "macho: printf conversion %%%s%c is not shimmed for arm64\n", length.c_str(), conversion);
        std::abort();
    }
    if (failed) break;
  }
  return out;
}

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
  return CopyOut(buffer, size, Format(format, slots));
}

int Fprintf(FILE* file, const char* format, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t,
            SLOT_PARAMETERS) {
  const uint64_t slots[] = SLOTS;
  const std::string text = Format(format, slots);
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() ? static_cast<int>(text.size()) : -1;
}

int Vsnprintf(char* buffer, size_t size, const char* format, const uint64_t* slots) {
  return CopyOut(buffer, size, Format(format, slots));
}

int Vfprintf(FILE* file, const char* format, const uint64_t* slots) {
  const std::string text = Format(format, slots);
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
