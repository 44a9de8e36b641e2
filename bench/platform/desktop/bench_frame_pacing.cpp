// Frame pacing: how close the presented frame rate comes to the project's 60 per
// second, on a real window (run under a display). The baseline is the schedule's
// own period; "ratio" is the measured frame time over it (1.0 is perfect).
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"

namespace {

void BM_PresentAndPace(benchmark::State& state) {
    const int fps = static_cast<int>(state.range(0));
    corvane::OpenGLHalcyon renderer;
    if (!renderer.CreateDisplay(320, 240, 0, fps, 0)) {
        state.SkipWithError("no display");
        return;
    }
    renderer.PresentAndPace();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        renderer.PresentAndPace();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double baselineMs = renderer.framePeriod;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["target_fps"] = 1000.0 / baselineMs;
}

BENCHMARK(BM_PresentAndPace)->Arg(60)->Arg(30)->UseManualTime()->Iterations(180)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
