// Screens and sprites saved as PNG and BMP files, read back by ImageMagick and, for
// the BMP layout, byte by byte.
#include <SDL_opengl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "gfx2d/commands_2d.h"
#include "gfx2d/image_writer.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "tests/support/draw_fixture.h"
#include "tests/support/image_test_support.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using image_test::GetU16;
using image_test::GetU32;
using image_test::Picture;
using image_test::ReadWithImageMagick;
using image_test::TempPath;
using testing_support::DrawTest;
using testing_support::kBlue;
using testing_support::kGreen;
using testing_support::kKeyColour;
using testing_support::kRed;
using testing_support::kWhite;
using testing_support::PictureFromRows;

// 0xRRGGBBAA of a pixel as ImageMagick read it.
std::uint32_t Rgba(const Picture& p, int x, int y) {
    const std::uint8_t* q = p.At(x, y);
    return static_cast<std::uint32_t>(q[0]) << 24 | q[1] << 16 | q[2] << 8 | q[3];
}

class ImageWriterTest : public DrawTest {
protected:
    // Red screen; a key-coloured block at (10, 20); a blue top row; a green pixel in
    // the bottom-left corner; a dark blue pixel that shares the key's green and blue.
    void DrawScene() {
        FillScreen(kRed);
        renderer->FillRectangle(10, 20, 5, 3, kKeyColour);
        renderer->FillRectangle(0, 0, 320, 1, kBlue);
        renderer->PlotPixel(0, 239, kGreen);
        renderer->PlotPixel(100, 100, 0x800000);
    }
};

TEST_F(ImageWriterTest, ScreenAsPngHasTheKeyTransparent) {
    DrawScene();
    const std::string file = TempPath("screen.png");
    ASSERT_EQ(renderer->SaveScreenToFile(file.c_str()), 1);
    const Picture p = ReadWithImageMagick(file);
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 240);
    ASSERT_TRUE(p.hasAlpha);
    // The screen's top row is the picture's first row.
    EXPECT_EQ(Rgba(p, 5, 0), 0x0000FFFFu);
    EXPECT_EQ(Rgba(p, 0, 239), 0x00FF00FFu);
    EXPECT_EQ(Rgba(p, 200, 200), 0xFF0000FFu);
    for (int y = 20; y < 23; ++y)
        for (int x = 10; x < 15; ++x) EXPECT_EQ(Rgba(p, x, y), 0x0000FF00u) << x << "," << y;
    EXPECT_EQ(Rgba(p, 9, 20), 0xFF0000FFu);
    // Only green and blue are compared: a pixel with the key's green and blue but
    // another red is transparent too.
    EXPECT_EQ(Rgba(p, 100, 100), 0x0000FF00u);
    // The probe left the screen as it was.
    EXPECT_EQ(renderer->ReadPixel(4, 4), kRed);
}

TEST_F(ImageWriterTest, ScreenAsBmpHasTheExactDefaultKey) {
    renderer->SetColourKey(0x00FFFF);  // the key as drawn, whatever it is...
    DrawScene();
    renderer->FillRectangle(50, 50, 2, 2, 0x00FFFF);
    const std::string file = TempPath("screen.bmp");
    SaveScreenFile(RuntimeString(file.c_str()));
    const std::string bytes = glintmaze_test::ReadFile(file);
    ASSERT_EQ(bytes.size(), 320u * 240 * 3 + 54);
    const Picture p = ReadWithImageMagick(file);
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 240);
    // ...is written as the default key 0x8000FF.
    EXPECT_EQ(Rgba(p, 50, 50), 0xFF0080FFu);
    EXPECT_EQ(Rgba(p, 51, 51), 0xFF0080FFu);
    EXPECT_EQ(Rgba(p, 10, 20), 0xFF0080FFu);  // the old default is just a colour now
    EXPECT_EQ(Rgba(p, 5, 0), 0x0000FFFFu);
    EXPECT_EQ(Rgba(p, 0, 239), 0x00FF00FFu);
    EXPECT_EQ(Rgba(p, 100, 100), 0x000080FFu);
    // The file's first row is the screen's bottom row.
    EXPECT_EQ(static_cast<unsigned char>(bytes[54 + 1]), 0xFFu);  // green of (0, 239)
}

TEST_F(ImageWriterTest, ColourKeyZeroMakesNoPngTransparencyButBlackBmpPixels) {
    renderer->SetColourKey(0);
    FillScreen(kWhite);
    renderer->FillRectangle(0, 0, 2, 2, 0);
    const std::string png = TempPath("zero.png"), bmp = TempPath("zero.bmp");
    ASSERT_EQ(renderer->SaveScreenToFile(png.c_str()), 1);
    ASSERT_EQ(renderer->SaveScreenToFile(bmp.c_str()), 1);
    const Picture p = ReadWithImageMagick(png);
    EXPECT_EQ(Rgba(p, 0, 0), 0x000000FFu);
    const Picture b = ReadWithImageMagick(bmp);
    EXPECT_EQ(Rgba(b, 0, 0), 0xFF0080FFu);
    EXPECT_EQ(Rgba(b, 5, 5), 0xFFFFFFFFu);
}

