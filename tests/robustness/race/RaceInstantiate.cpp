// One fresh process of the first-instantiation race: THREADS threads, each with its own current
// context, release together and instantiate the plugin for the first time in the process.
// Exit 0 when every instantiation succeeded; 1 when one failed; 2 when the set-up itself failed.
//
//   qorfx_race_instantiate PLUGIN [THREADS]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "ffglhost/HeadlessContext.h"
#include "ffglhost/PluginHost.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PLUGIN [THREADS]\n", argv[0]);
    return 2;
  }
  const int threads = argc > 2 ? std::atoi(argv[2]) : 2;
  if (threads < 1 || threads > 64) return 2;

  host::PluginHost plugin;
  if (!plugin.Load(argv[1]) || !plugin.Initialise()) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], plugin.Error().c_str());
    return 2;
  }

  std::atomic<int> ready{0};
  std::atomic<int> failed{0};
  std::atomic<int> noContext{0};
  // Contexts are made one at a time: only the instantiations are meant to meet.
  std::mutex creating;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      host::HeadlessContext context;
      bool haveContext = false;
      {
        std::lock_guard<std::mutex> lock(creating);
        haveContext = context.Create(4, 1);
      }
      if (!haveContext) noContext.fetch_add(1);
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      if (!haveContext) return;
      const FFGLViewportStruct viewport{0, 0, 32, 24};
      FFInstanceID instance = plugin.Instantiate(viewport);
      if (instance == nullptr) {
        failed.fetch_add(1);
      } else {
        plugin.Deinstantiate(instance);
      }
      std::lock_guard<std::mutex> lock(creating);
      context.Destroy();
    });
  }
  for (std::thread& w : workers) w.join();
  plugin.Deinitialise();

  if (noContext.load() > 0) {
    std::fprintf(stderr, "%d threads got no OpenGL 4.1 core context\n", noContext.load());
    return 2;
  }
  if (failed.load() > 0) {
    std::fprintf(stderr, "%d of %d first instantiations failed\n", failed.load(), threads);
    return 1;
  }
  return 0;
}
