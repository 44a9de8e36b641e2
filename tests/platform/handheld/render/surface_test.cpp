// RGB565 surfaces: conversion from pictures, blits through the blitter and the
// pixel writers, stretching, grabbing and rotated copies, read back from the
// simulated back page.
#include <algorithm>

#include "platform/handheld/render/rgb565_surface.h"
#include "tests/platform/handheld/display/drawing_reference.h"
#include "tests/platform/handheld/render/render_fixture.h"

namespace corvane::render_test {
namespace {

// Test colours are read as 0xBBGGRR, with the low byte as red and the top byte ignored, and each
// channel keeps its top bits. For example, 0x8000FF gives red 0xFF, which becomes 0x1F in the top
// 5 bits (0xF800), and blue 0x80, which becomes 0x10 in the low 5 bits. Together they make 0xF810.
TEST(Rgb565, CommandColoursPackTheTopBitsOfEachChannel) {
    struct Case {
        std::uint32_t colour;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {0x8000FF, 0xF810}, {0xFFFFFFFF, 0xFFFF}, {0x0000FF, 0xF800}, {0x00FF00, 0x07E0},
        {0xFF0000, 0x001F}, {0x000000, 0x0000}, {0x123456, Pack565(0x56, 0x34, 0x12)},
    };
    // The colour is streamed in hex so that a failing case names its input.
    for (const Case& c : cases) EXPECT_EQ(ToRgb565(c.colour), c.expected) << std::hex << c.colour;
}

using SurfaceTest = RenderTest;

// Pixels with alpha 0 become the key colour, whatever their RGB. An opaque pixel that happens to
// pack to the key becomes indistinguishable from a transparent one.
TEST_F(SurfaceTest, PictureConvertsWithTransparentPixelsAsTheKey) {
    // Alpha 0 on the diagonal; one opaque pixel has exactly the key's colour.
    const RgbaImage image = MakeImage(6, 4, [](int x, int y) {
        if (x == y) return Rgba{1, 2, 3, 0};
        // {0xFF, 0x00, 0x80} packs to 0xF810, the same value as the key 0x8000FF.
        if (x == 5 && y == 0) return Rgba{0xFF, 0x00, 0x80, 255};
        return Pattern(x, y);
    });
    Rgb565Surface s;
    s.CreateFromImage(image, 0x8000FF, nullptr);
    ASSERT_NE(s.pixels, nullptr);
    EXPECT_EQ(s.width, 6);
    EXPECT_EQ(s.height, 4);
    EXPECT_EQ(s.key, 0xF810);
    // Every row gets a flag because the transparent diagonal x == y crosses all four rows of a
    // picture 6 wide.
    EXPECT_EQ(s.hasTransparent, 1);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(s.rowFlags[y], 1);
        for (int x = 0; x < 6; ++x) {
            const Rgba p = Pattern(x, y);
            std::uint16_t want = x == y ? 0xF810 : Pack565(p.r, p.g, p.b);
            // This opaque pixel is overwritten in the expectation because its packed value already
            // equals the key.
            if (x == 5 && y == 0) want = 0xF810;
            EXPECT_EQ(s.pixels[y * 6 + x], want) << x << "," << y;
        }
    }
}

// A picture with no transparent pixel reports the key as 0xFFFF with hasTransparent 0. Its white
// pixels, which equal that value, must still reach the page through the plain blit, the stretched
// blit and the blended blit.
TEST_F(SurfaceTest, OpaquePictureGetsNoKeyAndItsWhiteIsDrawnByEveryPath) {
    const RgbaImage image = MakeImage(4, 4, [](int, int) { return Rgba{255, 255, 255, 255}; });
    Rgb565Surface s;
    s.CreateFromImage(image, 0xFFFFFF, nullptr);
    EXPECT_EQ(s.key, 0xFFFF);
    EXPECT_EQ(s.hasTransparent, 0);
    s.Blit(0, 0, 0, 0, 4, 4);
    // Corners 10,0 and 18,8 stretch the 4 x 4 picture to 8 x 8, so x 10..17 and y 0..7 are
    // covered. That is why 17 + 7 * W is the last pixel written.
    s.BlitStretched(10, 0, 18, 8);
    // A negative alpha mode selects blending, and it is reset to 0 straight after so later draws
    // are plain.
    display.SetAlphaMode(-255);
    s.Blit(20, 0, 0, 0, 4, 4);
    display.SetAlphaMode(0);
    const Page page = Back();
    EXPECT_EQ(page[0], 0xFFFF);
    EXPECT_EQ(page[17 + 7 * W], 0xFFFF);
    // The expected value blends white over 0x1234, which is the colour the fixture's page holds
    // before the blit.
    EXPECT_EQ(page[20], display_test::ReferenceBlend(0xFFFF, 0x1234, -255));
}

TEST_F(SurfaceTest, RectangleIsCutAndClampedToThePicture) {
    const RgbaImage image = MakeImage(8, 8, Pattern);
    Rgb565Surface s;
    const ImageRect rect{5, 20, 6, 30};
    s.CreateFromImage(image, 0, &rect);
    ASSERT_EQ(s.width, 3);
    ASSERT_EQ(s.height, 2);
    const Rgba p = Pattern(7, 7);
    EXPECT_EQ(s.pixels[5], Pack565(p.r, p.g, p.b));
    // With right (3) less than left (4), the rectangle is empty, so no pixel array is left.
    const ImageRect empty{4, 3, 0, 0};
    s.CreateFromImage(image, 0, &empty);
    EXPECT_EQ(s.pixels, nullptr);
}

// Expected page of a blit: the picture's pixels at (x, y) + viewport origin, kept
// inside the viewport, transparent ones left alone, others through `store`.
Page ReferenceBlit(Page page, const RgbaImage& image, int x, int y, int vx, int vy, int vw, int vh,
                   const std::function<std::uint16_t(std::uint16_t, std::uint16_t)>& store) {
    // The clip is tested in viewport coordinates against the viewport's size, and only then
    // shifted by its origin into the page. A picture pixel off the viewport is skipped even if it
    // would still lie on the page.
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c) {
            const int X = x + c, Y = y + r;
            if (X < 0 || Y < 0 || X >= vw || Y >= vh) continue;
            const std::uint8_t* p = image.pixels.get() + (r * image.width + c) * 4;
            // Alpha 0 here is what the surface turned into the key, so such pixels leave the page
            // as it was.
            if (p[3] == 0) continue;
            std::uint16_t& d = page[(Y + vy) * W + X + vx];
            d = store(Pack565(p[0], p[1], p[2]), d);
        }
    return page;
}