TEST_F(ImageWriterTest, AKeyWithoutRedMakesNoPngTransparency) {
    // Key 0x800000: blue 0x80, red 0. The PNG keeps every pixel opaque; the BMP still
    // writes the key's pixels as the default key.
    renderer->SetColourKey(0x800000);
    FillScreen(kWhite);
    renderer->FillRectangle(0, 0, 2, 2, 0x800000);
    const std::string png = TempPath("nored.png"), bmp = TempPath("nored.bmp");
    ASSERT_EQ(renderer->SaveScreenToFile(png.c_str()), 1);
    ASSERT_EQ(renderer->SaveScreenToFile(bmp.c_str()), 1);
    const Picture p = ReadWithImageMagick(png);
    EXPECT_EQ(Rgba(p, 0, 0), 0x000080FFu);
    EXPECT_EQ(Rgba(p, 5, 5), 0xFFFFFFFFu);
    const Picture b = ReadWithImageMagick(bmp);
    EXPECT_EQ(Rgba(b, 0, 0), 0xFF0080FFu);
}

TEST_F(ImageWriterTest, SpritesAreSavedAtTheirPictureSize) {
    PutPicture(12, PictureFromRows({"RGBWY", "YWBGR", "RRRRB"}));
    for (const char* name : {"sprite.png", "sprite.bmp"}) {
        const std::string file = TempPath(name);
        SaveSpriteFile(RuntimeString(file.c_str()), 12);
        const Picture p = ReadWithImageMagick(file);
        ASSERT_EQ(p.width, 5) << name;
        ASSERT_EQ(p.height, 3) << name;
        const std::uint32_t expected[3][5] = {
            {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF, 0xFFFF00FF},
            {0xFFFF00FF, 0xFFFFFFFF, 0x0000FFFF, 0x00FF00FF, 0xFF0000FF},
            {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0x0000FFFF},
        };
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(Rgba(p, x, y), expected[y][x]) << name << " " << x << "," << y;
    }
    // A free sprite or one outside the table has nothing to save.
    EXPECT_EQ(renderer->SaveSpriteToFile(13, TempPath("free.png").c_str()), 0);
    EXPECT_EQ(renderer->SaveSpriteToFile(70000, TempPath("none.png").c_str()), 0);
    EXPECT_FALSE(glintmaze_test::FileExists(TempPath("free.png")));
}

TEST_F(ImageWriterTest, BmpLayoutIsPaddedBottomUp) {
    // 3 x 2, source rows of 4 pixels (the fourth is ignored), bottom row first.
    const std::uint8_t pixels[2 * 4 * 3] = {
        1, 2, 3, 4, 5, 6, 7, 8, 9, 99, 99, 99,          // bottom row
        10, 11, 12, 13, 14, 15, 16, 17, 18, 99, 99, 99,  // top row
    };
    const std::string file = TempPath("small.bmp");
    ASSERT_EQ(WriteImageFile(*renderer, file.c_str(), pixels, 3, 2, 4), 1);
    const std::string b = glintmaze_test::ReadFile(file);
    ASSERT_EQ(b.size(), 78u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(GetU32(b, 2), 78u);
    EXPECT_EQ(GetU32(b, 6), 0u);
    EXPECT_EQ(GetU32(b, 10), 54u);
    EXPECT_EQ(GetU32(b, 14), 40u);
    EXPECT_EQ(GetU32(b, 18), 3u);
    EXPECT_EQ(GetU32(b, 22), 2u);
    EXPECT_EQ(GetU16(b, 26), 1u);
    EXPECT_EQ(GetU16(b, 28), 24u);
    EXPECT_EQ(GetU32(b, 30), 0u);
    EXPECT_EQ(GetU32(b, 34), 0u);
    EXPECT_EQ(GetU32(b, 38), 10000u);
    EXPECT_EQ(GetU32(b, 42), 10000u);
    EXPECT_EQ(GetU32(b, 46), 0u);
    EXPECT_EQ(GetU32(b, 50), 0u);
    const std::string rows = b.substr(54);
    EXPECT_EQ(rows, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\0\0\0"
                                "\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\0\0\0",
                                24));
    const Picture p = ReadWithImageMagick(file);
    EXPECT_EQ(Rgba(p, 0, 0), 0x0C0B0AFFu);
    EXPECT_EQ(Rgba(p, 2, 1), 0x090807FFu);
}

