// Billboards and 3D text, found in the picture read back where their corners project.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/screen_projection.h"
#include "tests/platform/desktop/render3d/scene_fixture.h"

using namespace corvane;
using render3d_test::SceneTest;

namespace {

class BillboardTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        runtime.currentFont = 0;
        renderer->InstallDefaultFont(0);
    }
    void TearDown() override {
        if (texture != 0) glDeleteTextures(1, &texture);
        SceneTest::TearDown();
    }
    // Sprite 5: a white 64 x 32 picture in a 64 x 32 texture.
    void MakeWhiteSprite() {
        std::vector<std::uint8_t> white(64 * 32 * 4, 255);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
        SpriteSlot& s = renderer->sprites[5];
        s.texture = texture;
        s.textureWidth = s.imageWidth = 64;
        s.textureHeight = s.imageHeight = 32;
    }
    void Begin() {
        BeginScene3D(1, 100, 60);
        SetCamera3D(0, 0, 10, 0, 0, 0);
    }
    // The window rectangle that the scene rectangle x0..x1, y0..y1 (z = 0) covers.
    void Rect(double x0, double y0, double x1, double y1, float out[4]) {
        float sz = 0;
        ASSERT_EQ(ProjectToScreen(float(x0), float(y1), 0, &out[0], &out[1], &sz), 1);
        ASSERT_EQ(ProjectToScreen(float(x1), float(y0), 0, &out[2], &out[3], &sz), 1);
    }
    // Lit pixels inside the rectangle shrunk by `inset` and outside it grown by `inset`.
    void Count(const float r[4], int inset, int& inside, int& insideTotal, int& outside) {
        inside = insideTotal = outside = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                const bool lit = Pixel(x, y) != 0;
                if (cx > r[0] + inset && cx < r[2] - inset && cy > r[1] + inset && cy < r[3] - inset) {
                    ++insideTotal;
                    inside += lit;
                } else if (cx < r[0] - inset || cx > r[2] + inset || cy < r[1] - inset || cy > r[3] + inset) {
                    outside += lit;
                }
            }
    }
    GLuint texture = 0;
};

TEST_F(BillboardTest, BillboardCoversHalfItsPixelSizeTimesTheScale) {
    MakeWhiteSprite();
    Begin();
    SetCullMode3D(1);
    // 64 x 32 at scale 0.05: 2 * (64 >> 2) * 0.05 = 1.6 wide, (32 >> 1) * 0.05 = 0.8 high,
    // its bottom edge centred on the point.
    PutBillboard3D(5, 0.5, -0.5, 0, 0.05);
    EXPECT_EQ(engine->cullMode, 1);
    ReadPicture();
    float r[4];
    Rect(0.5 - 0.8, -0.5, 0.5 + 0.8, -0.5 + 0.8, r);
    int inside = 0, total = 0, outside = 0;
    Count(r, 2, inside, total, outside);
    EXPECT_GT(total, 250);
    EXPECT_EQ(inside, total);
    EXPECT_EQ(outside, 0);
}

TEST_F(BillboardTest, TextStandsInSquareCellsCentredOnThePoint) {
    Begin();
    // Five 8-pixel glyphs at size 0.05: cells of 0.4, from x = -1 to 1, y = 0 to 0.4.
    PutText3D(RuntimeString("HHHHH"), 0, 0, 0, 0.05);
    ReadPicture();
    float r[4];
    Rect(-1, 0, 1, 0.4, r);
    int inside = 0, total = 0, outside = 0;
    Count(r, 1, inside, total, outside);
    EXPECT_EQ(outside, 0);
    // Every cell holds some of its glyph.
    for (int cell = 0; cell < 5; ++cell) {
        float c[4];
        Rect(-1 + 0.4 * cell, 0, -1 + 0.4 * (cell + 1), 0.4, c);
        int lit = 0, all = 0, out = 0;
        Count(c, 1, lit, all, out);
        EXPECT_GT(lit, 0) << "cell " << cell;
        EXPECT_LT(lit, all) << "cell " << cell;
    }
}

// Flat text is placed under an orthographic projection over the whole screen's size,
// drawn into the viewport in force: over the whole screen it sits on the projected
// point; in a smaller viewport the screen is squeezed into that viewport, text and all.
TEST_F(BillboardTest, FlatTextIsPlacedOverTheScreenSizeInAnyViewport) {
    struct Case {
        int x, y, width, height;  // the 2D viewport, top-left based
    };
    const Case cases[] = {{0, 0, 320, 240}, {100, 60, 160, 120}, {40, 20, 240, 180}};
    for (const Case& c : cases) {
        ClearScreen();
        renderer->SetViewport2D(c.x, c.y, c.width, c.height);
        Begin();
        glEnable(GL_CULL_FACE);
        PutText3D(RuntimeString("HH"), 0.3, -0.2, 0, 0);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        ReadPicture();
        float sx = 0, sy = 0, sz = 0;
        ASSERT_EQ(ProjectToScreen(0.3f, -0.2f, 0, &sx, &sy, &sz), 1);
        // The point relative to the viewport's top-left corner: the answer counts x
        // from the window's left edge and y from the viewport's height less GL's
        // upward window y of the viewport's bottom edge.
        const float glBottom = float(240 - c.y - c.height);
        const float px = sx - float(c.x), py = sy + glBottom;
        // Two 8 x 8 glyphs centred on the point, their bottom edge on it, at whole
        // screen positions, then scaled from the screen into the viewport.
        const float kx = c.width / 320.0f, ky = c.height / 240.0f;
        const float left = std::ceil(px - 8), top = std::ceil(py - 8);
        const float r[4] = {c.x + left * kx, c.y + top * ky, c.x + (left + 16) * kx, c.y + (top + 8) * ky};
        int inside = 0, total = 0, outside = 0;
        Count(r, 1, inside, total, outside);
        EXPECT_GT(inside, 3) << "viewport " << c.x << ", " << c.y;
        EXPECT_EQ(outside, 0) << "viewport " << c.x << ", " << c.y;
    }
}

TEST_F(BillboardTest, EmptyTextAndPointsInTheEyePlaneDrawNothing) {
    Begin();
    glEnable(GL_LIGHTING);
    PutText3D(RuntimeString(""), 0, 0, 0, 1);
    PutText3D(RuntimeString("HH"), 0, 0, 10, 0);  // in the eye plane
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    glDisable(GL_LIGHTING);
    ReadPicture();
    int lit = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) lit += Pixel(x, y) != 0;
    EXPECT_EQ(lit, 0);
}

}  // namespace
