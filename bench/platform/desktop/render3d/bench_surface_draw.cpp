// A 3D frame of 200 objects of 500 triangles each: drawn through the engine (build
// once, place and draw each object per frame) against a plain GL loop that draws the
// same triangles from the same interleaved vertex records in vertex buffers of its
// own, with the same per-object translation, in the same run and context
// (run under a display; llvmpipe with LIBGL_ALWAYS_SOFTWARE=1).
//
// One iteration is one frame: clear, draw, glFinish. Each side runs alone in fresh
// processes (bench/support/bench_ratios.h), which prints the engine's frame time over
// the plain loop's (1.0 = as fast), for the first frame and the later ones.
#include <SDL_opengl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/bench_ratios.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"

namespace {

constexpr int kObjects = 200;
constexpr int kTriangles = 500;

struct Placement {
    float x, y, z;
};

struct Scene {
    std::unique_ptr<corvane::OpenGLHalcyon> renderer;
    std::unique_ptr<corvane::Halcyon3D> engine;
    std::vector<Placement> placements;
    std::vector<GLuint> plainBuffers;
    bool ok = false;
};

std::uint32_t Next(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

float Unit(std::uint32_t& s) { return static_cast<float>(Next(s) % 10000) / 10000.0f; }

void PlainFrame(Scene& scene);
void EngineFrame(Scene& scene);

Scene& TheScene() {
    // Kept to the end of the process, as the runtime keeps its engine object.
    static Scene& scene = *new Scene;
    if (scene.renderer) return scene;
    scene.renderer = std::make_unique<corvane::OpenGLHalcyon>();
    if (scene.renderer->CreateDisplay(320, 240, 0, 60, 0) != 1) return scene;
    corvane::runtime.renderer = scene.renderer.get();
    scene.renderer->drawAlpha = 1.0f;
    scene.renderer->SetViewport2D(0, 0, 0, 0);
    scene.engine = std::make_unique<corvane::Halcyon3D>(scene.renderer.get());
    scene.engine->normalMode = 0;
    std::uint32_t seed = 99;
    for (int o = 0; o < kObjects; ++o) {
        // A list of small coloured triangles inside a unit cube.
        scene.engine->BeginObject(o, 0);
        for (int t = 0; t < kTriangles; ++t) {
            const float cx = Unit(seed), cy = Unit(seed), cz = Unit(seed);
            const std::uint32_t colour = Next(seed) & 0x00FFFFFF;
            for (int v = 0; v < 3; ++v)
                scene.engine->AddVertex(cx + 0.1f * Unit(seed), cy + 0.1f * Unit(seed), cz + 0.1f * Unit(seed), 0, 0,
                                        colour);
        }
        scene.engine->EndObject();
        scene.placements.push_back({(Unit(seed) - 0.5f) * 12, (Unit(seed) - 0.5f) * 9, -8 - Unit(seed) * 8});
    }
    const corvane::Gl3dEntryPoints& gl = corvane::Gl3d();
    if (!gl.vertexBuffers) return scene;
    for (int o = 0; o < kObjects; ++o) {
        const auto& triangles = scene.engine->Slot(o)->surfaces[0].frames[0].triangles;
        GLuint name = 0;
        gl.GenBuffersARB(1, &name);
        gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, name);
        gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, triangles.count * sizeof(corvane::RenderVertex), triangles.data,
                         GL_STATIC_DRAW_ARB);
        scene.plainBuffers.push_back(name);
    }
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    scene.ok = true;
    return scene;
}

// Pixels of the last frame that are not black: both loops must draw the same picture.
double LitPixels() {
    std::vector<std::uint8_t> rgb(320 * 240 * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int lit = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) lit += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
    return lit;
}

void PlainFrame(Scene& scene) {
    const corvane::Gl3dEntryPoints& gl = corvane::Gl3d();
    constexpr GLsizei stride = sizeof(corvane::RenderVertex);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_COLOR_MATERIAL);
    for (int o = 0; o < kObjects; ++o) {
        const Placement& p = scene.placements[o];
        gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, scene.plainBuffers[o]);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(corvane::RenderVertex, position)));
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(corvane::RenderVertex, red)));
        glPushMatrix();
        glTranslatef(p.x, p.y, p.z);
        glDrawArrays(GL_TRIANGLES, 0, kTriangles * 3);
        glPopMatrix();
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
    }
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glFinish();
}

void EngineFrame(Scene& scene) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.engine->BeginScene(1, 100, 60);
    for (int o = 0; o < kObjects; ++o) {
        const Placement& p = scene.placements[o];
        scene.engine->SetPosition(p.x, p.y, p.z);
        scene.engine->DrawObject(o, 0, 0, 0, false);
    }
    glFinish();
}

// One side: its frames, each timed by itself. A side's first frame pays the driver's
// one-time work for its way of drawing (shader generation, buffer placement), as a
// program's first frame does; the engine's also builds what it draws from.
void Frames(benchmark::State& state, bool engine) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no display with vertex buffers");
        return;
    }
    // The plain loop draws in the GL state the engine leaves (depth test, material).
    if (!engine) EngineFrame(scene);
    scene.engine->BeginScene(1, 100, 60);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (engine)
            EngineFrame(scene);
        else
            PlainFrame(scene);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Both loops must draw the same picture: a row of its own, at 1.
    state.counters["lit_pixels"] = LitPixels();
}

}  // namespace

int main(int argc, char** argv) {
    bench_ratios::RegisterPair(
        "surface_frame_200_objects", [](benchmark::State& s) { Frames(s, true); },
        [](benchmark::State& s) { Frames(s, false); }, {kObjects}, benchmark::kMillisecond, true);
    return bench_ratios::Main(argc, argv, "bench_surface_draw", {{"surface_frame_200_objects", 1.5, -1, 0}});
}
