// Polygons and rotated or stretched frames through FixedGL, read back from the
// simulated page.
#include <algorithm>
#include <cmath>

#include "tests/platform/handheld/render/render_fixture.h"

namespace corvane::render_test {
namespace {

using PolygonTest = RenderTest;

// Pixels (x, y) of the page whose sample point lies inside the polygon rectangle
// [x0, x1) x [y0, y1), with the top and left edges inside.
Page FilledRect(Page page, int x0, int y0, int x1, int y1, std::uint16_t c) {
    for (int y = std::max(y0, 0); y < std::min(y1, H); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, W); ++x) page[y * W + x] = c;
    return page;
}

TEST_F(PolygonTest, UntexturedPolygonFillsWithItsColour) {
    renderer->BeginPolygon(-1);
    renderer->AddPolygonVertex(10, 10, 0, 0, 0x0000FF);
    renderer->AddPolygonVertex(10, 30, 0, 0, 0x0000FF);
    renderer->AddPolygonVertex(50, 30, 0, 0, 0x0000FF);
    renderer->AddPolygonVertex(50, 10, 0, 0, 0x0000FF);
    renderer->DrawPolygon();
    EXPECT_TRUE(SamePixels(FilledRect(Blank(), 10, 10, 50, 30, 0xF800), Back()));
    // Drawing again repeats it; a new polygon starts empty.
    Fill(0x1234);
    renderer->DrawPolygon();
    EXPECT_TRUE(SamePixels(FilledRect(Blank(), 10, 10, 50, 30, 0xF800), Back()));
    Fill(0x1234);
    renderer->BeginPolygon(-1);
    renderer->DrawPolygon();
    EXPECT_TRUE(SamePixels(Blank(), Back()));
}

TEST_F(PolygonTest, VerticesCarryTextureCoordinatesColourAndAlpha) {
    SetSprite(4, MakeImage(16, 8, Pattern));
    renderer->drawAlpha = 0.5f;
    renderer->BeginPolygon(4);
    renderer->AddPolygonVertex(1, 2, 4, 2, 0x336699);
    renderer->AddPolygonVertex(3, 4, 0, 8, 0x8000FF);
    ASSERT_EQ(PolygonBuffer.count, 2);
    const PolygonVertex& a = PolygonBuffer.data[0];
    EXPECT_FLOAT_EQ(a.u, 4.0f / 16);
    EXPECT_FLOAT_EQ(a.v, 6.0f / 8);
    EXPECT_FLOAT_EQ(a.red, 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(a.green, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(a.blue, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(a.alpha, 0.5f);
    EXPECT_FLOAT_EQ(PolygonBuffer.data[1].alpha, 0.0f);  // the sprite key's colour
    EXPECT_FLOAT_EQ(PolygonBuffer.data[1].v, 0.0f);
    // An empty sprite gives coordinates 0.
    renderer->BeginPolygon(9);
    renderer->AddPolygonVertex(1, 2, 4, 2, 0);
    EXPECT_FLOAT_EQ(PolygonBuffer.data[0].u, 0.0f);
    EXPECT_FLOAT_EQ(PolygonBuffer.data[0].v, 0.0f);
    EXPECT_EQ(polygonSprite, 9);
}

TEST_F(PolygonTest, BufferGrowsPastItsFirstBlock) {
    renderer->BeginPolygon(-1);
    for (int i = 0; i < 1000; ++i) renderer->AddPolygonVertex(i, i, 0, 0, 0xFFFFFF);
    ASSERT_EQ(PolygonBuffer.count, 1000);
    EXPECT_GE(PolygonBuffer.capacity, 1001);
    EXPECT_FLOAT_EQ(PolygonBuffer.data[999].x, 999.0f);
}

Rgba GridPixel(int x, int y) { return Pattern(x, y); }

// A textured rectangle [x0, x0 + w) x [y0, y0 + h) showing `w` / `scale` texels of
// the picture from (sx, sy): each pixel shows the texel it covers or, through the
// rasteriser's fixed-point stepping, a neighbouring one of the frame; transparent
// texels leave the page as it was. Corners rounded up may add one column on the
// right and one row below; nothing is drawn beyond that.
::testing::AssertionResult TexturedRect(const Page& page, const RgbaImage& image, int x0, int y0, int w, int h,
                                        int sx, int sy, int fw, int fh, int scale) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint16_t p = page[y * W + x];
            const bool inside = x >= x0 && x <= x0 + w && y >= y0 && y <= y0 + h;
            const bool margin = x == x0 + w || y == y0 + h;
            if (margin && p == 0x1234) continue;
            if (!inside) {
                if (p != 0x1234) return ::testing::AssertionFailure() << "drawn outside at " << x << "," << y;
                continue;
            }
            bool ok = false;
            for (int dy = -1; dy <= 1 && !ok; ++dy)
                for (int dx = -1; dx <= 1 && !ok; ++dx) {
                    // The rasteriser's texel edges may reach one texel past the frame,
                    // wrapping round the picture as texture addressing does.
                    const int tx = (sx + std::min((x - x0) / scale, fw - 1) + dx + image.width) % image.width;
                    const int ty = (sy + std::min((y - y0) / scale, fh - 1) + dy + image.height) % image.height;
                    const std::uint8_t* t = image.pixels.get() + (ty * image.width + tx) * 4;
                    ok = t[3] == 0 ? p == 0x1234 : p == Pack565(t[0], t[1], t[2]);
                }
            if (!ok) return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is 0x" << std::hex << p;
        }
    return ::testing::AssertionSuccess();
}

TEST_F(PolygonTest, StretchedFrameAtItsOwnSizeCopiesTheFrame) {
    const RgbaImage image = MakeImage(32, 16, GridPixel);
    SetSprite(6, image);
    renderer->SetFrameSize(6, 8, 8);
    renderer->DrawFrameStretched(6, 5, 20.2f, 30.0f, 8.0f, 8.0f);  // column 1, row 1 at (21, 30)
    EXPECT_TRUE(TexturedRect(Back(), image, 21, 30, 8, 8, 8, 8, 8, 8, 1));
}

TEST_F(PolygonTest, StretchedFrameDoublesAndZeroWidthDrawsNothing) {
    const RgbaImage image = MakeImage(32, 16, GridPixel);
    SetSprite(6, image);
    renderer->SetFrameSize(6, 8, 8);
    renderer->DrawFrameStretched(6, 2, 0, 0, 16, 16);  // column 2, row 0
    EXPECT_TRUE(TexturedRect(Back(), image, 0, 0, 16, 16, 16, 0, 8, 8, 2));
    Fill(0x1234);
    renderer->DrawFrameStretched(6, 0, 40, 40, 0, 8);
    renderer->SetFrameSize(6, 40, 8);  // no frame fits a row
    renderer->DrawFrameStretched(6, 0, 40, 40, 8, 8);
    renderer->DrawFrameRotoZoom(6, 0, 40, 40, 0, 1);
    EXPECT_TRUE(SamePixels(Blank(), Back()));
}

TEST_F(PolygonTest, RotoZoomFrameTurnsCounterClockwiseAboutItsCentre) {
    // A 32 x 16 frame, left half red, right half green, transparent nothing.
    const RgbaImage halves =
        MakeImage(32, 16, [](int x, int) { return x < 16 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}; });
    SetSprite(8, halves);
    renderer->SetFrameSize(8, 32, 16);
    renderer->DrawFrameRotoZoom(8, 0, 100, 100, 0.0f, 1.0f);
    EXPECT_TRUE(TexturedRect(Back(), halves, 100, 100, 32, 16, 0, 0, 32, 16, 1));
    // A quarter turn: upright 16 x 32 about (116, 108); the right half goes up.
    Fill(0x1234);
    renderer->DrawFrameRotoZoom(8, 0, 100, 100, 90.0f, 1.0f);
    const Page page = Back();
    int red = 0, green = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint16_t p = page[y * W + x];
            if (p == 0x1234) continue;
            EXPECT_TRUE(x >= 108 && x <= 124 && y >= 92 && y <= 124) << x << "," << y;
            if (p == 0xF800) {
                ++red;
                EXPECT_GE(y, 107);
            } else if (p == 0x07E0) {
                ++green;
                EXPECT_LE(y, 109);
            }
        }
    EXPECT_NEAR(red, 256, 40);
    EXPECT_NEAR(green, 256, 40);
}

