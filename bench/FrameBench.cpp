// Cost of one frame of the effect through the host, at the output sizes hosts use, and the
// GPU memory its buffers take. glFinish makes each iteration include the GPU work, not just
// its submission. On llvmpipe (CI) the figures measure the CPU rasteriser; on a real GPU run
// `qorfx_bench` on the target machine.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "effect/BufferSizes.h"
#include "effect/CompositePrograms.h"
#include "ffglhost/EffectSession.h"

namespace {

void Frame(benchmark::State& state) {
  setenv("FXQOR_FIXED_DT", "0.0166666666667", 0);
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const auto quality = static_cast<tide::Quality>(state.range(2));
  host::EffectSession session;
  host::SessionOptions options;
  options.pluginPath = QORFX_PLUGIN_PATH;
  options.width = width;
  options.height = height;
  if (!session.Open(options) || !session.Set("Quality", static_cast<float>(state.range(2))) ||
      !session.UploadPerformer(1.0)) {
    state.SkipWithError(session.Error().c_str());
    return;
  }
  // Warm up: shader compilation (the composite's programs are built one a frame) and the first
  // target allocations are not steady-state cost.
  for (std::size_t i = 0; i < tide::CompositePrograms::kCount; ++i) session.Process(session.PerformerInput());
  glFinish();
  for (auto _ : state) {
    if (!session.Process(session.PerformerInput())) {
      state.SkipWithError("the plugin refused a frame");
      break;
    }
    glFinish();
  }
  const tide::Size2 sim = tide::SimulationSize(width, height, quality);
  const tide::Size2 field = tide::FieldSize(width, height, quality);
  const tide::Size2 warp = tide::WarpSize(field);
  const tide::Size2 noise = tide::TakesNoisePass(field, quality) ? tide::NoiseSize(field) : tide::Size2{};
  // Two R8 mattes (plus a third for their mip chains), two R16F wakes, one RGBA16F field, the
  // warp target's two RGBA16F outputs and, for a field drawn from the noise, the noise target's.
  const double bytes = sim.width * static_cast<double>(sim.height) * (2 * 1 * 4.0 / 3.0 + 2 * 2) +
                       field.width * static_cast<double>(field.height) * 8 +
                       warp.width * static_cast<double>(warp.height) * 2 * 8 +
                       noise.width * static_cast<double>(noise.height) * 2 * 8;
  state.counters["gpu_MiB"] = bytes / (1024.0 * 1024.0);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

constexpr int64_t kAuto = static_cast<int64_t>(tide::Quality::Auto);
constexpr int64_t kLow = static_cast<int64_t>(tide::Quality::Low);

// Output width, height, "Quality".
BENCHMARK(Frame)
    ->Args({320, 180, kAuto})
    ->Args({640, 360, kAuto})
    ->Args({1280, 720, kLow})
    ->Args({1280, 720, kAuto})
    ->Args({1920, 1080, kAuto})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A performer switching "Background" and "Subject Key" during a show: one iteration is one frame
// right after a switch to the next (background, key) pair, each pair once, after the frames in
// which an instance may build its composite programs ahead of need. Counters: the worst of those
// frames and the worst of the frames before them but the first, in ms of the clock and of the calling thread's
// CPU (where a driver compiles; llvmpipe rasterises on threads of its own). Run it with Mesa's
// shader cache off (MESA_SHADER_CACHE_DISABLE=true), or a second run finds every program there.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

void SwitchFrame(benchmark::State& state) {
  setenv("FXQOR_FIXED_DT", "0.0166666666667", 0);
  host::EffectSession session;
  host::SessionOptions options;
  options.pluginPath = QORFX_PLUGIN_PATH;
  options.width = static_cast<int>(state.range(0));
  options.height = static_cast<int>(state.range(1));
  if (!session.Open(options) || !session.UploadPerformer(1.0)) {
    state.SkipWithError(session.Error().c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  double cpu = 0.0;  // of the last timed frame
  const auto timed = [&session, &cpu] {
    const Clock::time_point start = Clock::now();
    const double cpu0 = ThreadCpuMs();
    const bool ok = session.Process(session.PerformerInput());
    glFinish();
    cpu = ThreadCpuMs() - cpu0;
    return ok ? std::chrono::duration<double, std::milli>(Clock::now() - start).count() : -1.0;
  };
  // The first frame makes the buffers and draws every pass the first time: not counted. At most
  // one program a frame after it: as many frames as there are programs are enough.
  timed();
  double warmUpWorst = 0.0, warmUpWorstCpu = 0.0;
  for (std::size_t i = 0; i < tide::CompositePrograms::kCount; ++i) {
    warmUpWorst = std::max(warmUpWorst, timed());
    warmUpWorstCpu = std::max(warmUpWorstCpu, cpu);
  }
  double worst = 0.0, worstCpu = 0.0;
  std::size_t pair = 0;
  for (auto _ : state) {
    pair = (pair + 1) % (tide::kBackgroundCount * tide::kSubjectKeyCount);
    session.Set("Background", static_cast<float>(pair / tide::kSubjectKeyCount));
    session.Set("Subject Key", static_cast<float>(pair % tide::kSubjectKeyCount));
    const double ms = timed();
    if (ms < 0.0) {
      state.SkipWithError("the plugin refused a frame");
      break;
    }
    state.SetIterationTime(ms / 1000.0);
    worst = std::max(worst, ms);
    worstCpu = std::max(worstCpu, cpu);
  }
  state.counters["worst_ms"] = worst;
  state.counters["worst_cpu_ms"] = worstCpu;
  state.counters["warm_up_worst_ms"] = warmUpWorst;
  state.counters["warm_up_worst_cpu_ms"] = warmUpWorstCpu;
}

// Output width, height. Every pair but the starting one, once.
BENCHMARK(SwitchFrame)
    ->Args({640, 360})
    ->Iterations(static_cast<int64_t>(tide::kBackgroundCount* tide::kSubjectKeyCount) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
