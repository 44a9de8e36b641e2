// The 2D renderer's fixture with a 3D engine on top for every test, and helpers that
// build meshes and read the back page.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gfx3d/halcyon3d.h"
#include "tests/platform/handheld/render/render_fixture.h"

namespace corvane::render3d_test {

using render_test::H;
using render_test::W;
constexpr std::uint16_t kBackground = 0x0841;

// 0x00BBGGRR as RGB565 from the top bits of each channel.
inline std::uint16_t To565(std::uint32_t c) {
    const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// Equal but for one step of each channel (the colour stage's rounding).
inline bool Close565(std::uint16_t a, std::uint16_t b) {
    auto near = [](int x, int y) { return std::abs(x - y) <= 1; };
    return near(a >> 11, b >> 11) && near((a >> 5) & 63, (b >> 5) & 63) && near(a & 31, b & 31);
}

// One vertex as the build command takes it.
struct V {
    float x, y, z, u, v;
    std::uint32_t colour;
};

// Views of the GL layer's record, from a file of their own (the layer's array type
// shares its name with the runtime's).
std::int32_t BatchListCount();
bool DepthTestOn();

class Render3dTest : public render_test::RenderTest {
protected:
    std::unique_ptr<Halcyon3D> engine;

    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        engine = std::make_unique<Halcyon3D>(renderer.get());
        objectBeingBuilt = -1;
        ClearScreen();
    }
    void TearDown() override {
        engine.reset();
        RenderTest::TearDown();
    }

    void ClearScreen() {
        for (int i = 0; i < W * H; ++i) display.backBuffer[i] = kBackground;
        engine->ClearDepthBuffer();
    }
    std::vector<std::uint16_t> Screen() const { return {display.backBuffer, display.backBuffer + W * H}; }
    int Covered() const {
        int n = 0;
        for (int i = 0; i < W * H; ++i) n += display.backBuffer[i] != kBackground;
        return n;
    }

    // Object n as separate triangles (every three vertices one).
    void BuildTriangles(int n, const std::vector<V>& vertices) {
        engine->BeginObject(n, 0);
        for (const V& v : vertices) engine->AddVertex(v.x, v.y, v.z, v.u, v.v, v.colour);
        engine->EndObject();
    }
};

}  // namespace corvane::render3d_test
