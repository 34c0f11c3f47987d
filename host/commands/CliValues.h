// The command line's own values: the options every run shares (--fps, --bpm), frame lists, and
// the wording of counts and lists in what the commands print. Values the host library reads too
// (numbers, sizes, colours) are in ffglhost/ValueText.h.
#pragma once

#include <string>
#include <vector>

namespace host {

// The fastest rate a run takes, from --fps or from a video input's own rate.
constexpr double kMaxFps = 1000.0;

// --fps (above 0, at most kMaxFps) and --bpm (a tempo beat info carries: above 1, below 1000);
// false with `error` set.
bool ParseFps(const std::string& text, double& fps, std::string& error);
bool ParseBpm(const std::string& text, double& bpm, std::string& error);

// "12" or "0,30,45": non-negative frame numbers, returned sorted without repeats.
bool ParseFrameList(const std::string& text, std::vector<long long>& frames, std::string& error);

// "1 frame", "2 frames": a count with its noun.
std::string Counted(long long count, const std::string& noun);
// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items);

}  // namespace host
