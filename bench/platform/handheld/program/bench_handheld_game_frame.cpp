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
#include <cstdint>
#include <cstdlib>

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
        LoadFontFile("smalfont.png", 0);
        const char* names[] = {"mirror.png", "mirror_sel.png", "flower.png", "laser.png",
                               "bomb.png",   "blocker.png",    "laser_sel.png"};
        for (int i = 0; i < 7; ++i) LOADSPRITE(names[i], i);
        return true;
    }();
    return started;
}

void Add(GameState& state, double kind, double x, double y, double angle) {
    BoardItem item;
    item.kind = kind;
    item.x = x;
    item.y = y;
    item.angle = angle;
    state.items.Append(item);
}

// A full board whose beam runs the whole 16 steps: the emitter aims at the mirror of
// the bottom-left cell, which sends the beam round the board's edge: along the
// bottom row, up the right column and back along the top row, through the flowers
// that fill the edge cells, turned by the mirrors in the corners. Blockers and bombs
// fill the middle. The button is held, so nothing is collected and the board stays.
void FillBoard(GameState& state) {
    state.items.Dimension(0);
    Add(state, ItemKind::Mirror, 160, 224, 45);
    Add(state, ItemKind::Mirror, 300, 120, 45);
    const double corner = 5.0 / 6 * 208 + 16;
    const double aim = Atan2Degrees(224 - corner, 24 - 16);
    // The mirror whose normal halves the turn from the aim to straight right.
    const double turn = Atan2Degrees(SinDegrees(aim), CosDegrees(aim) - 1);
    for (int c = 0; c < 8; ++c) {
        for (int r = 0; r < 6; ++r) {
            const double x = c / 8.0 * 272 + 24, y = r / 6.0 * 208 + 16;
            if (c == 0 && r == 5) Add(state, ItemKind::Mirror, x, y, turn);
            else if ((c == 0 && r == 0) || (c == 7 && r == 5)) Add(state, ItemKind::Mirror, x, y, 135);
            else if (c == 7 && r == 0) Add(state, ItemKind::Mirror, x, y, 45);
            else if (r == 0 || r == 5 || c == 0 || c == 7) Add(state, ItemKind::Flower, x, y, 1 + (c + r) % 3);
            else Add(state, (c + r) % 2 ? ItemKind::Blocker : ItemKind::Bomb, x, y, 0);
        }
    }
    Add(state, ItemKind::Laser, 16, 224, aim);
    state.buttonHeld = 1;
    state.rotating = 1;
    state.items.At(state.items.size0 - 1).selected = 1;
    state.score = 1234;
    state.best = 5678;
}

// Time spent in the frames' own work, before the frame end's flip and pacing.
double workMs = 0;

// One pass of the game's loop with the pointer held on the emitter's turn.
void GameFrame(GameState& state) {
    const auto start = std::chrono::steady_clock::now();
    const double now = ElapsedMilliseconds();
    DrawBoard(state);
    TraceLasers(state);
    ShowScorePopups(state, now);
    double x = 0, y = 0, left = 0, right = 0;
    ReadMouseState(x, y, left, right);
    // The pointer where the emitter already aims: it keeps its angle, the grey line shows.
    HandlePointer(state, 16 + 8 * 10, 224 - (224 - (5.0 / 6 * 208 + 16)) * 10, 1);
    IsKeyDown(28);
    workMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EndFrame();
}

std::int32_t BeamPoints(const GameState& state) {
    return state.items.At(state.items.size0 - 1).path.size0;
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
    SetFrameRateLimit(60);
    GameState state;
    FillBoard(state);
    for (int i = 0; i < 10; ++i) GameFrame(state);
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        GameFrame(state);
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
    st.counters["target_fps"] = 60;
}
BENCHMARK(BM_HandheldGameFramePaced)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
