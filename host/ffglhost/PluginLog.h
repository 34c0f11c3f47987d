// A plugin's own messages (its SetLogCallback log), marked with its name and passed to one sink:
// standard error unless a command routes them elsewhere (the live panel's log). The callback
// carries no context, so the name and the sink are the process's; a process runs one plugin.
#pragma once

#include <functional>
#include <string>

#include "ffglhost/PluginHost.h"

namespace host {

// Hands the plugin our log function; its messages then read "[NAME] message".
void InstallPluginLog(const PluginHost& plugin, const std::string& name);
// Where marked messages go from now on; null: standard error.
void SetPluginLogSink(std::function<void(const std::string&)> sink);

}  // namespace host
