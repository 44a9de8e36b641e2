/*
 * Turns text rows into pictures and the drawn window back into text rows, around a 320 x 240
 * display the runtime draws through; SetUp hooks its renderer into the runtime state, TearDown
 * unhooks it, and in between PutPicture fills sprite slots while Region and CountOther read what
 * drawing left.
 */
#include "tests/support/draw_fixture.h"

#include "core/runtime_state.h"
#include "platform/desktop/render/gl_renderer.h"
#include "platform/desktop/render/texture_upload.h"

namespace corvane::testing_support {

Legend DefaultLegend() {
    return {{'.', kBlack}, {'R', kRed}, {'G', kGreen}, {'B', kBlue}, {'W', kWhite}, {'Y', kYellow}, {'K', kKeyColour}};
}

RgbaImage PictureFromRows(const std::vector<std::string>& rows, const Legend& legend) {
    RgbaImage image;
    const int h = static_cast<int>(rows.size());
    // The width comes from the first row, so every row must be at least as long; no rows gives
    // width and height 0.
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    if (!PrepareRgbaImage(image, w, h)) return image;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixels.get() + (static_cast<size_t>(y) * w + x) * 4;
            const char c = rows[y][x];
            if (c == ' ') continue;
            // Bytes go out in R, G, B order from the 0x00BBGGRR colour, so Y (0x00FFFF) becomes
            // 255 255 0 255; a character missing from the legend throws std::out_of_range.
            const std::uint32_t colour = legend.at(c);
            p[0] = static_cast<std::uint8_t>(colour);
            p[1] = static_cast<std::uint8_t>(colour >> 8);
            p[2] = static_cast<std::uint8_t>(colour >> 16);
            p[3] = 255;
        }
    }
    return image;
}

std::string Joined(const std::vector<std::string>& rows) {
    std::string s = "\n";
    for (const std::string& r : rows) s += r + "\n";
    return s;
}

void DrawTest::SetUp() {
    DisplayTest::SetUp();
    // The hook runs before CreateDisplay, and the display must report 1 or the test stops here.
    BeforeDisplay();
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    runtime.renderer = renderer.get();
    renderer->drawAlpha = 1.0f;  // as every frame end leaves it
    glClear(GL_COLOR_BUFFER_BIT);
}

void DrawTest::TearDown() {
    runtime.renderer = nullptr;
    runtime.currentFont = 0;
    InitPolygonBuffer();  // the process-wide buffer starts empty for the next test
    DisplayTest::TearDown();
}

void DrawTest::PutPicture(std::int32_t n, const RgbaImage& picture) {
    renderer->FreeSprite(n);
    SpriteSlot& s = renderer->sprites[n];
    // Slots from kFirstFontSprite on get no second texture and the font flag in the last argument.
    const bool font = n >= kFirstFontSprite;
    UploadTexture(picture, 0, 0, 0, 0, s.texture, font ? nullptr : &s.secondTexture, 0, font ? 1 : 0);
    s.textureWidth = static_cast<std::int16_t>(TextureSideFor(picture.width));
    s.textureHeight = static_cast<std::int16_t>(TextureSideFor(picture.height));
    s.imageWidth = static_cast<std::int16_t>(picture.width);
    s.imageHeight = static_cast<std::int16_t>(picture.height);
}

std::vector<std::string> DrawTest::Region(int x, int y, int w, int h, const Legend& legend) {
    std::map<std::uint32_t, char> reverse;
    // std::map visits characters in order and emplace keeps the first, so of two characters
    // sharing a colour the smaller one is read back.
    for (const auto& [c, colour] : legend) reverse.emplace(colour, c);
    std::vector<std::string> rows;
    for (int j = 0; j < h; ++j) {
        std::string row;
        for (int i = 0; i < w; ++i) {
            const auto it = reverse.find(renderer->ReadPixel(x + i, y + j));
            row += it == reverse.end() ? '?' : it->second;
        }
        rows.push_back(row);
    }
    return rows;
}

void DrawTest::FillScreen(std::uint32_t colour) {
    // The colour is split into channels, so kKeyColour 0x8000FF clears to red 1.0, green 0, blue
    // 128/255; the clear colour is then set back to black.
    glClearColor((colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, ((colour >> 16) & 0xFF) / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
}

int DrawTest::CountOther(int x, int y, int w, int h, std::uint32_t colour) {
    int n = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (renderer->ReadPixel(x + i, y + j) != colour) ++n;
    return n;
}

}  // namespace corvane::testing_support
