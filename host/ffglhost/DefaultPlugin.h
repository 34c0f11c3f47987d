// The plugin qorfx uses when none is named, found from where the executable is, never from a
// path fixed at build time: beside it (the build tree) or where `cmake --install` puts it.
#pragma once

#include <string>
#include <vector>

namespace host {

// Where to look, in order, for an executable at `executablePath`.
std::vector<std::string> DefaultPluginCandidates(const std::string& executablePath);

// The first candidate that exists, else the first candidate (so a message can name it).
std::string DefaultPluginPath();

}  // namespace host
