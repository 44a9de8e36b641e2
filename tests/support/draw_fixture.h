// A renderer with a 320 x 240 window drawn into and read back through the runtime's
// own ReadPixel, with pictures written as text for readable expectations.
#pragma once

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gfx2d/opengl_halcyon.h"
#include "gfx2d/rgba_image.h"
#include "tests/platform/desktop/display_fixture.h"

namespace corvane::testing_support {

// Colours as the runtime reads them back: 0x00BBGGRR.
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kRed = 0x0000FF;
inline constexpr std::uint32_t kGreen = 0x00FF00;
inline constexpr std::uint32_t kBlue = 0xFF0000;
inline constexpr std::uint32_t kYellow = 0x00FFFF;
inline constexpr std::uint32_t kKeyColour = 0x8000FF;

using Legend = std::map<char, std::uint32_t>;
// '.' black, R red, G green, B blue, W white, Y yellow, K the default colour key.
Legend DefaultLegend();

// A picture from text rows, one character per pixel by `legend`; a space is a
// transparent pixel.
RgbaImage PictureFromRows(const std::vector<std::string>& rows, const Legend& legend = DefaultLegend());

// Rows joined for readable failure messages.
std::string Joined(const std::vector<std::string>& rows);

class DrawTest : public DisplayTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs after the fault switches are reset and before the display is made.
    virtual void BeforeDisplay() {}

    // Sprite n holds the picture as the sprite loader leaves it (font slots as fonts).
    void PutPicture(std::int32_t n, const RgbaImage& picture);
    // A screen (or target) area through the runtime's ReadPixel, one character per
    // pixel by `legend`; '?' for a colour it does not hold.
    std::vector<std::string> Region(int x, int y, int w, int h, const Legend& legend = DefaultLegend());
    // The whole window filled with one colour.
    void FillScreen(std::uint32_t colour);
    // Pixels of the area that are not `colour`.
    int CountOther(int x, int y, int w, int h, std::uint32_t colour);
};

}  // namespace corvane::testing_support
