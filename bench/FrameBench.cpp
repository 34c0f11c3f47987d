// Cost of one frame of the effect through the host, at the output sizes hosts use, and the
// GPU memory its buffers take. glFinish makes each iteration include the GPU work, not just
// its submission. On llvmpipe (CI) the figures measure the CPU rasteriser; on a real GPU run
// `qorfx_bench` on the target machine.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "effect/BufferSizes.h"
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
  // Warm up: shader compilation and the first target allocations are not steady-state cost.
  for (int i = 0; i < 3; ++i) session.Process(session.PerformerInput());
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

}  // namespace

BENCHMARK_MAIN();