TEST_F(PolygonTest, KeyedTexelsOfTransparentSpritesAreSkipped) {
    const RgbaImage image = MakeImage(8, 8, [](int x, int) { return x < 4 ? Rgba{0, 0, 0, 0} : Rgba{0, 0, 255, 255}; });
    SetSprite(2, image);
    renderer->SetFrameSize(2, 8, 8);
    renderer->DrawFrameStretched(2, 0, 10, 10, 8, 8);
    EXPECT_TRUE(TexturedRect(Back(), image, 10, 10, 8, 8, 0, 0, 8, 8, 1));
    const Page page = Back();
    EXPECT_EQ(page[10 * W + 10], 0x1234);  // the transparent half
    EXPECT_EQ(page[10 * W + 17], 0x001F);
    // Releasing the bound sprite unbinds it first: a polygon drawn after that is
    // untextured, whatever reuses the freed pixels.
    Fill(0x1234);
    renderer->BeginPolygon(2);
    renderer->AddPolygonVertex(20, 20, 0, 0, 0x00FF00);
    renderer->AddPolygonVertex(20, 30, 0, 8, 0x00FF00);
    renderer->AddPolygonVertex(30, 30, 8, 8, 0x00FF00);
    renderer->AddPolygonVertex(30, 20, 8, 0, 0x00FF00);
    renderer->FreeSprite(2);
    SetSprite(3, MakeImage(8, 8, [](int, int) { return Rgba{255, 0, 0, 255}; }));
    renderer->DrawPolygon();
    EXPECT_TRUE(SamePixels(FilledRect(Blank(), 20, 20, 30, 30, 0x07E0), Back()));
    renderer->BindTextures(-1, -1, 0, nullptr);
    EXPECT_EQ(polygonSprite, -1);
}

}  // namespace
}  // namespace corvane::render_test
