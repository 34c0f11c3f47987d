// Decimal text that never follows the process locale. Hosts may run in a comma-decimal
// locale (de_DE), where strtod reads "0.02" as 0 and printf writes "0,50"; the plugin's
// settings and display texts always use '.'. Hand-written rather than std::from_chars /
// std::to_chars for doubles, which macOS's libc++ lacks at our deployment target.
#pragma once

#include <string>

namespace fx {

// The leading decimal number of `text` as strtod reads it in the C locale (blanks, sign,
// digits, '.', exponent, "inf", "nan"); 0 when the text does not begin with one. Exact
// (correctly rounded) for up to 15 significant digits and decimal exponents up to 22.
double ParseLeadingDecimal(const char* text);

// `value` as printf's "%.2f" writes it in the C locale, ties to even on the exact value.
std::string FormatTwoDecimals(float value);

}  // namespace fx
