// The real plugin exports exactly the two FFGL entry points; anything else would collide with
// the symbols of other plugins or of the host.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "ffglhost/PluginHost.h"

namespace {

void DummyLog(char*) {}

TEST(Exports, OnlyPlugMainAndSetLogCallback) {
  const std::string command = std::string("nm -D --defined-only '") + QORFX_PLUGIN_PATH + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) symbols.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0) << "nm failed";
  EXPECT_EQ(symbols, (std::set<std::string>{"SetLogCallback", "plugMain"}));

  host::PluginHost plugin;
  ASSERT_TRUE(plugin.Load(QORFX_PLUGIN_PATH)) << plugin.Error();
  EXPECT_TRUE(plugin.SetLogCallback(&DummyLog)) << "SetLogCallback resolves and accepts a callback";
}

}  // namespace