// Every seventh anti-diagonal is transparent, so each case also checks that key pixels are skipped
// while clipping.
TEST_F(SurfaceTest, BlitsClipToTheViewportInEveryAlphaMode) {
    const RgbaImage image = MakeImage(32, 32, [](int x, int y) {
        return (x + y) % 7 == 0 ? Rgba{0, 0, 0, 0} : Pattern(x, y);
    });
    Rgb565Surface s;
    s.CreateFromImage(image, 0x8000FF, nullptr);
    struct Case {
        int alpha, x, y, vx, vy, vw, vh;
    };
    // The cases cover a blit hanging off the top-left corner, one hanging off the bottom-right
    // corner, and one inside a small offset viewport, each with plain, blended and additive modes.
    const Case cases[] = {
        {0, -10, -10, 0, 0, W, H},     {0, 300, 225, 0, 0, W, H},    {0, 5, 7, 100, 50, 40, 30},
        {-128, -10, -10, 0, 0, W, H},  {200, 20, -3, 10, 10, 50, 50}, {-255, 295, 230, 0, 0, W, H},
    };
    for (const Case& c : cases) {
        // Each case starts again from 0x1234, and the viewport and alpha mode are set before the
        // blit and the alpha reset after it.
        Fill(0x1234);
        display.viewportX = c.vx;
        display.viewportY = c.vy;
        display.viewportWidth = c.vw;
        display.viewportHeight = c.vh;
        display.SetAlphaMode(c.alpha);
        s.Blit(c.x, c.y, 0, 0, 32, 32);
        display.SetAlphaMode(0);
        // This lambda uses the same rule as the display: a negative alpha blends, a positive alpha
        // adds, and 0 copies.
        auto store = [&](std::uint16_t src, std::uint16_t dst) -> std::uint16_t {
            if (c.alpha < 0) return display_test::ReferenceBlend(src, dst, c.alpha);
            if (c.alpha > 0) return display_test::ReferenceAdd(src, dst, c.alpha);
            return src;
        };
        // The reference starts from Blank(), so it relies on Blank() matching the page
        // Fill(0x1234) leaves.
        EXPECT_TRUE(SamePixels(ReferenceBlit(Blank(), image, c.x, c.y, c.vx, c.vy, c.vw, c.vh, store), Back()))
            << "alpha " << c.alpha << " at " << c.x << "," << c.y;
    }
}

