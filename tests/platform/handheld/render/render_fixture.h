// A renderer object on a freshly opened simulated display for every test, with
// helpers that build pictures and read the back page as the blitter left it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "gfx2d/opengl_halcyon.h"
#include "gfx2d/rgba_image.h"
#include "platform/handheld/console/console_sim.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/render/handheld_renderer.h"
#include "platform/handheld/upper_memory.h"

namespace corvane::render_test {

using Page = std::vector<std::uint16_t>;
constexpr int W = 320;
constexpr int H = 240;

struct Rgba {
    std::uint8_t r, g, b, a;
};

// A picture whose pixel (x, y) is f(x, y).
inline RgbaImage MakeImage(int w, int h, const std::function<Rgba(int, int)>& f) {
    RgbaImage image;
    EXPECT_TRUE(PrepareRgbaImage(image, w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba p = f(x, y);
            std::uint8_t* o = image.pixels.get() + (static_cast<std::size_t>(y) * w + x) * 4;
            o[0] = p.r;
            o[1] = p.g;
            o[2] = p.b;
            o[3] = p.a;
        }
    return image;
}

// RGB565 packed from the top bits of each channel, written out field by field.
inline std::uint16_t Pack565(int r, int g, int b) {
    return static_cast<std::uint16_t>((r / 8) * 2048 + (g / 4) * 32 + b / 8);
}

// A picture of distinct opaque colours, so any misplaced pixel shows.
inline Rgba Pattern(int x, int y) {
    return {static_cast<std::uint8_t>(x * 8 + 4), static_cast<std::uint8_t>(y * 4 + 2),
            static_cast<std::uint8_t>((x * 5 + y * 3) * 8), 255};
}

class RenderTest : public testing::Test {
protected:
    ConsoleDisplay& display = TheConsoleDisplay();
    std::unique_ptr<OpenGLHalcyon> renderer;

    void SetUp() override {
        CloseUpperMemory();
        console::Reset();
        console::Config().window = false;
        console::Config().scriptedClock = true;
        testing::internal::CaptureStdout();
        const bool opened = display.Open(0, W, H, 0);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opened);
        renderer = std::make_unique<OpenGLHalcyon>();
        renderer->width = W;
        renderer->height = H;
        renderer->SetViewport2D(0, 0, 0, 0);
        Fill(0x1234);
    }
    void TearDown() override {
        renderer.reset();
        testing::internal::CaptureStdout();
        RestoreConsoleHardware();
        testing::internal::GetCapturedStdout();
        display.SetAlphaMode(0);
    }

    void Fill(std::uint16_t c) {
        for (int i = 0; i < W * H; ++i) display.backBuffer[i] = c;
    }
    // The back page from simulated physical memory (what the blitter wrote).
    Page Back() const {
        Page page(W * H);
        std::memcpy(page.data(), console::PhysicalPointer(UpperPhysicalAddress(display.backBuffer), W * H * 2),
                    W * H * 2);
        return page;
    }
    Page Blank(std::uint16_t c = 0x1234) const { return Page(W * H, c); }

    RendererBackend& Tables() { return *renderer->backend; }
    Rgb565Surface& SpriteSurface(int n) { return Tables().sprites[n]; }
    // Sprite n from a picture, as a picture load leaves it.
    void SetSprite(int n, const RgbaImage& image, std::uint32_t key = 0x8000FF) {
        SpriteSurface(n).CreateFromImage(image, key, nullptr);
        SpriteSlot& s = renderer->sprites[n];
        s.textureWidth = s.imageWidth = static_cast<std::int16_t>(image.width);
        s.textureHeight = s.imageHeight = static_cast<std::int16_t>(image.height);
    }
};

inline ::testing::AssertionResult SamePixels(const Page& expected, const Page& actual) {
    if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            return ::testing::AssertionFailure() << "first difference at (" << i % W << ", " << i / W
                                                 << "): expected 0x" << std::hex << expected[i] << ", got 0x"
                                                 << actual[i];
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace corvane::render_test
