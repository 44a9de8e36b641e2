// A frame of 200 keyed 32 x 32 sprites drawn by the handheld renderer on the
// simulated display, against a plain C++ loop that writes the same keyed pixels
// into the same back buffer. Each side runs alone in fresh processes
// (bench/support/bench_ratios.h), which prints the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench/support/bench_ratios.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/console/console_sim.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/render/handheld_renderer.h"

namespace {

using namespace corvane;

// Each sprite is a 32 x 32 square; its opaque disc has radius 15 around pixel (16, 16), so the
// ring outside it stays transparent.
constexpr int SpriteCount = 200;
constexpr int Side = 32;

// x and y hold each sprite's top-left corner, fixed once in TheScene, so both benchmarks draw the
// same 200 positions.
struct Scene {
    std::unique_ptr<OpenGLHalcyon> renderer;
    int x[SpriteCount], y[SpriteCount];
};

// The display and renderer opened once, with 200 sprites whose pictures have a
// transparent ring and scattered holes.
Scene& TheScene() {
    static Scene scene = [] {
        // Standard output is flushed, then pointed at /dev/null while the display and renderer
        // start, so whatever set-up prints stays out of the benchmark's report.
        std::fflush(stdout);
        int saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        setenv("CORVANE_CONSOLE_WINDOW", "0", 1);  // the hidden console
        console::Reset();
        if (!TheConsoleDisplay().Open(0, 320, 240, 0)) std::abort();
        console::SetAccessLogging(false);
        Scene s;
        s.renderer = std::make_unique<OpenGLHalcyon>();
        s.renderer->width = 320;
        s.renderer->height = 240;
        s.renderer->SetViewport2D(0, 0, 0, 0);
        std::uint32_t seed = 12345;
        for (int n = 0; n < SpriteCount; ++n) {
            RgbaImage image;
            PrepareRgbaImage(image, Side, Side);
            for (int i = 0; i < Side * Side; ++i) {
                const int px = i % Side, py = i / Side;
                const int dx = px - 16, dy = py - 16;
                std::uint8_t* p = image.pixels.get() + i * 4;
                p[0] = static_cast<std::uint8_t>(n + px * 7);
                p[1] = static_cast<std::uint8_t>(py * 8);
                p[2] = static_cast<std::uint8_t>(n * 3);
                // A pixel is transparent outside the disc or on every 13th pixel of the (i * 7 +
                // n) pattern: for sprite 0, corner i = 0 has 16² + 16² = 512 > 225 and is
                // transparent; centre i = 528 gives 3696 % 13 = 4, so it is opaque.
                p[3] = dx * dx + dy * dy > 15 * 15 || (i * 7 + n) % 13 == 0 ? 0 : 255;
            }
            // The plain loop reads this surface's pixels and key, so both sides draw the same
            // keyed data.
            s.renderer->backend->sprites[n].CreateFromImage(image, kDefaultColourKey, nullptr);
            // Shifting off the low 8 bits of the generator and taking the remainder by 288 (320 -
            // 32) for x and by 208 (240 - 32) for y keeps every sprite wholly on the screen.
            seed = seed * 1103515245u + 12345u;
            s.x[n] = static_cast<int>((seed >> 8) % (320 - Side));
            seed = seed * 1103515245u + 12345u;
            s.y[n] = static_cast<int>((seed >> 8) % (240 - Side));
        }
        // Flushed before stdout is restored, so anything still buffered from set-up goes to
        // /dev/null too.
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        close(null);
        return s;
    }();
    return scene;
}

void BM_KeyedSpriteFrame(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        for (int n = 0; n < SpriteCount; ++n)
            s.renderer->DrawSpriteAt(n, static_cast<float>(s.x[n]), static_cast<float>(s.y[n]));
        // Touching the back buffer keeps the draws from being treated as unused.
        benchmark::DoNotOptimize(TheConsoleDisplay().backBuffer[0]);
    }
    state.SetItemsProcessed(state.iterations() * SpriteCount);
}

void BM_PlainKeyedLoopFrame(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        std::uint16_t* back = TheConsoleDisplay().backBuffer;
        for (int n = 0; n < SpriteCount; ++n) {
            const Rgb565Surface& sp = s.renderer->backend->sprites[n];
            for (int r = 0; r < Side; ++r) {
                const std::uint16_t* src = sp.pixels + r * Side;
                // The screen's stride is 320 pixels: a sprite at x = 5, y = 10 writes its row 2
                // from offset 12 * 320 + 5 = 3845.
                std::uint16_t* dst = back + (s.y[n] + r) * 320 + s.x[n];
                for (int c = 0; c < Side; ++c)
                    if (src[c] != sp.key) dst[c] = src[c];
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SpriteCount);
}

}  // namespace

int main(int argc, char** argv) {
    bench_ratios::RegisterPair("keyed_sprite_frame", BM_KeyedSpriteFrame, BM_PlainKeyedLoopFrame, {SpriteCount});
    return bench_ratios::Main(argc, argv, "bench_handheld_sprites", {{"keyed_sprite_frame", 1.5, -1}});
}
