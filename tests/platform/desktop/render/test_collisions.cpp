// Pixel-exact collisions between sprites and between animation frames, on alpha
// masks read from real textures.
#include <gtest/gtest.h>

#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "tests/support/draw_fixture.h"

namespace corvane {
namespace {

using testing_support::DrawTest;
using testing_support::PictureFromRows;
using Rows = std::vector<std::string>;

enum : std::int32_t { kSolid = 1, kDot = 2, kInnerDot = 3, kSheet = 4, kFree = 5 };

class CollisionTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        PutPicture(kSolid, PictureFromRows({"WWWW", "WWWW", "WWWW", "WWWW"}));
        PutPicture(kDot, PictureFromRows({"W"}));
        PutPicture(kInnerDot, PictureFromRows({"    ", " W  ", "    ", "    "}));
        // 30 x 20 in frames of 10 x 10: 3 columns, 2 rows; frame f's only opaque
        // pixel sits at (f, 9 - f) within the frame.
        Rows sheet(20, std::string(30, ' '));
        for (int f = 0; f < 6; ++f) sheet[(f / 3) * 10 + 9 - f][(f % 3) * 10 + f] = 'W';
        PutPicture(kSheet, PictureFromRows(sheet));
        renderer->SetFrameSize(kSheet, 10, 10);
    }
};

TEST_F(CollisionTest, OnePixelOverlapsAndMisses) {
    struct Case {
        std::int32_t a, ax, ay, b, bx, by;
        std::uint8_t hit;
    };
    const Case cases[] = {
        {kSolid, 10, 10, kDot, 13, 13, 1},   // the bottom-right pixel
        {kSolid, 10, 10, kDot, 10, 10, 1},   // the top-left pixel
        {kSolid, 10, 10, kDot, 14, 13, 0},   // one to the right: rectangles only touch
        {kSolid, 10, 10, kDot, 13, 14, 0},   // one below
        {kSolid, 10, 10, kDot, 9, 10, 0},    // one to the left
        {kSolid, 10, 10, kSolid, 14, 10, 0}, // edges touching
        {kSolid, 10, 10, kSolid, 13, 13, 1}, // corners overlapping by one pixel
        {kInnerDot, 0, 0, kDot, 1, 1, 1},
        {kInnerDot, 0, 0, kDot, 2, 1, 0},    // inside the rectangle, on a transparent pixel
        {kInnerDot, 0, 0, kDot, 0, 0, 0},
        // Found only by the last pass: one pixel at odd distances from the test
        // rectangle's left and top edges.
        {kInnerDot, 100, 200, kSolid, 100, 200, 1},
        {kSolid, -2147483647, -2147483647, kDot, 2147483647, 2147483647, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(renderer->SpritesCollide(c.a, c.b, c.ax, c.ay, c.bx, c.by), c.hit)
            << c.a << "@" << c.ax << "," << c.ay << " vs " << c.b << "@" << c.bx << "," << c.by;
        // The same answer with the two sprites swapped.
        EXPECT_EQ(renderer->SpritesCollide(c.b, c.a, c.bx, c.by, c.ax, c.ay), c.hit);
    }
}

TEST_F(CollisionTest, ScanCoversEveryPassOfTheRectangle) {
    // Each of the four starting offsets of the coarse-to-fine scan finds its pixel.
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            EXPECT_EQ(renderer->PixelsOverlap(kDot, 50 + dx, 60 + dy, kSolid, 50, 60, 50, 60, 54, 64), 1) << dx << dy;
            // Outside the test rectangle the pixel does not count.
            EXPECT_EQ(renderer->PixelsOverlap(kDot, 50 + dx, 60 + dy, kSolid, 50, 60, 52, 62, 54, 64), 0);
        }
}

