/*
 * Strict parsers from text to values, and a number printer that ignores the locale. Numbers go
 * through std::from_chars, which ignores the locale and reports where it stopped, so each parser
 * demands that the stop be the text's end. ParseSize builds on ParseWholeNumber through ParseSide,
 * and ParseColour builds on ParseNumber.
 */
#include "ffglhost/ValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace host {

bool ParseNumber(const std::string& text, double& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') {  // from_chars takes no plus sign
    ++begin;
    // from_chars refuses a leading '+', so one is skipped here. "+-1" would then parse as -1, so
    // it is refused.
    if (begin != end && *begin == '-') return false;
  }
  double parsed = 0.0;
  const auto [stop, ec] = std::from_chars(begin, end, parsed);
  // Text such as "inf" parses, and isfinite refuses it.
  if (ec != std::errc() || stop != end || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool ParseWholeNumber(const std::string& text, long long& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  long long parsed = 0;
  const auto [stop, ec] = std::from_chars(begin, end, parsed, 10);
  if (ec != std::errc() || stop != end || begin == end) return false;
  value = parsed;
  return true;
}

namespace {

Status ParseSide(const std::string& text, int maxSide, const char* which, int& side) {
  const bool digits =
      !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  long long parsed = 0;
  const auto beyond = [&] {
    return Status::Failed(StatusKind::kBeyondLimit, std::string("the ") + which + " " + text +
                                                        " exceeds this OpenGL's limit of " + std::to_string(maxSide));
  };
  // The digit check refuses signs, so "-5" is kBadValue. "99999999999999999999" is all digits but
  // overflows long long, so it is reported as beyond the limit.
  if (!digits || !ParseWholeNumber(text, parsed)) {
    // Digits that overflow are still a size, just far too large.
    if (digits) return beyond();
    return Status::Failed(StatusKind::kBadValue,
                          std::string("the ") + which + " \"" + text + "\" is not a whole number");
  }
  // Only "0" and its zero-padded forms reach this line.
  if (parsed < 1) return Status::Failed(StatusKind::kBadValue, std::string("the ") + which + " must be at least 1");
  if (parsed > maxSide) return beyond();
  side = static_cast<int>(parsed);
  return Status();
}

}  // namespace

Status ParseSize(const std::string& text, int maxSide, int& width, int& height) {
  // The first x or X splits the text: "640x360" gives "640" and "360", while "640x36x0" fails on
  // the height "36x0".
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos)
    return Status::Failed(StatusKind::kBadValue, "wants WxH, e.g. 640x360, got \"" + text + "\"");
  int w = 0;
  int h = 0;
  Status status = ParseSide(text.substr(0, x), maxSide, "width", w);
  if (status.Ok()) status = ParseSide(text.substr(x + 1), maxSide, "height", h);
  // width and height are written only when both sides parse.
  if (!status.Ok()) return status;
  width = w;
  height = h;
  return status;
}

bool ParseColour(const std::string& text, float rgb[3], std::string& error) {
  if (!text.empty() && text[0] == '#') {
    const bool hex = text.size() == 7 && std::all_of(text.begin() + 1, text.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                     });
    if (!hex) {
      error = "wants #rrggbb, got \"" + text + "\"";
      return false;
    }
    for (int c = 0; c < 3; ++c) {
      unsigned value = 0;
      // The hex check guarantees two hex digits per channel, so the result is not checked. For
      // example, "#ff8000" gives 1, 128/255 ≈ 0.502 and 0.
      std::from_chars(text.data() + 1 + 2 * c, text.data() + 3 + 2 * c, value, 16);
      rgb[c] = static_cast<float>(value) / 255.0f;
    }
    return true;
  }
  float parsed[3];
  size_t start = 0;
  for (int c = 0; c < 3; ++c) {
    const size_t comma = text.find(',', start);
    // The first two channels need a comma after them and the last needs none, so "1,0" and
    // "1,0,0,0" both fail here.
    if ((c < 2) != (comma != std::string::npos)) {
      error = "wants r,g,b (each 0 to 1) or #rrggbb, got \"" + text + "\"";
      return false;
    }
    const std::string part = text.substr(start, c < 2 ? comma - start : std::string::npos);
    double value = 0.0;
    if (!ParseNumber(part, value) || value < 0.0 || value > 1.0) {
      error = "wants r,g,b with each channel from 0 to 1, got \"" + text + "\"";
      return false;
    }
    parsed[c] = static_cast<float>(value);
    start = comma + 1;
  }
  // rgb is left untouched unless all three channels parse.
  std::copy(parsed, parsed + 3, rgb);
  return true;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string CNumber(double value, int significantDigits) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.*g", significantDigits, value);
  std::string text = buffer;
  // Some locales print a decimal comma, and %g prints no other comma, so each comma found is the
  // decimal point.
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

}  // namespace host