// The expected page treats -4,-6 and 8,8 as source corners. Clipped to the picture, they leave
// source 0..8 in both axes. That 8 x 8 block is drawn shifted by the 4 and 6 that were cut off, at
// 44,46.
TEST_F(SurfaceTest, SourceRectanglesNeverReachOutsideTheSurface) {
    const RgbaImage image = MakeImage(16, 16, Pattern);
    Rgb565Surface s;
    s.CreateFromImage(image, 0x8000FF, nullptr);
    // A frame starting left of and above the picture: only its part inside is drawn,
    // where it would lie.
    s.Blit(40, 40, -4, -6, 8, 8);
    Page want = Blank();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Rgba p = Pattern(x, y);
            want[(46 + y) * W + 44 + x] = Pack565(p.r, p.g, p.b);
        }
    EXPECT_TRUE(SamePixels(want, Back()));
    // Entirely beyond the picture: nothing.
    s.Blit(0, 0, 20, 20, 40, 40);
    s.Blit(0, 0, -50, -50, -20, -20);
    EXPECT_TRUE(SamePixels(want, Back()));
}

// Pixel (7, 0) is made transparent so the expectation also shows where the top-right source pixel
// lands. If the picture were mirrored, the gap would move.
TEST_F(SurfaceTest, StretchingDoublesAndHalvesWholePixelsWithoutMirroring) {
    const RgbaImage image = MakeImage(8, 8, [](int x, int y) {
        return x == 7 && y == 0 ? Rgba{0, 0, 0, 0} : Pattern(x, y);
    });
    Rgb565Surface s;
    s.CreateFromImage(image, 0x8000FF, nullptr);
    auto expect = [&](int x1, int y1, int factorNum, int factorDen) {
        Page want = Blank();
        // The factor is a fraction: 2/1 turns 8 pixels into 16, and 1/2 turns them into 4.
        const int size = 8 * factorNum / factorDen;
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i) {
                // Nearest source pixel by integer division. For example, at factor 1/2, i = 3
                // reads sx = 6, and at factor 2/1, i = 3 reads sx = 1.
                const int sx = i * factorDen / factorNum, sy = j * factorDen / factorNum;
                if (sx == 7 && sy == 0) continue;
                const int X = x1 + i, Y = y1 + j;
                // Only the page bounds clip here, because the viewport is left at the fixture's
                // default.
                if (X < 0 || Y < 0 || X >= W || Y >= H) continue;
                const Rgba p = Pattern(sx, sy);
                want[Y * W + X] = Pack565(p.r, p.g, p.b);
            }
        return want;
    };
    s.BlitStretched(10, 20, 26, 36);
    EXPECT_TRUE(SamePixels(expect(10, 20, 2, 1), Back()));
    Fill(0x1234);
    s.BlitStretched(26, 36, 10, 20);  // corners swapped: the same picture
    EXPECT_TRUE(SamePixels(expect(10, 20, 2, 1), Back()));
    Fill(0x1234);
    // Corners -4,-6 to 12,10 still give a 16 x 16 doubling, of which only the on-screen part is
    // expected.
    s.BlitStretched(-4, -6, 12, 10);
    EXPECT_TRUE(SamePixels(expect(-4, -6, 2, 1), Back()));
    Fill(0x1234);
    s.BlitStretched(100, 100, 104, 104);
    EXPECT_TRUE(SamePixels(expect(100, 100, 1, 2), Back()));
    Fill(0x1234);
    // Equal coordinates on one axis mean a zero-size target, and nothing may be drawn.
    s.BlitStretched(0, 5, 40, 5);  // no height
    s.BlitStretched(7, 0, 7, 40);  // no width
    EXPECT_TRUE(SamePixels(Blank(), Back()));
}