TEST_F(CollisionTest, FramesCollideAtTheirOwnPixels) {
    // Frame 4 (column 1, row 1) has its pixel at (4, 5) of the frame.
    EXPECT_EQ(renderer->FramesCollide(kSheet, 4, 100, 100, kDot, 0, 104, 105), 1);
    EXPECT_EQ(renderer->FramesCollide(kSheet, 4, 100, 100, kDot, 0, 105, 105), 0);
    EXPECT_EQ(renderer->FramesCollide(kSheet, 4, 100, 100, kDot, 0, 104, 104), 0);
    // Frame 0's pixel at (0, 9); two frames against each other.
    EXPECT_EQ(renderer->FramesCollide(kSheet, 0, 0, 0, kSheet, 2, -2, 2), 1);
    EXPECT_EQ(renderer->FramesCollide(kSheet, 0, 0, 0, kSheet, 2, -2, 3), 0);
    // A sprite without a frame size takes part with its whole picture.
    EXPECT_EQ(renderer->FramesCollide(kSolid, 7, 50, 50, kDot, 0, 53, 53), 1);
    EXPECT_EQ(renderer->FramesCollide(kSolid, 7, 50, 50, kDot, 0, 54, 53), 0);
    // The commands answer the same as numbers, truncating their arguments.
    EXPECT_EQ(TestFrameCollision(kSheet, 4.9, 100.7, 100.2, kDot, 0, 104.9, 105.5), 1.0);
    EXPECT_EQ(TestSpriteCollision(kSolid, 10, 10, kDot, 14.5, 13), 0.0);
    EXPECT_EQ(TestSpriteCollision(kSolid, 10, 10, kDot, 13.9, 13.9), 1.0);
}

TEST_F(CollisionTest, FramesOutsideThePictureAndGridsThatDoNotFit) {
    // Frames past the grid lie outside the picture: transparent.
    for (std::int32_t f : {6, 7, 100, -1, -7, 2147483647, -2147483647 - 1}) {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(renderer->FramesCollide(kSheet, f, 0, 0, kDot, 0, x, y), 0) << f << " at " << x << "," << y;
        EXPECT_EQ(renderer->FramesCollide(kSheet, f, 0, 0, kSolid, 0, 0, 0), 0);
    }
    // A frame grid wider or taller than the picture: no frame, no collision.
    renderer->SetFrameSize(kSolid, 5, 4);
    EXPECT_EQ(renderer->FramesCollide(kSolid, 0, 0, 0, kDot, 0, 1, 1), 0);
    renderer->SetFrameSize(kSolid, 4, 5);
    EXPECT_EQ(renderer->FramesCollide(kSolid, 0, 0, 0, kDot, 0, 1, 1), 0);
    renderer->SetFrameSize(kSolid, -2, 2);
    EXPECT_EQ(renderer->FramesCollide(kSolid, 0, 0, 0, kDot, 0, 1, 1), 0);
    renderer->SetFrameSize(kSolid, 2, 2);
    EXPECT_EQ(renderer->FramesCollide(kSolid, 3, 0, 0, kDot, 0, 1, 1), 1);
}

TEST_F(CollisionTest, FreeAndUnknownSpritesNeverCollide) {
    EXPECT_EQ(renderer->SpritesCollide(kFree, kSolid, 0, 0, 0, 0), 0);
    EXPECT_EQ(renderer->FramesCollide(kFree, 0, 0, 0, kSolid, 0, 0, 0), 0);
    // A free slot that kept a frame size.
    renderer->SetFrameSize(kFree, 10, 10);
    EXPECT_EQ(renderer->FramesCollide(kFree, 3, 0, 0, kSolid, 0, 0, 0), 0);
    for (std::int32_t n : {-1, 65536, 2147483647}) {
        EXPECT_EQ(renderer->SpritesCollide(n, kSolid, 0, 0, 0, 0), 0) << n;
        EXPECT_EQ(renderer->SpritesCollide(kSolid, n, 0, 0, 0, 0), 0) << n;
        EXPECT_EQ(renderer->FramesCollide(n, 0, 0, 0, kSolid, 0, 0, 0), 0) << n;
        EXPECT_EQ(renderer->PixelsOverlap(n, 0, 0, kSolid, 0, 0, 0, 0, 4, 4), 0) << n;
    }
    // A slot with a size but no texture has no mask.
    renderer->sprites[kFree].imageWidth = 4;
    renderer->sprites[kFree].imageHeight = 4;
    EXPECT_EQ(renderer->SpritesCollide(kFree, kSolid, 0, 0, 0, 0), 0);
}

TEST_F(CollisionTest, TheMaskIsKeptUntilThePictureChanges) {
    EXPECT_EQ(renderer->SpritesCollide(kSolid, kDot, 0, 0, 1, 1), 1);
    ASSERT_TRUE(renderer->backend->alphaMasks[kSolid]);
    PutPicture(kSolid, PictureFromRows({"    ", "    ", "    ", "    "}));
    EXPECT_FALSE(renderer->backend->alphaMasks[kSolid]);
    EXPECT_EQ(renderer->SpritesCollide(kSolid, kDot, 0, 0, 1, 1), 0);
}

}  // namespace
}  // namespace corvane
