// Lines by the CPU and the quarter turn of a picture.
#include <climits>
#include <random>

#include "tests/platform/handheld/display/display_fixture.h"
#include "tests/platform/handheld/display/drawing_reference.h"

namespace corvane::display_test {
namespace {

// Colour of every drawn line; it is nonzero, so against the cleared buffer each pixel a line
// writes shows up as a difference.
constexpr std::uint16_t Ink = 0xFFE0;

class SoftwareDrawingTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // Cleared to 0 so that the blank Page every expectation starts from matches each pixel a
        // line does not touch.
        std::fill(display.backBuffer, display.backBuffer + W * H, 0);
    }
    // The origin is added to every point of a line; Expected applies the same shift before
    // clipping, so the tests expect DrawLineSoftware to do the same.
    void SetViewportOrigin(int x, int y) {
        display.viewportX = x;
        display.viewportY = y;
    }
    // The reference line on a blank page, clipped to the whole screen.
    Page Expected(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) const {
        Page want(W * H, 0);
        // Points arrive in line coordinates as 64-bit values, so adding the origin to a coordinate
        // near the int limits cannot overflow; with origin (10, 0), point (-5, 3) lands at pixel
        // (5, 3), while (-15, 3) falls off the left edge and is dropped.
        ReferenceLine(x1, y1, x2, y2, [&](std::int64_t x, std::int64_t y) {
            std::int64_t X = x + display.viewportX, Y = y + display.viewportY;
            if (X >= 0 && X < W && Y >= 0 && Y < H) want[Y * W + X] = Ink;
        });
        return want;
    }
    Page Drawn() const { return Page(display.backBuffer, display.backBuffer + W * H); }
};

TEST_F(SoftwareDrawingTest, ShallowLinePoints) {
    DrawLineSoftware(0, 0, 3, 1, Ink);
    Page want(W * H, 0);
    // From (0,0) to (3,1) the run is 3 and the rise 1, so y steps up once, at x = 2, halfway
    // along.
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 1}}) want[y * W + x] = Ink;
    EXPECT_TRUE(SamePixels(want, Drawn()));
}

TEST_F(SoftwareDrawingTest, LinesFollowBresenhamAndClipToTheScreen) {
    // A fixed seed makes every run draw the same 150 lines, and the failure message prints the one
    // that differed.
    std::mt19937 random(1234);
    // The range reaches below zero, so many lines start or end off the top or left edge.
    std::uniform_int_distribution<int> coordinate(-400, 720);
    std::uniform_int_distribution<int> origin(0, 100);
    for (int i = 0; i < 150; ++i) {
        int x1 = coordinate(random), y1 = coordinate(random), x2 = coordinate(random), y2 = coordinate(random);
        if (i % 10 == 0) x2 = x1;  // vertical
        if (i % 10 == 1) y2 = y1;  // horizontal
        if (i % 10 == 2) {         // a single point
            // The C++ remainder keeps the sign, so a negative coordinate such as -350 becomes -30
            // and the point still lies off the screen.
            x2 = x1 = x1 % 320;
            y2 = y1 = y1 % 240;
        }
        SetViewportOrigin(origin(random), origin(random));
        // Cleared on each pass, since SetUp clears only once per test.
        std::fill(display.backBuffer, display.backBuffer + W * H, 0);
        DrawLineSoftware(x1, y1, x2, y2, Ink);
        ASSERT_TRUE(SamePixels(Expected(x1, y1, x2, y2), Drawn()))
            << x1 << "," << y1 << " - " << x2 << "," << y2 << " origin " << display.viewportX << ","
            << display.viewportY;
    }
}

TEST_F(SoftwareDrawingTest, LongLinesFarOffTheScreen) {
    // Long enough that the reference can still step it.
    const std::int32_t lines[][4] = {{-1000000, 5, 1000000, 100},
                                     {1000000, 239, -999999, -1},
                                     {7, -1000000, 150, 1000000}};
    for (const auto& l : lines) {
        std::fill(display.backBuffer, display.backBuffer + W * H, 0);
        DrawLineSoftware(l[0], l[1], l[2], l[3], Ink);
        EXPECT_TRUE(SamePixels(Expected(l[0], l[1], l[2], l[3]), Drawn())) << l[0] << "," << l[1];
    }
}

TEST_F(SoftwareDrawingTest, LinesAcrossTheWholeIntRange) {
    // Too long to step: the lines are simple enough to know their pixels.
    DrawLineSoftware(INT_MIN, 10, INT_MAX, 10, Ink);
    Page want(W * H, 0);
    for (int x = 0; x < W; ++x) want[10 * W + x] = Ink;
    EXPECT_TRUE(SamePixels(want, Drawn()));

    std::fill(display.backBuffer, display.backBuffer + W * H, 0);
    // Equal run and rise put every point on x == y, so on screen the line is the diagonal from
    // (0,0) down to row H - 1.
    DrawLineSoftware(INT_MAX, INT_MAX, INT_MIN, INT_MIN, Ink);
    want.assign(W * H, 0);
    for (int i = 0; i < H; ++i) want[i * W + i] = Ink;
    EXPECT_TRUE(SamePixels(want, Drawn()));

    std::fill(display.backBuffer, display.backBuffer + W * H, 0);
    DrawLineSoftware(200, INT_MIN, 200, INT_MAX, Ink);
    want.assign(W * H, 0);
    for (int y = 0; y < H; ++y) want[y * W + 200] = Ink;
    EXPECT_TRUE(SamePixels(want, Drawn()));
}

TEST_F(SoftwareDrawingTest, LinesUseThePixelWriter) {
    std::fill(display.backBuffer, display.backBuffer + W * H, 0x8410);
    display.SetAlphaMode(-128);
    DrawLineSoftware(5, 5, 5, 5, Ink);
    // The point must be blended with the background 0x8410 under the alpha mode, as ReferenceBlend
    // computes, so lines go through the same pixel writer as other drawing; the neighbour (6,5)
    // keeps the background.
    EXPECT_EQ(display.backBuffer[5 * W + 5], ReferenceBlend(Ink, 0x8410, -128));
    EXPECT_EQ(display.backBuffer[5 * W + 6], 0x8410);
}

// Source pixel (x, y) of a w x h picture lands in row w - 1 - x, column y of the
// h-wide result.
void ExpectQuarterTurn(int w, int h) {
    std::vector<std::uint16_t> image(static_cast<std::size_t>(w * h));
    // Each pixel gets a value from its index, truncated to 16 bits, so a misplaced pixel shows up
    // as a wrong value.
    for (int i = 0; i < w * h; ++i) image[i] = static_cast<std::uint16_t>(i * 13 + 1);
    const std::vector<std::uint16_t> original = image;
    CopyRotatedScreen(image.data());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // With w = 4 and h = 2, source (0,0) must land at index 3 * 2 + 0 = 6 and source (3,1)
            // at index 0 * 2 + 1 = 1.
            ASSERT_EQ(image[(w - 1 - x) * h + y], original[y * w + x]) << x << "," << y;
        }
    }
}

TEST_F(SoftwareDrawingTest, QuarterTurnOfTheScreen) { ExpectQuarterTurn(W, H); }

TEST_F(SoftwareDrawingTest, QuarterTurnOfASmallerScreen) {
    testing::internal::CaptureStdout();
    RestoreConsoleHardware();
    console::Reset();
    // Reopened after a console reset with 200 and 100, the width and height the rotation is then
    // checked at; what it prints is captured and dropped.
    bool ok = display.Open(0, 200, 100, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok);
    ExpectQuarterTurn(200, 100);
}

}  // namespace
}  // namespace corvane::display_test
