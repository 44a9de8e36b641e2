// The full board that the game-frame benchmarks of both programs play: two fixed
// mirrors, all 48 grid cells taken and the emitter, its beam at the full 16 segments.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "core/frame_end.h"
#include "core/maths.h"
#include "game/board_drawing.h"
#include "game/game_main.h"
#include "game/laser_tracing.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/renderer_lifetime.h"
#include "platform/input_commands.h"
#include "program/frame_end.h"

namespace corvane::bench {

inline void AddItem(GameState& state, double kind, double x, double y, double angle) {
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
inline void FillBoard(GameState& state) {
    state.items.Dimension(0);
    AddItem(state, ItemKind::Mirror, 160, 224, 45);
    AddItem(state, ItemKind::Mirror, 300, 120, 45);
    const double corner = 5.0 / 6 * 208 + 16;
    const double aim = Atan2Degrees(224 - corner, 24 - 16);
    // The mirror whose normal halves the turn from the aim to straight right.
    const double turn = Atan2Degrees(SinDegrees(aim), CosDegrees(aim) - 1);
    for (int c = 0; c < 8; ++c) {
        for (int r = 0; r < 6; ++r) {
            const double x = c / 8.0 * 272 + 24, y = r / 6.0 * 208 + 16;
            if (c == 0 && r == 5) AddItem(state, ItemKind::Mirror, x, y, turn);
            else if ((c == 0 && r == 0) || (c == 7 && r == 5)) AddItem(state, ItemKind::Mirror, x, y, 135);
            else if (c == 7 && r == 0) AddItem(state, ItemKind::Mirror, x, y, 45);
            else if (r == 0 || r == 5 || c == 0 || c == 7) AddItem(state, ItemKind::Flower, x, y, 1 + (c + r) % 3);
            else AddItem(state, (c + r) % 2 ? ItemKind::Blocker : ItemKind::Bomb, x, y, 0);
        }
    }
    AddItem(state, ItemKind::Laser, 16, 224, aim);
    state.buttonHeld = 1;
    state.rotating = 1;
    state.items.At(state.items.size0 - 1).selected = 1;
    state.score = 1234;
    state.best = 5678;
}

// One pass of the game's loop with the pointer held on the emitter's turn, up to the
// frame end, which the caller runs.
inline void PlayFrameWork(GameState& state) {
    const double now = ElapsedMilliseconds();
    DrawBoard(state);
    TraceLasers(state);
    ShowScorePopups(state, now);
    double x = 0, y = 0, left = 0, right = 0;
    ReadMouseState(x, y, left, right);
    // The pointer where the emitter already aims: it keeps its angle, the grey line shows.
    HandlePointer(state, 16 + 8 * 10, 224 - (224 - (5.0 / 6 * 208 + 16)) * 10, 1);
    IsKeyDown(28);
}

inline std::int32_t BeamPoints(const GameState& state) {
    return state.items.At(state.items.size0 - 1).path.size0;
}

// Frames of the full board paced at the project's 60 per second, each timed from its
// start to the end of its frame end: "fps" shows the rate held.
inline void MeasurePacedFrames(benchmark::State& st, void (*frame)(GameState&)) {
    SetFrameRateLimit(60);
    GameState state;
    FillBoard(state);
    for (int i = 0; i < 10; ++i) frame(state);
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        frame(state);
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
    st.counters["target_fps"] = 60;
}

}  // namespace corvane::bench