TEST_F(ImageWriterTest, TheEndingChoosesTheFormat) {
    const std::uint8_t pixels[3] = {0, 0, 255};
    struct Case {
        const char* name;
        bool png;
    };
    // The name as given decides: written from the temporary folder, ".png" alone is
    // a name of four characters.
    char saved[4096] = {};
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir(glintmaze_test::TempDir().c_str()), 0);
    for (const Case c : {Case{"a.png", true}, Case{"b.PNG", true}, Case{"c.pNg", true}, Case{"d.png.bmp", false},
                         Case{"e.pngx", false}, Case{"noending", false}, Case{".png", false}, Case{"f.bmp", false},
                         Case{"g.jpg", false}}) {
        EXPECT_EQ(HasPngEnding(c.name), c.png) << c.name;
        ASSERT_EQ(WriteImageFile(*renderer, c.name, pixels, 1, 1, 1), 1) << c.name;
        const std::string file = TempPath(c.name);
        const std::string b = glintmaze_test::ReadFile(file);
        EXPECT_EQ(b.substr(0, 4), c.png ? std::string("\x89PNG") : std::string("BM") + b.substr(2, 2)) << c.name;
        const Picture p = ReadWithImageMagick(c.png ? file : "bmp:" + file);
        EXPECT_EQ(Rgba(p, 0, 0), 0xFF0000FFu) << c.name;
    }
    ASSERT_EQ(::chdir(saved), 0);
}

TEST_F(ImageWriterTest, SavingReplacesAndFailuresAnswerZero) {
    const std::string file = TempPath("again.bmp");
    glintmaze_test::WriteFile(file, std::string(100000, 'x'));
    FillScreen(kGreen);
    ASSERT_EQ(renderer->SaveScreenToFile(file.c_str()), 1);
    EXPECT_EQ(glintmaze_test::ReadFile(file).size(), 320u * 240 * 3 + 54);
    const std::string png = TempPath("again.png");
    glintmaze_test::WriteFile(png, std::string(100, 'x'));
    ASSERT_EQ(renderer->SaveScreenToFile(png.c_str()), 1);
    EXPECT_EQ(Rgba(ReadWithImageMagick(png), 7, 7), 0x00FF00FFu);

    for (const char* name : {"no/such/folder/x.bmp", "no/such/folder/x.png"})
        EXPECT_EQ(renderer->SaveScreenToFile(TempPath(name).c_str()), 0) << name;
    const std::uint8_t pixels[3] = {};
    EXPECT_EQ(WriteImageFile(*renderer, TempPath("refused.bmp").c_str(), pixels, 0, 1, 1), 0);
    EXPECT_EQ(WriteImageFile(*renderer, TempPath("refused.bmp").c_str(), pixels, 2, 1, 1), 0);
    EXPECT_EQ(WriteImageFile(*renderer, nullptr, pixels, 1, 1, 1), 0);
    EXPECT_FALSE(glintmaze_test::FileExists(TempPath("refused.bmp")));
}

// In a child process: a file-size limit makes every write past 64 bytes fail, as a
// full disk would. Exits with 0 when the saver reported the failure.
[[noreturn]] void SaveUnderSizeLimit(OpenGLHalcyon& renderer, const std::string& file, bool sprite) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 64;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::uint8_t saved = sprite ? renderer.SaveSpriteToFile(12, file.c_str()) : renderer.SaveScreenToFile(file.c_str());
    std::exit(saved == 0 ? 0 : 1);
}

TEST_F(ImageWriterTest, AFailedSaveKeepsTheOldPicture) {
    PutPicture(12, PictureFromRows({"RGBWY", "YWBGR", "RRRRB"}));
    DrawScene();
    const std::string folder = glintmaze_test::TempDir();
    const std::string old(40, 'o');  // under the limit, so the old file is whole
    for (const char* name : {"kept.bmp", "kept.png"}) {
        for (const bool sprite : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (sprite ? " sprite" : " screen"));
            const std::string file = TempPath(name);
            glintmaze_test::WriteFile(file, old);
            EXPECT_EXIT(SaveUnderSizeLimit(*renderer, file, sprite), testing::ExitedWithCode(0), "");
            EXPECT_EQ(glintmaze_test::ReadFile(file), old);
            // Nothing half-written is left beside it.
            EXPECT_EQ(glintmaze_test::RunCommand("ls -A '" + folder + "' | grep -c '^\\.~' || true"), "0\n");
        }
    }
}

TEST_F(ImageWriterTest, TheScreenIsSavedAlsoWhileATargetIsDrawnInto) {
    FillScreen(kBlue);
    renderer->CreateOffscreen(0, 30, 64, 64);
    renderer->SelectOffscreen(0);
    ASSERT_TRUE(DrawingIntoFramebuffer(*renderer));
    renderer->FillRectangle(0, 0, 64, 64, kWhite);
    const std::string file = TempPath("during.png");
    ASSERT_EQ(renderer->SaveScreenToFile(file.c_str()), 1);
    const Picture p = ReadWithImageMagick(file);
    EXPECT_EQ(Rgba(p, 10, 10), 0x0000FFFFu);
    // Drawing goes on into the target afterwards.
    renderer->PlotPixel(1, 1, kRed);
    EXPECT_EQ(renderer->ReadPixel(1, 1), kRed);
    renderer->EndOffscreen();
    EXPECT_EQ(renderer->ReadPixel(1, 1), kBlue);
}

}  // namespace
}  // namespace corvane
