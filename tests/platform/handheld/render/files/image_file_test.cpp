// Picture files on the handheld: loads equal the shared readers' pictures in
// RGB565, saved BMP and PNG files decode (with ImageMagick) to the pixels drawn.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "gfx2d/bmp_reader.h"
#include "gfx2d/png_file.h"
#include "tests/platform/handheld/render/render_fixture.h"
#include "tests/support/test_support.h"

namespace corvane::render_test {
namespace {

std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    return std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/" + name;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs ImageMagick on a file and answers its pixels as 8-bit RGBA.
std::vector<std::uint8_t> DecodeRgba(const std::string& path) {
    const std::string out = path + ".rgba";
    // The raw output goes beside the input with ".rgba" added, four bytes per pixel in row order
    // from the top.
    const std::string command = "convert '" + path + "' -depth 8 rgba:'" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadBytes(out);
}

// A 24-bit BMP written byte by byte: bottom row first, rows padded to 4 bytes.
void WriteTestBmp(const std::string& path, int w, int h, const std::function<Rgba(int, int)>& f) {
    // Each row is rounded up to a multiple of 4 bytes: 13 pixels take 39 bytes and round up to 40,
    // 5 pixels take 15 and round up to 16.
    const int row = (w * 3 + 3) & ~3;
    std::vector<std::uint8_t> b(54 + row * h, 0);
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The standard 54-byte header: file size at 2, data offset at 10, info header size 40 at 14,
    // width and height at 18 and 22, one plane and 24 bits per pixel.
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba p = f(x, y);
            // Picture row y is stored as file row h - 1 - y, so the top row ends up last.
            std::uint8_t* o = &b[54 + (h - 1 - y) * row + x * 3];
            o[0] = p.b;
            o[1] = p.g;
            o[2] = p.r;
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
}

// About one pixel in five, such as (0, 0), (1, 4) and (2, 3), is pure magenta, so a magenta key
// has pixels to turn transparent.
Rgba WithMagenta(int x, int y) { return (x + y) % 5 == 0 ? Rgba{255, 0, 255, 255} : Pattern(x, y); }

// The reader's picture in RGB565: key-coloured (alpha 0) pixels as `key565`.
void ExpectSurfaceIsPicture(const Rgb565Surface& s, const RgbaImage& picture, std::uint16_t key565) {
    ASSERT_EQ(s.width, picture.width);
    ASSERT_EQ(s.height, picture.height);
    for (int i = 0; i < picture.width * picture.height; ++i) {
        const std::uint8_t* p = picture.pixels.get() + i * 4;
        // Pixels the reader made transparent must hold the surface's key; every other pixel must
        // equal the reader's colour packed to RGB565.
        EXPECT_EQ(s.pixels[i], p[3] == 0 ? key565 : Pack565(p[0], p[1], p[2])) << i;
    }
}

using ImageFileTest = RenderTest;

TEST_F(ImageFileTest, SpritesLoadAsTheReadersPicturesInRgb565) {
    const std::string bmp = TempPath("sprite.bmp");
    WriteTestBmp(bmp, 13, 7, WithMagenta);
    // The key is set on the renderer as well as passed to the load, so both take magenta as
    // transparent.
    renderer->SetColourKey(0xFF00FF);
    ASSERT_EQ(renderer->LoadSpriteImage(12, bmp.c_str(), 0xFF00FF, 0), 1);
    RgbaImage picture;
    ASSERT_EQ(LoadBmpImage(picture, bmp.c_str(), 0xFF00FF), 1u);
    ExpectSurfaceIsPicture(SpriteSurface(12), picture, ToRgb565(0xFF00FF));
    EXPECT_EQ(SpriteSurface(12).hasTransparent, 1);
    EXPECT_EQ(renderer->sprites[12].imageWidth, 13);
    EXPECT_EQ(renderer->sprites[12].textureHeight, 7);

    // The same picture as a PNG (made by ImageMagick) reads the same.
    const std::string png = TempPath("sprite.png");
    ASSERT_EQ(std::system(("convert '" + bmp + "' '" + png + "'").c_str()), 0);
    ASSERT_EQ(renderer->LoadSpriteImage(13, png.c_str(), 0xFF00FF, 0), 1);
    RgbaImage pngPicture;
    ASSERT_EQ(LoadPngImage(pngPicture, png.c_str(), 0xFF00FF), 1u);
    ExpectSurfaceIsPicture(SpriteSurface(13), pngPicture, ToRgb565(0xFF00FF));
    // Two bytes per RGB565 pixel: the BMP and PNG loads must match byte for byte.
    EXPECT_EQ(0, std::memcmp(SpriteSurface(12).pixels, SpriteSurface(13).pixels, 13 * 7 * 2));

    // A file no reader takes leaves the slot empty.
    std::ofstream(TempPath("junk.bmp")) << "not a picture";
    EXPECT_EQ(renderer->LoadSpriteImage(12, TempPath("junk.bmp").c_str(), 0xFF00FF, 0), 0);
    EXPECT_EQ(renderer->LoadSpriteImage(13, TempPath("missing.png").c_str(), 0xFF00FF, 0), 0);
    // The failed load empties slot 12 even though it held a picture; its texture width reads -1.
    EXPECT_EQ(SpriteSurface(12).pixels, nullptr);
    EXPECT_EQ(renderer->sprites[12].textureWidth, -1);
    // Slot 70000 is refused outright.
    EXPECT_EQ(renderer->LoadSpriteImage(70000, bmp.c_str(), 0, 0), 0);
}

TEST_F(ImageFileTest, BackgroundsKeepEveryPixelAndDrawWhole) {
    const std::string bmp = TempPath("back.bmp");
    // The channels are cut to 8 bits, so x = 300 stores red 44; the check below masks with 255 in
    // the same way.
    WriteTestBmp(bmp, 400, 260, [](int x, int y) { return Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 255, 255}; });
    ASSERT_EQ(renderer->LoadBackground(3, bmp.c_str()), 1);
    const Rgb565Surface& b = Tables().backgrounds[3];
    EXPECT_EQ(b.width, 400);
    EXPECT_EQ(b.hasTransparent, 0);
    renderer->DrawBackground(3);
    const Page page = Back();
    // Sampling every 11th row and every 7th column covers the screen without checking each pixel;
    // the picture is larger than the screen and only its top-left part is drawn.
    for (int y = 0; y < H; y += 11)
        for (int x = 0; x < W; x += 7) EXPECT_EQ(page[y * W + x], Pack565(x & 255, y & 255, 255));
    EXPECT_EQ(renderer->LoadBackground(3, TempPath("none.bmp").c_str()), 0);
    EXPECT_EQ(Tables().backgrounds[3].pixels, nullptr);
}

TEST_F(ImageFileTest, FontKeyDecidesWhichPixelsAreTransparent) {
    const std::string bmp = TempPath("font.bmp");
    WriteTestBmp(bmp, 128, 64, [](int x, int y) {
        if (x % 8 == 0) return Rgba{0, 0, 0, 255};
        if (x % 8 == 1) return Rgba{255, 0, 255, 255};
        return Pattern(x % 32, y % 60);
    });
    ASSERT_EQ(renderer->LoadFontImage(2, bmp.c_str()), 1);
    const FontGlyphSet& font = Tables().fonts[2];
    EXPECT_EQ(font.glyphWidth, 8);
    // Column 0 of each 8-wide glyph is black, column 1 magenta; before a colour key is set,
    // magenta loads as itself.
    EXPECT_EQ(font.glyphs[65].pixels[0], 0x0000);
    EXPECT_EQ(font.glyphs[65].hasTransparent, 1);
    EXPECT_EQ(font.glyphs[65].pixels[1], Pack565(255, 0, 255));
    renderer->SetColourKey(0xFF00FF);
    ASSERT_EQ(renderer->LoadFontImage(2, bmp.c_str()), 1);
    // Magenta became transparent (stored as black, the glyph key); black is drawn
    // as black but matches the key as well, so it stays see-through too.
    EXPECT_EQ(font.glyphs[65].pixels[1], 0x0000);
    EXPECT_EQ(renderer->LoadFontImage(2, TempPath("nofont.bmp").c_str()), 0);
    // A failed font load leaves the slot with glyph width 0.
    EXPECT_EQ(font.glyphWidth, 0);
}

// The 8-bit channels the saved file must hold for an RGB565 pixel.
Rgba Expand(std::uint16_t p) {
    return {static_cast<std::uint8_t>((p >> 11) << 3), static_cast<std::uint8_t>(((p >> 5) & 0x3F) << 2),
            static_cast<std::uint8_t>((p & 0x1F) << 3), 255};
}

TEST_F(ImageFileTest, SavedSpritesDecodeToTheirPixels) {
    // Pixel (2, 3) is fully transparent, so the surface stores it as its key and the loop below
    // treats it apart.
    const RgbaImage image = MakeImage(9, 5, [](int x, int y) { return x == 2 && y == 3 ? Rgba{0, 0, 0, 0} : Pattern(x, y); });
    SetSprite(20, image);
    const Rgb565Surface& s = SpriteSurface(20);
    for (const char* name : {"saved.bmp", "saved.PNG"}) {
        const std::string path = TempPath(name);
        ASSERT_EQ(renderer->SaveSpriteToFile(20, path.c_str()), 1) << name;
        const std::vector<std::uint8_t> rgba = DecodeRgba(path);
        ASSERT_EQ(rgba.size(), 9u * 5 * 4) << name;
        // The format follows the extension whatever its case: "saved.PNG" is written as a PNG.
        const bool png = std::string(name).ends_with("PNG");
        for (int i = 0; i < 45; ++i) {
            const std::uint8_t* got = &rgba[i * 4];
            if (s.pixels[i] == s.key) {
                // The key pixel: transparent in a PNG, the default key colour in a BMP.
                if (png) {
                    EXPECT_EQ(got[3], 0) << name << " " << i;
                } else {
                    EXPECT_EQ(got[0], 0xFF);
                    EXPECT_EQ(got[1], 0x00);
                    EXPECT_EQ(got[2], 0x80);
                }
                continue;
            }
            const Rgba want = Expand(s.pixels[i]);
            EXPECT_EQ(got[0], want.r) << name << " " << i;
            EXPECT_EQ(got[1], want.g) << name << " " << i;
            EXPECT_EQ(got[2], want.b) << name << " " << i;
            EXPECT_EQ(got[3], 255) << name << " " << i;
        }
    }
    EXPECT_EQ(renderer->SaveSpriteToFile(21, TempPath("empty.bmp").c_str()), 0);
    EXPECT_EQ(renderer->SaveSpriteToFile(-1, TempPath("empty.bmp").c_str()), 0);
}

TEST_F(ImageFileTest, SavedScreenDecodesToTheBackBuffer) {
    // Each pixel gets a different 16-bit value (the product wraps), so most colour combinations
    // are met.
    for (int i = 0; i < W * H; ++i) display.backBuffer[i] = static_cast<std::uint16_t>(i * 37 + 11);
    const Page screen = Back();
    const std::string path = TempPath("screen.png");
    ASSERT_EQ(renderer->SaveScreenToFile(path.c_str()), 1);
    const std::vector<std::uint8_t> rgba = DecodeRgba(path);
    ASSERT_EQ(rgba.size(), static_cast<std::size_t>(W * H * 4));
    // A PNG marks transparent every pixel with the key's green and blue, whatever its
    // red (the key's own red is not 0).
    const Rgba key = Expand(0xF810);
    // Every 17th pixel is checked, enough to meet many values without decoding the whole screen
    // twice.
    for (int i = 0; i < W * H; i += 17) {
        const Rgba want = Expand(screen[i]);
        if (want.g == key.g && want.b == key.b) {
            EXPECT_EQ(rgba[i * 4 + 3], 0) << i;
            continue;
        }
        EXPECT_EQ(rgba[i * 4], want.r) << i;
        EXPECT_EQ(rgba[i * 4 + 1], want.g) << i;
        EXPECT_EQ(rgba[i * 4 + 2], want.b) << i;
    }
}

TEST_F(ImageFileTest, ProbeAnswersTheKeyAsTheScreenHoldsItAndRestoresThePixel) {
    // Alpha mode 100 selects the additive writer; the probe must still read back the key itself.
    display.SetAlphaMode(100);  // the probe ignores the additive writer
    EXPECT_EQ(renderer->ProbeColourKey(), 0xF8008000u);
    display.SetAlphaMode(0);
    // Once the plain writer is back, the screen must be blank again: the probe put back the pixel
    // it wrote.
    EXPECT_TRUE(SamePixels(Blank(), Back()));
    // Key 0 answers 0, so the probe cannot be telling black apart from no answer.
    renderer->SetColourKey(0);
    EXPECT_EQ(renderer->ProbeColourKey(), 0u);
    renderer->SetColourKey(0x00FF00);
    renderer->SetViewport2D(400, 400, 10, 10);  // probe point off the screen
    // The green 0xFF comes back as 0xFC because RGB565 keeps six bits of green, and moving the
    // viewport off the screen does not stop the probe.
    EXPECT_EQ(renderer->ProbeColourKey(), 0x00FC0000u);
}

TEST_F(ImageFileTest, SurfaceBmpRowsArePaddedToFourBytes) {
    Rgb565Surface s;
    s.CreateFromImage(MakeImage(5, 2, Pattern), 0x8000FF, nullptr);
    const std::string path = TempPath("five.bmp");
    ASSERT_EQ(WriteSurfaceBmp(s, path.c_str()), 1);
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    // 54 header bytes plus two rows of 5 * 3 = 15 bytes each padded to 16: 86 in all, and the size
    // field at 2 says the same.
    ASSERT_EQ(bytes.size(), 86u);
    EXPECT_EQ(bytes[2], 86);
    EXPECT_EQ(bytes[0x26], 0x10);  // 10000 pixels per metre, 0x2710
    // The bottom row first: pixel (0, 1) starts the data, blue first.
    const Rgba want = Expand(s.pixels[5]);
    EXPECT_EQ(bytes[54], want.b);
    EXPECT_EQ(bytes[55], want.g);
    EXPECT_EQ(bytes[56], want.r);
    // The 16th byte of the first stored row is padding and must be zero.
    EXPECT_EQ(bytes[54 + 15], 0);  // padding
    const std::vector<std::uint8_t> rgba = DecodeRgba(path);
    // Five by two pixels at four bytes each; the first decoded pixel is the top-left one, stored
    // in the file's second row.
    ASSERT_EQ(rgba.size(), 40u);
    EXPECT_EQ(rgba[0], Expand(s.pixels[0]).r);
    // A folder that does not exist: nothing written, 0 answered.
    testing::internal::CaptureStdout();
    EXPECT_EQ(WriteSurfaceBmp(s, TempPath("no/such/dir.bmp").c_str()), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("can't open out file"), std::string::npos);
}

// A save under a name that differs only in case from an existing picture replaces
// it: one file stays. Where no such picture exists, the save says it makes one.
TEST_F(ImageFileTest, SavesReplaceThePictureWhoseNameDiffersOnlyInCase) {
    SetSprite(20, MakeImage(9, 5, Pattern));
    const std::string folder = glintmaze_test::MakeFreshTempDir();
    struct Save { const char* existing; const char* given; std::function<std::uint8_t(const std::string&)> save; };
    const Save saves[] = {
        {"shot.png", "SHOT.png", [&](const std::string& p) { return renderer->SaveScreenToFile(p.c_str()); }},
        {"Sprite.Bmp", "sprite.bmp", [&](const std::string& p) { return renderer->SaveSpriteToFile(20, p.c_str()); }},
        {"surface.BMP", "Surface.bmp", [&](const std::string& p) { return WriteSurfaceBmp(SpriteSurface(20), p.c_str()); }},
    };
    for (const Save& s : saves) {
        // A file whose name differs from the given one only in case, with contents that are no
        // picture.
        glintmaze_test::WriteFile(folder + s.existing, "old picture");
        testing::internal::CaptureStdout();
        EXPECT_EQ(s.save(folder + s.given), 1) << s.given;
        std::string out = testing::internal::GetCapturedStdout();
        // The save must not report making a new file, and no file with the given name may appear;
        // the old file instead must now decode as a picture.
        EXPECT_EQ(out.find("ok, write mode"), std::string::npos) << s.given << "\n" << out;
        EXPECT_FALSE(glintmaze_test::FileExists(folder + s.given)) << s.given;
        EXPECT_EQ(DecodeRgba(folder + s.existing).empty(), false) << s.given;
        // The ".rgba" that DecodeRgba left behind and the file itself go, so the second save finds
        // no name to match.
        std::remove((folder + s.existing + ".rgba").c_str());
        std::remove((folder + s.existing).c_str());

        testing::internal::CaptureStdout();
        EXPECT_EQ(s.save(folder + s.given), 1) << s.given;
        out = testing::internal::GetCapturedStdout();
        // With nothing to replace, the save reports that it makes the file and writes it under the
        // given name.
        EXPECT_NE(out.find("ok, write mode - simply fopen now (1)\n"), std::string::npos) << s.given << "\n" << out;
        EXPECT_TRUE(glintmaze_test::FileExists(folder + s.given)) << s.given;
        std::remove((folder + s.given).c_str());
    }
    glintmaze_test::RemoveTree(folder);
}

}  // namespace
}  // namespace corvane::render_test
