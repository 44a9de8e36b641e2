// The desktop surface-draw benchmark's frame on the handheld simulator: 200 objects
// of small coloured triangles, scaled to what the console draws (25 triangles per
// object instead of 500). Drawn through the engine (place and draw each object)
// against a plain FixedGL loop that calls the same recorded batch lists with the
// same translations, in the same run.
//
// One iteration is one frame: colour and depth cleared, scene set up, 200 objects
// drawn, timed in processor time on this machine's simulator. Each side runs alone in
// fresh processes (bench/support/bench_ratios.h), which prints the engine's time per
// frame over the plain loop's, for the first frame and the later ones.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/support/bench_ratios.h"
#include "program/runtime_start.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/handheld/console/console_sim.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/swr/fixed_gl.h"
#include "program/runtime_start.h"

namespace {

using namespace corvane;

constexpr int kObjects = 200;
constexpr int kTriangles = 25;

struct Placement {
    float x, y, z;
};

std::vector<Placement> placements;

std::uint32_t Next(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

float Unit(std::uint32_t& s) { return static_cast<float>(Next(s) % 10000) / 10000.0f; }

bool SceneReady() {
    static const bool ready = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("CORVANE_CONSOLE_CLOCK", "real", 1);
        setenv("CORVANE_CONSOLE_WINDOW", "0", 1);
        console::Reset();
        console::SetAccessLogging(false);
        runtime.screenWidth = 320;
        runtime.screenHeight = 240;
        runtime.frameRate = 60;
        runtime.fullScreenMode = 1;
        InitRuntime("", 1, "Glintmaze");
        Halcyon3D* engine = runtime.engine3D;
        if (runtime.renderer == nullptr || engine == nullptr) return false;
        runtime.renderer->drawAlpha = 1.0f;
        runtime.renderer->SetViewport2D(0, 0, 0, 0);
        engine->normalMode = 0;
        std::uint32_t seed = 99;
        for (int o = 0; o < kObjects; ++o) {
            engine->BeginObject(o, 0);
            for (int t = 0; t < kTriangles; ++t) {
                const float cx = Unit(seed), cy = Unit(seed), cz = Unit(seed);
                const std::uint32_t colour = Next(seed) & 0x00FFFFFF;
                for (int v = 0; v < 3; ++v)
                    engine->AddVertex(cx + 0.1f * Unit(seed), cy + 0.1f * Unit(seed), cz + 0.1f * Unit(seed), 0, 0,
                                      colour);
            }
            engine->EndObject();
            placements.push_back({(Unit(seed) - 0.5f) * 12, (Unit(seed) - 0.5f) * 9, -8 - Unit(seed) * 8});
        }
        return true;
    }();
    return ready;
}

void ClearFrame() {
    ConsoleDisplay& d = TheConsoleDisplay();
    for (int i = 0; i < d.width * d.height; ++i) d.backBuffer[i] = 0;
    runtime.engine3D->ClearDepthBuffer();
}

void EngineFrame() {
    Halcyon3D& engine = *runtime.engine3D;
    ClearFrame();
    engine.BeginScene(1, 100, 60);
    for (int o = 0; o < kObjects; ++o) {
        const Placement& p = placements[o];
        engine.SetPosition(p.x, p.y, p.z);
        engine.DrawObject(o, 0, 0, 0, false);
    }
}

void PlainFrame() {
    Halcyon3D& engine = *runtime.engine3D;
    ClearFrame();
    FixedGL::Perspective(60, 320.0f / 240.0f, 1, 100);
    FixedGL::SetDepthTest(1);
    FixedGL::CullFace(0);
    FixedGL::BindTexture(nullptr, 0, 0);
    FixedGL::LookAt(0, 0, 0, 0, 0, -1, 0, 1, 0);
    for (int o = 0; o < kObjects; ++o) {
        const Placement& p = placements[o];
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1};
        FixedGL::PushMatrix();
        FixedGL::MultMatrix(m);
        FixedGL::CallBatchLists(static_cast<std::int32_t>(engine.Slot(o)->surfaces[0].staticBuffer) - 1, 1);
        FixedGL::PopMatrix();
    }
}

double LitPixels() {
    ConsoleDisplay& d = TheConsoleDisplay();
    int lit = 0;
    for (int i = 0; i < d.width * d.height; ++i) lit += d.backBuffer[i] != 0;
    return lit;
}

// Processor time of each frame: the simulator draws on this thread alone, and a loaded
// machine stretches wall time unevenly between the two loops.
void Frames(benchmark::State& state, void (*frame)()) {
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        frame();
        state.SetIterationTime(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    }
    // Both loops must draw the same picture: a row of its own, at 1.
    state.counters["lit_pixels"] = LitPixels();
}

void BM_PlainFixedGLSameLists(benchmark::State& state) {
    if (!SceneReady()) return state.SkipWithError("no runtime");
    EngineFrame();  // records the lists the plain loop calls
    Frames(state, PlainFrame);
}

void BM_EngineFrame(benchmark::State& state) {
    if (!SceneReady()) return state.SkipWithError("no runtime");
    Frames(state, EngineFrame);
}

}  // namespace

int main(int argc, char** argv) {
    bench_ratios::RegisterPair("handheld_surface_frame_200_objects", BM_EngineFrame, BM_PlainFixedGLSameLists,
                               {kObjects}, benchmark::kMillisecond, true);
    return bench_ratios::Main(argc, argv, "bench_handheld_surface_draw",
                              {{"handheld_surface_frame_200_objects", 1.5, -1, 0}});
}
