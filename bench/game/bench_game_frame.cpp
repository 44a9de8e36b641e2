// The game's frame on a full board (two fixed mirrors, all 48 grid cells taken, the
// emitter; its beam at the full 16 segments), on a real window: run under a display.
// BM_GameFrame measures the frame's own work with pacing off: "frame_ms" must stay
// below the 16.7 ms of a 60 Hz frame ("headroom" above 1). BM_GameFramePaced runs
// the same frames paced at the project's 60 per second: "fps" shows the rate held.
// BM_TraceLasers is the trace alone. For the one-core figure run it as
//   taskset -c 0 env LP_NUM_THREADS=0 LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a bench_game_frame
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>

#include "bench/game/full_board.h"
#include "core/frame_end.h"
#include "core/maths.h"
#include "core/runtime_state.h"
#include "game/board_drawing.h"
#include "game/game_main.h"
#include "game/laser_tracing.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/renderer_lifetime.h"
#include "platform/input_commands.h"
#include "program/frame_end.h"
#include "program/runtime_start.h"

namespace {

using namespace corvane;
using namespace corvane::bench;

bool StartRuntimeOnce() {
    static const bool started = [] {
        runtime.debugRun = 1;  // start-up's frame must not wait for the focus
        InitRuntime("", 0, "Glintmaze");
        runtime.debugRun = 0;
        runtime.running = 0;  // nor may a later focus change pause the run
        if (runtime.mainWindow == 0 || ::chdir(GLINTMAZE_BINARY_DIR) != 0) return false;
        LoadGamePictures();
        return true;
    }();
    return started;
}

// One pass of the game's loop with the pointer held on the emitter's turn.
void GameFrame(GameState& state) {
    PlayFrameWork(state);
    EndFrame();
}

void BM_GameFrame(benchmark::State& st) {
    if (!StartRuntimeOnce()) {
        st.SkipWithError("no display");
        return;
    }
    SetFrameRateLimit(0);
    GameState state;
    FillBoard(state);
    for (int i = 0; i < 10; ++i) GameFrame(state);  // warm the textures and the glyph cache
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : st) GameFrame(state);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double frameMs = ms / static_cast<double>(st.iterations());
    st.counters["items"] = state.items.size0;
    st.counters["beam_points"] = BeamPoints(state);
    st.counters["frame_ms"] = frameMs;
    st.counters["headroom"] = (1000.0 / 60.0) / frameMs;
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_GameFramePaced(benchmark::State& st) {
    if (!StartRuntimeOnce()) {
        st.SkipWithError("no display");
        return;
    }
    MeasurePacedFrames(st, GameFrame);
}
BENCHMARK(BM_GameFramePaced)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_TraceLasers(benchmark::State& st) {
    GameState state;
    FillBoard(state);
    for (auto _ : st) TraceLasers(state);
    st.counters["beam_points"] = BeamPoints(state);
}
BENCHMARK(BM_TraceLasers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
