// Values read from and written as text, strictly and whatever the process locale: the whole
// text must be the value ("0,5" and "0.5abc" are errors, never 0 or 0.5), and numbers are written
// with a decimal point, as the environment and ffmpeg read them.
#pragma once

#include <string>

#include "ffglhost/Status.h"

namespace host {

// A finite decimal number such as 0.5, -2, 1e-3.
bool ParseNumber(const std::string& text, double& value);
// Decimal digits with an optional leading minus, within the range of long long.
bool ParseWholeNumber(const std::string& text, long long& value);

// "WxH" with each side from 1 to `maxSide`: kBadValue when it is no such size, kBeyondLimit when
// a side is larger than `maxSide`, with the message saying which side and why.
Status ParseSize(const std::string& text, int maxSide, int& width, int& height);

// "r,g,b" with each channel from 0 to 1, or "#rrggbb". False with `error` saying what is wrong.
bool ParseColour(const std::string& text, float rgb[3], std::string& error);

// `value` as C prints it with this many significant digits, with a decimal point whatever the
// process locale.
std::string CNumber(double value, int significantDigits);

// Case-insensitive equality of two ASCII names.
bool SameName(const std::string& a, const std::string& b);

}  // namespace host
