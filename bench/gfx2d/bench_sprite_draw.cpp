// Sprites drawn per frame: the runtime's sprite command against a plain SDL2 +
// OpenGL immediate-mode loop drawing the same textured quads, in the same run, on a
// 320 x 240 window (run under a display; llvmpipe with LIBGL_ALWAYS_SOFTWARE=1).
//
// One iteration is one frame: clear, draw the sprites, glFinish (so that the
// rasterising is counted, not only the queueing). "sprites_per_60fps_frame" is how
// many sprites fit into 1/60 s at the measured rate. Each side runs alone in fresh
// processes (bench/support/bench_ratios.h), each making its own window and context;
// the ratios printed at the end are the runtime's median frame time over the plain
// loop's (1.0 = as fast), for the first frame and the later ones.
#include <SDL.h>
#include <SDL_opengl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/support/bench_ratios.h"
#include "core/runtime_state.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx2d/rgba_image.h"
#include "platform/desktop/render/texture_upload.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kSide = 32;  // the sprite: 32 x 32 with a transparent border

// Deterministic positions, the same for both loops.
std::vector<std::pair<int, int>> Positions(int n) {
    std::vector<std::pair<int, int>> p;
    std::uint32_t s = 12345;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        const int x = static_cast<int>((s >> 8) % (kWidth - kSide));
        s = s * 1664525u + 1013904223u;
        const int y = static_cast<int>((s >> 8) % (kHeight - kSide));
        p.emplace_back(x, y);
    }
    return p;
}

corvane::RgbaImage SpritePicture() {
    corvane::RgbaImage image;
    corvane::PrepareRgbaImage(image, kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = image.pixels.get() + (y * kSide + x) * 4;
            const bool border = x < 2 || y < 2 || x >= kSide - 2 || y >= kSide - 2;
            p[0] = static_cast<std::uint8_t>(x * 8);
            p[1] = static_cast<std::uint8_t>(y * 8);
            p[2] = 128;
            p[3] = border ? 0 : 255;
        }
    return image;
}

void Report(benchmark::State& state, int sprites, double frameSeconds) {
    state.counters["sprites"] = sprites;
    state.counters["frame_ms"] = frameSeconds * 1000.0;
    state.counters["sprites_per_60fps_frame"] = sprites * (1.0 / 60.0) / frameSeconds;
}

// One untimed frame (the driver compiles its code for the state on the first draws of a
// context), then the timed frames: clear, draw the sprites, glFinish.
template <typename Draw>
void TimeFrames(benchmark::State& state, int sprites, const Draw& draw) {
    const auto positions = Positions(sprites);
    glClear(GL_COLOR_BUFFER_BIT);
    draw(positions);
    glFinish();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT);
        draw(positions);
        glFinish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Report(state, sprites, total / static_cast<double>(state.iterations()));
}

// The plain loop: its own SDL window and context, one bind and one quad per sprite.
void BM_PlainSdlImmediateMode(benchmark::State& state) {
    const int sprites = static_cast<int>(state.range(0));
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                          SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        state.SkipWithError("no display");
        if (window) SDL_DestroyWindow(window);
        return;
    }
    SDL_GL_SetSwapInterval(0);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.05f);
    glEnable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_DITHER);
    glShadeModel(GL_FLAT);

    const corvane::RgbaImage picture = SpritePicture();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.get());

    TimeFrames(state, sprites, [&](const std::vector<std::pair<int, int>>& positions) {
        for (const auto& [x, y] : positions) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y), s = kSide;
            glBindTexture(GL_TEXTURE_2D, texture);
            glBegin(GL_QUADS);
            glTexCoord2f(1, 1);
            glVertex2f(fx + s, fy);
            glTexCoord2f(0, 1);
            glVertex2f(fx, fy);
            glTexCoord2f(0, 0);
            glVertex2f(fx, fy + s);
            glTexCoord2f(1, 0);
            glVertex2f(fx + s, fy + s);
            glEnd();
        }
    });
    glDeleteTextures(1, &texture);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
}

// The runtime: the sprite command the game calls, through the renderer's 2D state.
void BM_RuntimePutSprite(benchmark::State& state) {
    const int sprites = static_cast<int>(state.range(0));
    corvane::OpenGLHalcyon renderer;
    if (!renderer.CreateDisplay(kWidth, kHeight, 0, 60, 0)) {
        state.SkipWithError("no display");
        return;
    }
    corvane::runtime.renderer = &renderer;
    renderer.drawAlpha = 1.0f;
    const corvane::RgbaImage picture = SpritePicture();
    corvane::SpriteSlot& slot = renderer.sprites[1];
    corvane::UploadTexture(picture, 0, 0, 0, 0, slot.texture, &slot.secondTexture, 0, 0);
    slot.textureWidth = slot.textureHeight = kSide;
    slot.imageWidth = slot.imageHeight = kSide;

    TimeFrames(state, sprites, [](const std::vector<std::pair<int, int>>& positions) {
        for (const auto& [x, y] : positions) corvane::PutSprite(1, x, y);
    });
    corvane::runtime.renderer = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    bench_ratios::RegisterPair("sprites_per_frame", BM_RuntimePutSprite, BM_PlainSdlImmediateMode, {500, 3000},
                               benchmark::kMillisecond, true);
    return bench_ratios::Main(argc, argv, "bench_sprite_draw", {});
}
