/*
 * Parses the shared command-line values and words counts and lists for output. The parsers fill
 * their result only on success and otherwise leave a message in `error` that quotes the text as
 * given.
 */
#include "commands/CliValues.h"

#include <algorithm>

#include "ffgl/QorfxConventions.h"
#include "ffglhost/ValueText.h"

namespace host {

bool ParseFps(const std::string& text, double& fps, std::string& error) {
  // Both bounds are checked after parsing, so "0" and "1001" fail alike.
  if (ParseNumber(text, fps) && fps > 0.0 && fps <= kMaxFps) return true;
  error = "--fps wants a number above 0 and at most " + CNumber(kMaxFps, 6) + ", got \"" + text + "\"";
  return false;
}

bool ParseBpm(const std::string& text, double& bpm, std::string& error) {
  if (ParseNumber(text, bpm) && ffgl::IsBeatTempo(bpm)) return true;
  error = "--bpm wants a tempo above " + CNumber(ffgl::kMinTempo, 6) + " and below " + CNumber(ffgl::kMaxTempo, 6) +
          ", got \"" + text + "\"";
  return false;
}

// Each comma-separated piece, empty ones from doubled or trailing commas included, goes through
// ParseWholeNumber. Work happens on a local list, so `frames` is unchanged on failure.
bool ParseFrameList(const std::string& text, std::vector<long long>& frames, std::string& error) {
  std::vector<long long> parsed;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    long long frame = 0;
    if (!ParseWholeNumber(part, frame) || frame < 0) {
      error = "wants frame numbers from 0, separated by commas, got \"" + text + "\"";
      return false;
    }
    parsed.push_back(frame);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // "45,0,30,0" yields 0, 30, 45.
  std::sort(parsed.begin(), parsed.end());
  parsed.erase(std::unique(parsed.begin(), parsed.end()), parsed.end());
  frames = std::move(parsed);
  return true;
}

std::string Counted(long long count, const std::string& noun) {
  // Only exactly 1 stays singular: 0 gives "0 frames".
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // The last pair is joined by " and ", earlier ones by ", "; an empty list gives "".
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace host
