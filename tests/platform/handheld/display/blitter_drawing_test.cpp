// Clear, fill, copy and keyed copy through the blitter, checked against pages
// computed in the test.
#include <climits>

#include "tests/platform/handheld/display/display_fixture.h"
#include "tests/platform/handheld/display/drawing_reference.h"

namespace corvane::display_test {
namespace {

constexpr std::uint16_t Background = 0x0841;

class BlitterDrawingTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        std::fill(display.backBuffer, display.backBuffer + W * H, Background);
    }
    int BlitterRuns(const char* what) const {
        int n = 0;
        for (const auto& e : console::AccessLog()) n += e.kind == console::Access::BlitterRun && e.text == what;
        return n;
    }
};

TEST_F(BlitterDrawingTest, ClearEmptiesOnlyTheBackPage) {
    WritePage(0x3101000, Page(W * H, 0x7777));
    BlitterClearBackBuffer();
    EXPECT_TRUE(SamePixels(Page(W * H, 0), Back()));
    EXPECT_TRUE(SamePixels(Page(W * H, 0x7777), ReadPage(0x3101000)));
}

struct FillCase {
    std::int32_t x, y, w, h;
    std::int32_t vx, vy, vw, vh;
};

// Whether screen pixel (X, Y) lies in the fill: the rectangle spans [x, x + w)
// (or [x + w, x) for a negative width) in viewport coordinates, cut to the
// viewport's own area and the screen.
bool InFill(const FillCase& c, std::int64_t X, std::int64_t Y) {
    std::int64_t rx = X - c.vx, ry = Y - c.vy;
    std::int64_t x0 = std::min<std::int64_t>(c.x, std::int64_t{c.x} + c.w);
    std::int64_t x1 = std::max<std::int64_t>(c.x, std::int64_t{c.x} + c.w);
    std::int64_t y0 = std::min<std::int64_t>(c.y, std::int64_t{c.y} + c.h);
    std::int64_t y1 = std::max<std::int64_t>(c.y, std::int64_t{c.y} + c.h);
    return rx >= 0 && ry >= 0 && rx < c.vw && ry < c.vh && rx >= x0 && rx < x1 && ry >= y0 && ry < y1;
}

const FillCase FillCases[] = {
    {20, 5, -10, 3, 0, 0, W, H},          // columns 10 .. 19
    {-5, 0, 10, 4, 100, 50, 220, 190},    // starts at the viewport's column 100, 5 wide
    {310, 230, 50, 50, 0, 0, W, H},       // cut by the screen's corner
    {3, 7, 5, 2, 0, 0, W, H},             // odd start and width
    {4, 9, 1, 1, 0, 0, W, H},             // one pixel
    {0, 0, W, H, 0, 0, W, H},             // the whole page
    {-100, -100, 1000, 1000, 50, 60, 100, 70},  // exactly the viewport
    {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, W, H},  // ends left of the screen
    {INT_MAX, 10, INT_MIN, 20, 0, 0, W, H},            // from -1 to the far right
    {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, W, H},  // far off
    {10, 10, 0, 5, 0, 0, W, H},           // empty
};

TEST_F(BlitterDrawingTest, FillsAreClippedAndDrawnByTheBlitter) {
    for (const FillCase& c : FillCases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " in " << c.vx << ","
                                        << c.vy);
        std::fill(display.backBuffer, display.backBuffer + W * H, Background);
        display.viewportX = c.vx;
        display.viewportY = c.vy;
        display.viewportWidth = c.vw;
        display.viewportHeight = c.vh;
        console::ClearAccessLog();
        FillRectClipped(c.x, c.y, c.w, c.h, 0xF81F);
        Page want(W * H, Background);
        bool any = false;
        for (int Y = 0; Y < H; ++Y) {
            for (int X = 0; X < W; ++X) {
                if (InFill(c, X, Y)) {
                    want[Y * W + X] = 0xF81F;
                    any = true;
                }
            }
        }
        EXPECT_TRUE(SamePixels(want, Back()));
        EXPECT_EQ(BlitterRuns("fill"), any ? 1 : 0);
    }
}

