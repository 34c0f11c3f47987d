/*
 * Sends a plugin's log messages to one sink for the whole process, because the plugin's callback
 * carries no context. InstallPluginLog stores the name and registers OnPluginLog, and
 * SetPluginLogSink swaps the sink. Storing the name, swapping the sink and formatting each message
 * all hold gMutex, so no message sees the name or sink change halfway.
 */
#include "ffglhost/PluginLog.h"

#include <cstdio>
#include <mutex>

namespace host {
namespace {

// A plugin may log from threads of its own.
std::mutex gMutex;
std::string gName;
std::function<void(const std::string&)> gSink;

void FFGL_CALL OnPluginLog(char* message) {
  if (message == nullptr) return;
  std::string text = message;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::lock_guard<std::mutex> lock(gMutex);
  const std::string line = "[" + gName + "] " + text;
  if (gSink)
    gSink(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

void InstallPluginLog(const PluginHost& plugin, const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gName = name;
  }
  plugin.SetLogCallback(&OnPluginLog);
}

void SetPluginLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(gMutex);
  gSink = std::move(sink);
}

}  // namespace host
