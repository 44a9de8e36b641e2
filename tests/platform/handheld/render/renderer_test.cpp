// The handheld renderer object: viewport, primitives, sprites, frames, rotated
// sprites, collisions, captures and off-screen targets, on the simulated page.
#include <algorithm>

#include "tests/platform/handheld/display/drawing_reference.h"
#include "tests/platform/handheld/render/render_fixture.h"

namespace corvane::render_test {
namespace {

using RendererTest = RenderTest;

// Page with picture pixels of `image` (sub-rectangle sx, sy, w, h) at (x, y),
// transparent pixels skipped, clipped to the screen.
Page WithPicture(Page page, const RgbaImage& image, int x, int y, int sx = 0, int sy = 0, int w = -1, int h = -1) {
    if (w < 0) w = image.width;
    if (h < 0) h = image.height;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const int X = x + c, Y = y + r;
            if (X < 0 || Y < 0 || X >= W || Y >= H) continue;
            const std::uint8_t* p = image.pixels.get() + ((sy + r) * image.width + sx + c) * 4;
            if (p[3] != 0) page[Y * W + X] = Pack565(p[0], p[1], p[2]);
        }
    return page;
}

TEST_F(RendererTest, ViewportIsClippedToTheScreenForTheDisplayOnly) {
    renderer->SetViewport2D(-10, -10, 100, 100);
    EXPECT_EQ(renderer->viewportX, -10);
    EXPECT_EQ(renderer->viewportWidth, 100);
    EXPECT_EQ(display.viewportX, 0);
    EXPECT_EQ(display.viewportY, 0);
    EXPECT_EQ(display.viewportWidth, 100);
    EXPECT_EQ(display.viewportHeight, 100);
    renderer->SetViewport2D(50, 50, 0, 0);
    EXPECT_EQ(display.viewportX, 50);
    EXPECT_EQ(display.viewportY, 50);
    EXPECT_EQ(display.viewportWidth, 270);
    EXPECT_EQ(display.viewportHeight, 190);
    EXPECT_EQ(renderer->viewportWidth, 320);
}

TEST_F(RendererTest, PointsLinesAndRectangles) {
    renderer->SetViewport2D(100, 50, 20, 20);
    renderer->PlotPixel(30.7f, 2.2f, 0x8000FF);   // outside the viewport, on the screen: drawn, key or not
    renderer->PlotPixel(-101.0f, 0.0f, 0xFFFFFF);  // off the screen
    renderer->PlotPixel(250.0f, 0.0f, 0xFFFFFF);
    renderer->SetViewport2D(0, 0, 0, 0);
    renderer->FillRectangle(10, 10, -3, 5, 0x00FF00);
    renderer->StrokeLine(0.9f, 100.2f, 3.5f, 101.9f, 0xFF0000);
    Page want = Blank();
    want[52 * W + 130] = 0xF810;
    for (int y = 10; y < 15; ++y)
        for (int x = 8; x <= 10; ++x) want[y * W + x] = 0x07E0;
    display_test::ReferenceLine(0, 100, 3, 101, [&](std::int64_t x, std::int64_t y) { want[y * W + x] = 0x001F; });
    EXPECT_TRUE(SamePixels(want, Back()));
    EXPECT_EQ(renderer->ReadPixel(9, 12), 0x00FC00u);
    display.backBuffer[5] = 0xFFFF;
    EXPECT_EQ(renderer->ReadPixel(5, 0), 0xF8FCF8u);
    EXPECT_EQ(renderer->ReadPixel(-1, 0), 0u);
    EXPECT_EQ(renderer->ReadPixel(0, 240), 0u);
}

TEST_F(RendererTest, RectanglesBlendInAnAlphaMode) {
    display.SetAlphaMode(-128);
    renderer->FillRectangle(0, 0, 2, 1, 0x0000FF);
    renderer->PlotPixel(5, 0, 0x0000FF);
    display.SetAlphaMode(0);
    const std::uint16_t mixed = display_test::ReferenceBlend(0xF800, 0x1234, -128);
    const Page page = Back();
    EXPECT_EQ(page[0], mixed);
    EXPECT_EQ(page[1], mixed);
    EXPECT_EQ(page[5], mixed);
    EXPECT_EQ(page[2], 0x1234);
}

TEST_F(RendererTest, SpritesDrawAtTruncatedPositionsAndStretchWithoutMirroring) {
    const RgbaImage image = MakeImage(8, 8, [](int x, int y) { return x == y ? Rgba{0, 0, 0, 0} : Pattern(x, y); });
    SetSprite(7, image);
    renderer->DrawSpriteAt(7, 20.9f, -1.5f);
    EXPECT_TRUE(SamePixels(WithPicture(Blank(), image, 20, -1), Back()));
    Fill(0x1234);
    // Width -16 from x = 50: the picture, doubled and upright, over columns 34 to 49.
    renderer->DrawSpriteStretched(7, 50, 60, -16, 16);
    Page want = Blank();
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            if (i / 2 != j / 2) {
                const Rgba p = Pattern(i / 2, j / 2);
                want[(60 + j) * W + 34 + i] = Pack565(p.r, p.g, p.b);
            }
    EXPECT_TRUE(SamePixels(want, Back()));
    // Sprite numbers outside the table and empty sprites draw nothing.
    Fill(0x1234);
    renderer->DrawSpriteAt(-1, 0, 0);
    renderer->DrawSpriteAt(65536, 0, 0);
    renderer->DrawSpriteAt(8, 0, 0);
    renderer->DrawSpriteStretched(70000, 0, 0, 10, 10);
    renderer->DrawSpriteRotoZoom(-5, 0, 0, 10, 1);
    EXPECT_TRUE(SamePixels(Blank(), Back()));
}

TEST_F(RendererTest, FramesComeFromTheGridRowByRow) {
    const RgbaImage image = MakeImage(24, 16, Pattern);  // 3 x 2 frames of 8 x 8
    SetSprite(3, image);
    renderer->SetFrameSize(3, 8, 8);
    renderer->DrawFrameAt(3, 4, 10, 10);  // column 1, row 1
    renderer->DrawFrameAt(3, 2, 30, 10);  // column 2, row 0
    Page want = WithPicture(Blank(), image, 10, 10, 8, 8, 8, 8);
    want = WithPicture(want, image, 30, 10, 16, 0, 8, 8);
    EXPECT_TRUE(SamePixels(want, Back()));
    // No grid, or frames wider than the picture: nothing.
    Fill(0x1234);
    renderer->SetFrameSize(3, 30, 8);
    renderer->DrawFrameAt(3, 0, 0, 0);
    renderer->SetFrameSize(3, 0, 0);
    renderer->DrawFrameAt(3, 0, 0, 0);
    EXPECT_TRUE(SamePixels(Blank(), Back()));
}

TEST_F(RendererTest, RotoZoomAtZeroDegreesKeepsThePictureInPlace) {
    const RgbaImage image = MakeImage(10, 10, Pattern);
    SetSprite(1, image);
    renderer->DrawSpriteRotoZoom(1, 40, 30, 0.0f, 1.0f);
    // The turned copy's border is transparent: only the picture shows.
    EXPECT_TRUE(SamePixels(WithPicture(Blank(), image, 40, 30), Back()));
    // Zoom 2: the 14 x 14 copy stretched to 28 x 28 about the same centre (45, 35),
    // from (40 - 9, 30 - 9).
    Fill(0x1234);
    renderer->DrawSpriteRotoZoom(1, 40, 30, 0.0f, 2.0f);
    Page want = Blank();
    for (int j = 0; j < 28; ++j)
        for (int i = 0; i < 28; ++i) {
            // Nearest neighbour on 16.16 steps: 65536 / 28 per target pixel, truncated.
            const int sx = i * 14 * (65536 / 28) / 65536 - 2, sy = j * 14 * (65536 / 28) / 65536 - 2;
            if (sx < 0 || sy < 0 || sx >= 10 || sy >= 10) continue;
            const Rgba p = Pattern(sx, sy);
            want[(21 + j) * W + 31 + i] = Pack565(p.r, p.g, p.b);
        }
    EXPECT_TRUE(SamePixels(want, Back()));
}

TEST_F(RendererTest, CollisionsCompareColourKeys) {
    const RgbaImage solid = MakeImage(10, 10, Pattern);
    const RgbaImage holed = MakeImage(10, 10, [](int x, int) { return x < 5 ? Pattern(x, 0) : Rgba{0, 0, 0, 0}; });
    SetSprite(1, solid);
    SetSprite(2, solid);
    SetSprite(3, holed);
    SetSprite(4, holed);
    struct Case {
        int a, b, ax, ay, bx, by;
        std::uint8_t want;
    };
    const Case cases[] = {
        {1, 2, 0, 0, 10, 0, 1},   // opaque pictures sharing only an edge
        {1, 2, 0, 0, 11, 0, 0},   // apart
        {3, 4, 0, 0, 10, 0, 0},   // transparent pictures sharing only an edge
        {3, 4, 0, 0, 3, 0, 1},    // opaque halves overlap
        {3, 4, 0, 0, 5, 0, 0},    // a's transparent half over b's opaque half
        {3, 1, 0, 0, 4, 0, 1},    // a's opaque column 4 over b
        {3, 1, 0, 0, 5, 0, 0},
        {1, 3, 4, 0, 0, 0, 1},    // a opaque, b's opaque column 4 under it
        {1, 3, 5, 0, 0, 0, 0},
        {1, 9, 0, 0, 0, 0, 0},    // an empty sprite collides with nothing
        {1, 70000, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderer->SpritesCollide(c.a, c.b, c.ax, c.ay, c.bx, c.by), c.want)
            << c.a << " " << c.b << " " << c.bx;
    // Frames: sprite 5 holds two 5 x 10 frames, the left opaque, the right transparent.
    SetSprite(5, holed);
    renderer->SetFrameSize(5, 5, 10);
    EXPECT_EQ(renderer->FramesCollide(5, 0, 0, 0, 1, 0, 4, 0), 1);
    EXPECT_EQ(renderer->FramesCollide(5, 1, 0, 0, 1, 0, 0, 0), 0);
    EXPECT_EQ(renderer->FramesCollide(5, 1, 0, 0, 5, 0, 0, 0), 0);
    EXPECT_EQ(renderer->FramesCollide(5, 0, 0, 0, 5, 0, 2, 0), 1);
}

TEST_F(RendererTest, CapturedSpritesAndBackgroundsDrawBackTheScreen) {
    for (int i = 0; i < W * H; ++i) display.backBuffer[i] = static_cast<std::uint16_t>(i * 13 + 1);
    const Page screen = Back();
    EXPECT_EQ(renderer->CaptureSprite(9, 5, 6, 20, 10), 1);
    std::int32_t w = 0, h = 0;
    renderer->SpriteDimensions(9, w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(renderer->sprites[9].imageWidth, 20);
    renderer->GrabBackground(4);
    Fill(0);
    renderer->DrawSpriteAt(9, 100, 100);
    Page want(W * H, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) want[(100 + y) * W + 100 + x] = screen[(6 + y) * W + 5 + x];
    EXPECT_TRUE(SamePixels(want, Back()));
    renderer->DrawBackground(4);
    // Pixels of the sprite key's colour were grabbed as transparent.
    Page keyed = screen;
    int transparent = 0;
    for (std::uint16_t& p : keyed)
        if (p == 0xF810) p = 0, ++transparent;
    EXPECT_GT(transparent, 0);
    EXPECT_TRUE(SamePixels(keyed, Back()));
    renderer->FreeBackground(4);
    renderer->FreeSprite(9);
    renderer->SpriteDimensions(9, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(renderer->sprites[9].textureWidth, -1);
    Fill(0);
    renderer->DrawBackground(4);
    renderer->DrawSpriteAt(9, 0, 0);
    EXPECT_TRUE(SamePixels(Page(W * H, 0), Back()));
}

// A second renderer object, made and released while the first lives, neither
// takes nor frees the first one's pictures.
TEST_F(RendererTest, EachRendererKeepsItsOwnPictures) {
    for (int i = 0; i < W * H; ++i) display.backBuffer[i] = static_cast<std::uint16_t>(i * 7 + 3);
    const Page screen = Back();
    ASSERT_EQ(renderer->CaptureSprite(9, 5, 6, 20, 10), 1);
    Page want(W * H, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) want[(40 + y) * W + 30 + x] = screen[(6 + y) * W + 5 + x];

    auto other = std::make_unique<OpenGLHalcyon>();
    std::int32_t w = 0, h = 0;
    other->SpriteDimensions(9, w, h);
    EXPECT_EQ(w, 0);
    renderer->SpriteDimensions(9, w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    Fill(0);
    renderer->DrawSpriteAt(9, 30, 40);
    EXPECT_TRUE(SamePixels(want, Back()));

    other.reset();
    Fill(0);
    renderer->DrawSpriteAt(9, 30, 40);
    EXPECT_TRUE(SamePixels(want, Back()));
}

TEST_F(RendererTest, OffscreenTargetDrawsIntoItsSpriteAndRestoresTheScreen) {
    for (int i = 0; i < W * H; ++i) display.backBuffer[i] = static_cast<std::uint16_t>(i * 3 + 5);
    const Page screen = Back();
    renderer->CreateOffscreen(2, 500, 30, 20);
    EXPECT_EQ(renderer->sprites[500].textureWidth, 32);
    EXPECT_EQ(renderer->sprites[500].imageWidth, 30);
    renderer->SelectOffscreen(2);
    EXPECT_EQ(renderer->currentTarget, 2);
    EXPECT_EQ(display.viewportWidth, 30);
    renderer->FillRectangle(2, 3, 4, 5, 0x00FF00);
    renderer->EndOffscreen();
    EXPECT_EQ(renderer->currentTarget, -1);
    EXPECT_EQ(display.viewportWidth, W);
    EXPECT_TRUE(SamePixels(screen, Back()));
    // The target holds the rectangle on a transparent ground.
    Fill(0x1234);
    renderer->DrawSpriteAt(500, 100, 100);
    Page want = Blank();
    for (int y = 3; y < 8; ++y)
        for (int x = 2; x < 6; ++x) want[(100 + y) * W + 100 + x] = 0x07E0;
    EXPECT_TRUE(SamePixels(want, Back()));
    // Target numbers beyond 31 are ignored.
    renderer->CreateOffscreen(32, 501, 8, 8);
    renderer->SelectOffscreen(-1);
    EXPECT_EQ(renderer->sprites[501].imageWidth, 0);
    EXPECT_EQ(renderer->currentTarget, -1);
}

TEST_F(RendererTest, ModesAndQueriesOfTheConsole) {
    EXPECT_EQ(renderer->PumpMessages(), 1);
    renderer->SetFullScreenMode();
    EXPECT_EQ(renderer->fullScreen, 1);
    renderer->SetWindowedMode();
    EXPECT_EQ(renderer->fullScreen, 0);
    renderer->SetColourKey(0xFF00FF);
    EXPECT_EQ(renderer->spriteColourKey, 0xFF00FFu);
    EXPECT_EQ(renderer->fontColourKey, 0xFF00FFu);
    renderer->SetFrameRate(50);
    EXPECT_DOUBLE_EQ(renderer->framePeriod, 20.0);
}

}  // namespace
}  // namespace corvane::render_test

namespace corvane::render_test {
namespace {

TEST_F(RendererTest, OddSizesAndFramesStayInsideTheirSurfaces) {
    for (int i = 0; i < W * H; ++i) display.backBuffer[i] = static_cast<std::uint16_t>(i * 5 + 3);
    const Page screen = Back();
    // A negative capture size grabs the same area to the right and below.
    EXPECT_EQ(renderer->CaptureSprite(30, 10, 20, -4, -3), 1);
    const Rgb565Surface& s = SpriteSurface(30);
    ASSERT_EQ(s.width, 4);
    ASSERT_EQ(s.height, 3);
    EXPECT_EQ(s.pixels[0], screen[20 * W + 10]);
    EXPECT_EQ(renderer->sprites[30].imageWidth, 4);
    // Off-screen pictures beyond the upper-memory window are refused.
    renderer->CreateOffscreen(1, 31, 100000, 100000);
    EXPECT_EQ(SpriteSurface(31).pixels, nullptr);
    // Frame numbers that fall outside the grid draw only what lies in the picture.
    Fill(0x1234);
    SetSprite(32, MakeImage(16, 8, Pattern));
    renderer->SetFrameSize(32, 8, 8);
    renderer->DrawFrameAt(32, -1, 50, 50);
    renderer->DrawFrameAt(32, 7, 80, 50);
    EXPECT_TRUE(SamePixels(Blank(), Back()));
}

}  // namespace
}  // namespace corvane::render_test