TEST_F(BlitterDrawingTest, FillsInAnAlphaModeGoThroughThePixelWriter) {
    const FillCase c{-5, 0, 10, 4, 100, 50, 220, 190};
    display.viewportX = c.vx;
    display.viewportY = c.vy;
    display.viewportWidth = c.vw;
    display.viewportHeight = c.vh;
    display.SetAlphaMode(100);
    FillRectClipped(c.x, c.y, c.w, c.h, 0xF81F);
    Page want(W * H, Background);
    for (int Y = 0; Y < H; ++Y) {
        for (int X = 0; X < W; ++X) {
            if (InFill(c, X, Y)) want[Y * W + X] = ReferenceAdd(0xF81F, Background, 100);
        }
    }
    EXPECT_TRUE(SamePixels(want, Back()));
    EXPECT_EQ(BlitterRuns("fill"), 0);
}

struct CopyCase {
    std::int32_t surfaceWidth, surfaceHeight, sx, sy, dx, dy, w, h;
};

const CopyCase CopyCases[] = {
    {40, 30, 0, 0, 10, 10, 40, 30},
    {33, 20, 1, 0, 11, 3, 7, 5},    // odd source and destination columns
    {33, 20, 0, 1, 12, 4, 9, 6},    // even column, but the odd pitch puts row 1 on an odd pixel
    {33, 20, 2, 3, 1, 0, 30, 17},
    {35, 9, 5, 1, 300, 230, 20, 8},
    {W, H, 0, 0, 0, 0, W, H},       // a whole page
};

// A picture in upper memory whose pixels all differ from the key 0xF81F unless keyed.
std::uint16_t* MakeSurface(const CopyCase& c, bool withKey) {
    auto* s = static_cast<std::uint16_t*>(UpperMalloc(static_cast<std::uint32_t>(c.surfaceWidth * c.surfaceHeight * 2)));
    for (int y = 0; y < c.surfaceHeight; ++y) {
        for (int x = 0; x < c.surfaceWidth; ++x) {
            std::uint16_t v = static_cast<std::uint16_t>(x * 31 + y * 977 + 5);
            if (v == 0xF81F) v = 0x0001;
            if (withKey && (x + 2 * y) % 3 == 0) v = 0xF81F;
            s[y * c.surfaceWidth + x] = v;
        }
    }
    return s;
}

void ExpectCopy(ConsoleDisplay& display, const CopyCase& c, bool keyed) {
    std::fill(display.backBuffer, display.backBuffer + W * H, Background);
    std::uint16_t* s = MakeSurface(c, keyed);
    ASSERT_NE(s, nullptr);
    std::uint32_t physical = UpperPhysicalAddress(s);
    if (keyed) {
        BlitterCopyKeyed(physical, c.sx, c.sy, c.surfaceWidth * 2, c.dx, c.dy, c.w, c.h, 0xF81F);
    } else {
        BlitterCopy(physical, c.sx, c.sy, c.surfaceWidth * 2, c.dx, c.dy, c.w, c.h);
    }
    Page want(W * H, Background);
    for (int j = 0; j < c.h; ++j) {
        for (int i = 0; i < c.w; ++i) {
            std::uint16_t v = s[(c.sy + j) * c.surfaceWidth + c.sx + i];
            if (!(keyed && v == 0xF81F)) want[(c.dy + j) * W + c.dx + i] = v;
        }
    }
    EXPECT_TRUE(SamePixels(want, ReadPage(UpperPhysicalAddress(display.backBuffer))));
    UpperFree(s);
}

TEST_F(BlitterDrawingTest, CopiesMatchTheSourceRectangle) {
    for (const CopyCase& c : CopyCases) {
        SCOPED_TRACE(testing::Message() << "surface " << c.surfaceWidth << " from " << c.sx << "," << c.sy << " to "
                                        << c.dx << "," << c.dy << " " << c.w << "x" << c.h);
        ExpectCopy(display, c, false);
    }
}

TEST_F(BlitterDrawingTest, KeyedCopiesLeaveKeyPixelsAlone) {
    for (const CopyCase& c : CopyCases) {
        SCOPED_TRACE(testing::Message() << "surface " << c.surfaceWidth << " from " << c.sx << "," << c.sy << " to "
                                        << c.dx << "," << c.dy << " " << c.w << "x" << c.h);
        ExpectCopy(display, c, true);
    }
    // The key travels in the operation word's upper half.
    bool seen = false;
    for (const auto& e : console::AccessLog()) {
        seen = seen || (e.kind == console::Access::BlitterRun && e.value == (0xF81Fu << 16 | 0xFCC));
    }
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace corvane::display_test
