// The same scene drawn through the shared 2D command wrappers by the desktop
// program (OpenGL, under X) and by the handheld program (software, on the console
// simulator) gives the same picture. Allowed differences, and only these:
//  - colour precision: the handheld screen is RGB565, so both pictures are cut to
//    5-6-5 bits before comparing;
//  - polygon colour: the console's rasterizer scales vertex colours to the 5-6-5
//    range (c * 31 / 255) where the cut would drop low bits, so inside the polygon's
//    and lines' boxes each channel may lie one step apart;
//  - rasterization: the polygon's and the lines' edges may lie one pixel apart (GL's
//    sample-point rules against the console's fixed-point edge walk), so a differing
//    pixel inside the polygon's or a line's box is allowed when each picture has the
//    other's colour within one pixel of it.
// Smoothing is off on both, so sprites, text and rectangles must match exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/image_test_support.h"
#include "tests/support/test_support.h"

namespace {

using image_test::Picture;

struct Box {
    int left, top, right, bottom;  // inclusive
    bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
// Where the scene draws its polygon and lines, one pixel wider all round.
constexpr Box kEdgeBoxes[] = {
    {89, 129, 181, 221},  // the polygon (100,130) (180,150) (150,220) (90,200)
    {9, 99, 151, 101},    // the horizontal line
    {159, 79, 161, 141},  // the vertical line
};

std::uint32_t Rgb565At(const Picture& p, int x, int y) {
    const std::uint8_t* c = p.At(x, y);
    return (static_cast<std::uint32_t>(c[0] >> 3) << 11) | (static_cast<std::uint32_t>(c[1] >> 2) << 5) |
           static_cast<std::uint32_t>(c[2] >> 3);
}
// 0x00BBGGRR as the handheld stores it.
std::uint32_t Rgb565Of(std::uint32_t colour) {
    return (((colour & 0xFF) >> 3) << 11) | ((((colour >> 8) & 0xFF) >> 2) << 5) | (((colour >> 16) & 0xFF) >> 3);
}

// Each of red, green and blue at most one 5-6-5 step apart.
bool OneStepApart(std::uint32_t a, std::uint32_t b) {
    const auto near = [](int x, int y) { return x - y <= 1 && y - x <= 1; };
    return near(static_cast<int>(a >> 11), static_cast<int>(b >> 11)) &&
           near(static_cast<int>((a >> 5) & 0x3F), static_cast<int>((b >> 5) & 0x3F)) &&
           near(static_cast<int>(a & 0x1F), static_cast<int>(b & 0x1F));
}

bool NearbyHas(const Picture& p, int x, int y, std::uint32_t colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < p.width && ny < p.height && OneStepApart(Rgb565At(p, nx, ny), colour))
                return true;
        }
    return false;
}

// Runs one program's scene in a folder of its own and reads back its saved screen.
Picture DrawScene(const char* program, const std::string& environment) {
    const std::string dir = glintmaze_test::MakeFreshTempDir();
    int status = -1;
    const std::string out = glintmaze_test::RunCommand(
        "env SDL_AUDIODRIVER=dummy CORVANE_CONSOLE_SD='" + dir + "' " + environment + " " + program + " '" + dir +
            "' 2>&1",
        &status);
    EXPECT_EQ(status, 0) << program << "\n" << out;
    EXPECT_TRUE(glintmaze_test::FileExists(dir + "/scene.bmp")) << program << "\n" << out;
    return image_test::ReadWithImageMagick(dir + "/scene.bmp");
}

TEST(SceneComparison, DesktopAndHandheldDrawTheSamePicture) {
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') GTEST_SKIP() << "needs an X server";
    const Picture desktop = DrawScene(SCENE_DESKTOP, "");
    const Picture handheld = DrawScene(SCENE_HANDHELD, "CORVANE_CONSOLE_WINDOW=0");
    ASSERT_EQ(desktop.width, 320);
    ASSERT_EQ(desktop.height, 240);
    ASSERT_EQ(handheld.width, 320);
    ASSERT_EQ(handheld.height, 240);

    // The scene is really there (a blank pair of screens would match too): the
    // sprite's corner and its key hole over the rectangle, the polygon's middle.
    EXPECT_EQ(Rgb565At(handheld, 21, 20), Rgb565Of(0x2050F0));
    EXPECT_EQ(Rgb565At(handheld, 210 + 11, 30 + 7), Rgb565Of(0x4080C0));
    EXPECT_TRUE(OneStepApart(Rgb565At(handheld, 135, 175), Rgb565Of(0x3060E0)));
    EXPECT_TRUE(OneStepApart(Rgb565At(desktop, 135, 175), Rgb565Of(0x3060E0)));

    int edgeDifferences = 0, colourSteps = 0;
    std::string firstFault;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const std::uint32_t d = Rgb565At(desktop, x, y), h = Rgb565At(handheld, x, y);
            if (d == h) continue;
            bool onEdge = false;
            for (const Box& b : kEdgeBoxes) onEdge = onEdge || b.Holds(x, y);
            if (onEdge && OneStepApart(d, h)) {
                ++colourSteps;
                continue;
            }
            if (onEdge && NearbyHas(desktop, x, y, h) && NearbyHas(handheld, x, y, d)) {
                ++edgeDifferences;
                continue;
            }
            if (firstFault.empty())
                firstFault = "(" + std::to_string(x) + ", " + std::to_string(y) + "): desktop " + std::to_string(d) +
                             ", handheld " + std::to_string(h);
        }
    EXPECT_EQ(firstFault, "");
    // Shifted edges stay a thin seam: well under the polygon's and lines' outline.
    EXPECT_LT(edgeDifferences, 400);
    RecordProperty("colour_steps", colourSteps);
    RecordProperty("edge_differences", edgeDifferences);
}

}  // namespace
