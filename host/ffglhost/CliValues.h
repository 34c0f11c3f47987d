// Strict parsing of what people type on the command line: the whole text must be the value,
// whatever the process locale ("0,5" and "0.5abc" are errors, never 0 or 0.5).
#pragma once

#include <string>
#include <vector>

namespace host {

// A finite decimal number such as 0.5, -2, 1e-3.
bool ParseNumber(const std::string& text, double& value);
// Decimal digits with an optional leading minus, within the range of long long.
bool ParseWholeNumber(const std::string& text, long long& value);

// "WxH" with each side from 1 to `maxSide`. False with `error` saying what is wrong.
bool ParseSize(const std::string& text, int maxSide, int& width, int& height, std::string& error);

// "r,g,b" with each channel from 0 to 1, or "#rrggbb".
bool ParseColour(const std::string& text, float rgb[3], std::string& error);

// "12" or "0,30,45": non-negative frame numbers, returned sorted without repeats.
bool ParseFrameList(const std::string& text, std::vector<long long>& frames, std::string& error);

// `value` as C prints it with this many significant digits, with a decimal point whatever the
// process locale: for the environment and for ffmpeg, which read C numbers.
std::string CNumber(double value, int significantDigits);

// "1 frame", "2 frames": a count with its noun.
std::string Counted(long long count, const std::string& noun);
// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items);

// Case-insensitive equality of two ASCII names.
bool SameName(const std::string& a, const std::string& b);

}  // namespace host
