// The game's frame on a full board (two fixed mirrors, all 48 grid cells taken, the
// emitter; its beam at the full 16 segments) on the handheld program, drawn in
// software into the simulated console's pages. BM_HandheldGameFrame runs the frames
// with pacing off: each flip still waits for the display's vertical blank, so
// "frame_ms" and "fps" show the display's rate; "work_ms" is the frame's own work,
// and "headroom" (above 1) how often it fits the 16.7 ms of a 60 Hz frame.
// BM_HandheldGameFramePaced runs the same frames paced at the project's 60 per
// second and shows the rate held. For the one-core figure:
//   taskset -c 0 bench_handheld_game_frame
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "bench/game/full_board.h"
#include "core/frame_end.h"
#include "core/maths.h"
#include "core/runtime_state.h"
#include "game/board_drawing.h"
#include "game/game_main.h"
#include "game/laser_tracing.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/renderer_lifetime.h"
#include "platform/handheld/console/console_sim.h"
#include "platform/input_commands.h"
#include "program/frame_end.h"
#include "program/runtime_start.h"

namespace {

using namespace corvane;
using namespace corvane::bench;

bool StartRuntimeOnce() {
    static const bool started = [] {
        // Headless, on the real clock, with silent sound.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("CORVANE_CONSOLE_CLOCK", "real", 1);
        setenv("CORVANE_CONSOLE_WINDOW", "0", 1);
        console::Reset();
        // The simulator's record of every hardware access is for tests; here it
        // would measure the simulator, not the console's code.
        console::SetAccessLogging(false);
        runtime.screenWidth = 320;
        runtime.screenHeight = 240;
        runtime.frameRate = 60;
        runtime.fullScreenMode = 1;
        InitRuntime("", 1, "Glintmaze");
        if (runtime.renderer == nullptr || ::chdir(GLINTMAZE_BINARY_DIR) != 0) return false;
        LoadGamePictures();
        return true;
    }();
    return started;
}

// Time spent in the frames' own work, before the frame end's flip and pacing.
double workMs = 0;

// One pass of the game's loop with the pointer held on the emitter's turn.
void GameFrame(GameState& state) {
    const auto start = std::chrono::steady_clock::now();
    PlayFrameWork(state);
    workMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EndFrame();
}

void BM_HandheldGameFrame(benchmark::State& st) {
    if (!StartRuntimeOnce()) {
        st.SkipWithError("no console display");
        return;
    }
    SetFrameRateLimit(0);
    GameState state;
    FillBoard(state);
    for (int i = 0; i < 10; ++i) GameFrame(state);  // warm the textures and the glyph cache
    workMs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : st) GameFrame(state);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double frameMs = ms / static_cast<double>(st.iterations());
    st.counters["items"] = state.items.size0;
    st.counters["beam_points"] = BeamPoints(state);
    st.counters["frame_ms"] = frameMs;
    // The flip waits for the display's vertical blank: the frame's own work is
    // what must fit the 16.7 ms of a 60 Hz frame.
    const double work = workMs / static_cast<double>(st.iterations());
    st.counters["work_ms"] = work;
    st.counters["headroom"] = (1000.0 / 60.0) / work;
    st.counters["fps"] = 1000.0 / frameMs;
}
BENCHMARK(BM_HandheldGameFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_HandheldGameFramePaced(benchmark::State& st) {
    if (!StartRuntimeOnce()) {
        st.SkipWithError("no console display");
        return;
    }
    MeasurePacedFrames(st, GameFrame);
}
BENCHMARK(BM_HandheldGameFramePaced)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
