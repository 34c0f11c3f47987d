#include "framework/DecimalText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace fx {

namespace {

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithWord(const char* text, const char* word) {
  for (; *word != '\0'; ++text, ++word)
    if (Lower(*text) != *word) return false;
  return true;
}

// 10^0 .. 10^22 are exact doubles.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr uint64_t kMaxExactMantissa = uint64_t{1} << 53;
constexpr int kMaxMantissaDigits = 19;  // fits in 64 bits

double Scale(uint64_t mantissa, int exponent10) {
  // Both operands exact, so one multiplication or division rounds correctly.
  if (mantissa <= kMaxExactMantissa && exponent10 >= -kMaxExactPower && exponent10 <= kMaxExactPower) {
    const double m = static_cast<double>(mantissa);
    return exponent10 >= 0 ? m * kExactPowers[exponent10] : m / kExactPowers[-exponent10];
  }
  // Beyond that, close but not always the nearest double; a time step never needs more.
  return static_cast<double>(static_cast<long double>(mantissa) * std::pow(10.0L, exponent10));
}

}  // namespace

double ParseLeadingDecimal(const char* text) {
  if (text == nullptr) return 0.0;
  const char* p = text;
  while (IsCSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const double sign = negative ? -1.0 : 1.0;
  if (StartsWithWord(p, "inf")) return sign * HUGE_VAL;
  if (StartsWithWord(p, "nan")) return std::nan("");

  uint64_t mantissa = 0;
  int digits = 0;      // significant digits kept in the mantissa
  int exponent10 = 0;  // decimal exponent of the mantissa's last digit
  bool any = false;
  for (; IsDigit(*p); ++p) {
    any = true;
    if (mantissa == 0 && *p == '0') continue;
    if (digits < kMaxMantissaDigits) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
      ++digits;
    } else {
      ++exponent10;  // dropped integer digit
    }
  }
  if (*p == '.') {
    for (++p; IsDigit(*p); ++p) {
      any = true;
      if (mantissa == 0 && *p == '0') {
        --exponent10;
        continue;
      }
      if (digits < kMaxMantissaDigits) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        ++digits;
        --exponent10;
      }
    }
  }
  if (!any) return 0.0;
  // An exponent counts only when digits follow the 'e' (and its sign).
  if (Lower(*p) == 'e') {
    const char* q = p + 1;
    bool negativeExponent = false;
    if (*q == '+' || *q == '-') negativeExponent = *q++ == '-';
    if (IsDigit(*q)) {
      int e = 0;
      for (; IsDigit(*q); ++q)
        if (e < 100000) e = e * 10 + (*q - '0');
      exponent10 += negativeExponent ? -e : e;
    }
  }
  if (mantissa == 0) return sign * 0.0;
  return sign * Scale(mantissa, exponent10);
}

std::string FormatTwoDecimals(float value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0.0f ? "-inf" : "inf";
  const char* sign = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(static_cast<double>(value));
  char buffer[64];
  if (magnitude >= 16777216.0) {
    // From 2^24 on every float is an integer; "%.0f" writes plain digits in any locale.
    std::snprintf(buffer, sizeof buffer, "%s%.0f.00", sign, magnitude);
    return buffer;
  }
  // A float times 100 is exact in a double (24 + 7 bits), so the tie test below is exact.
  const double scaled = magnitude * 100.0;
  double whole = std::floor(scaled);
  const double rest = scaled - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  const auto cents = static_cast<uint64_t>(whole);
  std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", sign, static_cast<unsigned long long>(cents / 100),
                static_cast<unsigned long long>(cents % 100));
  return buffer;
}

}  // namespace fx
