// printf formatting from Darwin's arm64 variadic argument slots, one conversion at a time with
// glibc. Plain C++, so it is tested on any machine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "macho/DarwinVarargs.h"

namespace macho {

// Copies literal text as it stands and rebuilds each conversion's spec, handing it with one value
// to the host snprintf. Each value and each '*' takes the next 64-bit slot. For example, "%*d"
// with slots {4, 7} reads the width 4 and then the value 7, giving "   7".
std::string FormatDarwinSlots(const char* format, const uint64_t* slots) {
  std::string out;
  const char* p = format;
  // slots is the by-value parameter, captured by reference, so every call moves it on one slot for
  // the rest of the format.
  auto next = [&slots]() { return *slots++; };
  while (*p != '\0') {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    // "%%" takes no slot.
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // %[flags][width][.precision][length]conversion, with * taken from the slots.
    std::string spec = "%";
    ++p;
    while (*p != '\0' && std::strchr("-+ #0'", *p)) spec += *p++;
    // At most two stars are read, one for the width and one for the precision; each star's slot is
    // cut to an int.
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
    // The length modifiers are read here but never copied into spec. The switch narrows the raw
    // slot itself, and emit adds its own modifier so that snprintf reads the widened value.
    std::string length;
    while (*p != '\0' && std::strchr("hljztLq", *p)) length += *p++;
    const char conversion = *p;
    // A format that ends in the middle of a spec stops the output there, and no further slot is
    // read.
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
      // The first call only measures. The second writes into the string with room for snprintf's
      // NUL, which the last resize drops.
      const int n = print(nullptr, 0);
      // On a formatting error, the output keeps the conversions already made and the loop stops.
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
        // For example, %hhd with the slot 300 becomes the signed char 44, which is then printed as
        // a long long.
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
        // For example, %hhu with the slot 0x1FF keeps the low byte, 255.
        unsigned long long v = length == "hh"   ? static_cast<unsigned char>(raw)
                               : length == "h"  ? static_cast<unsigned short>(raw)
                               : length.empty() ? static_cast<unsigned>(raw)
                                                : raw;
        emit(v, "ll");
        break;
      }
      // %c passes its slot on as an int, which is what snprintf expects for it.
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

}  // namespace macho