TEST_F(SurfaceTest, GrabOfARectangleHalfOutsideTheViewportIsTransparentOutside) {
    // i * 7 truncated to 16 bits gives neighbouring pixels different values, so a grab taken from
    // the wrong place would show.
    for (int i = 0; i < W * H; ++i) display.backBuffer[i] = static_cast<std::uint16_t>(i * 7);
    const Page screen = Back();
    Rgb565Surface s;
    // The rectangle 310..330 by -5..5 is 20 x 10. Its pixels off the page's right edge or above
    // its top are filled with the packed key 0xF810.
    s.GrabScreen(310, -5, 330, 5, 0x8000FF);
    ASSERT_EQ(s.width, 20);
    ASSERT_EQ(s.height, 10);
    EXPECT_EQ(s.hasTransparent, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const int X = 310 + x, Y = y - 5;
            const bool inside = X < W && Y >= 0;
            // Every pixel of the grab is checked: the screen value inside, the key outside.
            EXPECT_EQ(s.pixels[y * 20 + x], inside ? screen[Y * W + X] : 0xF810) << x << "," << y;
        }
    // Corners in either order give the same rectangle; inside it takes the key only
    // from pixels of that colour.
    s.GrabScreen(30, 20, 10, 10, 0x8000FF);
    ASSERT_EQ(s.width, 20);
    EXPECT_EQ(s.hasTransparent, 0);
    EXPECT_EQ(s.key, 0xFFFF);
    EXPECT_EQ(s.pixels[0], screen[20 * W + 30]);
    // A rectangle with no pixel on screen leaves the surface without a pixel array.
    s.GrabScreen(400, 0, 420, 10, 0);  // wholly outside: no pixels
    EXPECT_EQ(s.pixels, nullptr);
}

// Each of these sizes is far beyond int range when width and height are multiplied. Each call
// prints one "Out of memory" line and leaves the pixels null.
TEST_F(SurfaceTest, HugeGrabsAreRefusedWithoutTouchingMemory) {
    Rgb565Surface s;
    testing::internal::CaptureStdout();
    s.GrabScreen(0, 0, 2000000000, 2000000000, 0);
    s.GrabScreen(0, 0, -2147483647, 100000, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of memory\nOut of memory\n");
    EXPECT_EQ(s.pixels, nullptr);
}

// All three rotation cases here fit a square whose side is the diagonal rounded down: 10 * 1.414 =
// 14.1 gives 14, 21 * 1.414 = 29.7 gives 29, and 1.414 gives 1.
TEST_F(SurfaceTest, RotationByZeroCentresThePictureInATransparentSquare) {
    const RgbaImage image = MakeImage(10, 10, Pattern);
    Rgb565Surface s, turned;
    s.CreateFromImage(image, 0x8000FF, nullptr);
    s.MakeRotated(0.0f, turned);
    ASSERT_EQ(turned.width, 14);
    ASSERT_EQ(turned.height, 14);
    EXPECT_EQ(turned.hasTransparent, 1);
    // Centre 7 maps onto source centre 5: the picture sits at offset 2.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) {
            const int sx = x - 2, sy = y - 2;
            const bool in = sx >= 0 && sx < 10 && sy >= 0 && sy < 10;
            // The coordinates are clamped only so that Pattern gets valid arguments. The result is
            // used only when the pixel lies inside the source.
            const Rgba p = Pattern(std::clamp(sx, 0, 9), std::clamp(sy, 0, 9));
            // The border takes the source's key (0xFFFF for an opaque picture).
            EXPECT_EQ(turned.pixels[y * 14 + x], in ? Pack565(p.r, p.g, p.b) : 0xFFFF) << x << "," << y;
        }
}

// Pixel (15, 10) is 5 to the right of the centre (10, 10). After a 90 degree turn it is expected 5
// above the 29 x 29 centre (14, 14), at about (14, 9).
TEST_F(SurfaceTest, QuarterTurnMovesThePixelRightOfTheCentreAboveIt) {
    // A single marked pixel right of the centre of a 21 x 21 picture.
    const RgbaImage image = MakeImage(21, 21, [](int x, int y) {
        return x == 15 && y == 10 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    });
    Rgb565Surface s, turned;
    s.CreateFromImage(image, 0x8000FF, nullptr);
    s.MakeRotated(90.0f, turned);
    ASSERT_EQ(turned.width, 29);
    int found = 0;
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 29; ++x)
            if (turned.pixels[y * 29 + x] == 0xF800) {
                ++found;
                // Centre (14, 14); five pixels above it, within a pixel's rounding.
                EXPECT_NEAR(x, 14, 1);
                EXPECT_NEAR(y, 9, 1);
            }
    EXPECT_GE(found, 1);
    // A 1 x 1 picture rotated by any angle stays 1 wide.
    Rgb565Surface one, oneTurned;
    one.CreateFromImage(MakeImage(1, 1, Pattern), 0, nullptr);
    one.MakeRotated(33.0f, oneTurned);
    EXPECT_EQ(oneTurned.width, 1);
}

TEST_F(SurfaceTest, CopyTransposeAndMarker) {
    const RgbaImage image = MakeImage(5, 3, [](int x, int y) { return x == 4 ? Rgba{0, 0, 0, 0} : Pattern(x, y); });
    Rgb565Surface s, copy;
    s.CreateFromImage(image, 0x8000FF, nullptr);
    copy.CopyFrom(s);
    ASSERT_EQ(copy.width, 5);
    // 5 * 3 * 2 is the whole pixel array in bytes, at two bytes per pixel.
    EXPECT_EQ(0, std::memcmp(copy.pixels, s.pixels, 5 * 3 * 2));
    EXPECT_EQ(copy.hasTransparent, 1);
    copy.Transpose();
    ASSERT_EQ(copy.width, 3);
    ASSERT_EQ(copy.height, 5);
    // After the transpose, copy(i, j) with width 3 must equal the source pixel at (column i, row
    // j) with width 5.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(copy.pixels[i * 3 + j], s.pixels[j * 5 + i]);
    // The row flags are rebuilt for the new rows: row 4 comes from source column 4, which was made
    // wholly transparent.
    EXPECT_EQ(copy.rowFlags[4], 1);  // the old last column, all transparent
    EXPECT_EQ(copy.rowFlags[0], 0);
    Rgb565Surface marker;
    // Only a few samples of the marker are checked: its corner and fourth-row values against the
    // 0xFFFF key.
    marker.MakeMarkerPicture();
    ASSERT_EQ(marker.width, 14);
    EXPECT_EQ(marker.key, 0xFFFF);
    EXPECT_EQ(marker.pixels[0], 0x001F);
    EXPECT_EQ(marker.pixels[4 * 14 + 4], 0xFFFF);
    EXPECT_EQ(marker.pixels[4 * 14 + 10], 0xFFFF);
    EXPECT_EQ(marker.pixels[4 * 14 + 11], 0xFFFF);
    EXPECT_EQ(marker.pixels[4 * 14 + 5], 0x001F);
}

TEST_F(SurfaceTest, OriginCopyIgnoresViewportAndKey) {
    // The picture is 400 x 300, and its transparent diagonal is kept in the comparison. Copying to
    // the origin must write the key values too and ignore the narrowed viewport.
    const RgbaImage image = MakeImage(400, 300, [](int x, int y) {
        return x == y ? Rgba{0, 0, 0, 0} : Pattern(x % 32, y % 60);
    });
    Rgb565Surface s;
    s.CreateFromImage(image, 0, nullptr);
    display.viewportX = 50;
    display.viewportWidth = 10;
    s.BlitToScreenOrigin();
    const Page page = Back();
    // Sampling every 7th row and every 5th column keeps the check short while still crossing the
    // viewport strip at x 50..59.
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 5) EXPECT_EQ(page[y * W + x], s.pixels[y * 400 + x]);
}

}  // namespace
}  // namespace corvane::render_test
