// Texture upload, sprite and font slots, alpha masks and background slots on a real
// OpenGL context (Mesa under Xvfb), checked by reading textures and the screen back.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx2d/bmp_reader.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/render/gl_renderer.h"
#include "gfx2d/png_file.h"
#include "platform/desktop/render/texture_upload.h"
#include "tests/support/image_test_support.h"
#include "tests/platform/desktop/display_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

// A texture level as GL holds it: width x height RGBA texels, row 0 first.
struct Texels {
    // Width and height stay 0 when GL reports no such level, and the pixel buffer is then left
    // empty.
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // Packs the texel as 0xRRGGBBAA, the layout PixelAt also uses, so texels and picture pixels
    // compare as plain integers. Row y is the texture's own row, counted from its first stored
    // row; the tests show that row holds the picture's bottom row.
    std::uint32_t At(int x, int y) const {
        const std::uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
        return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }
};

// Binds the name on the active unit and leaves it bound there. The level's reported size decides
// how much is read back, so reading a missing level gives 0 x 0 rather than an error.
Texels ReadTexture(GLuint name, int level = 0) {
    Texels t;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &t.height);
    t.rgba.assign(static_cast<size_t>(t.width) * t.height * 4, 0);
    // Alignment 1 keeps rows tightly packed, so the index arithmetic in At holds for any width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // An absent level leaves the buffer empty, and data() is then not handed to GL.
    if (!t.rgba.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
    return t;
}

// Reads a parameter of the named texture; like ReadTexture, it changes the active unit's 2D
// binding to that name.
GLint TextureParameter(GLuint name, GLenum parameter) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &v);
    return v;
}

// The window's pixels, top row first, 0xRRGGBBAA with alpha forced to 0xFF.
struct Screen {
    // Width and height must match the size passed to ReadScreen, or At reads outside the buffer.
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint32_t At(int x, int y) const {
        // glReadPixels stores the bottom row first, so height - 1 - y turns a top-down y into its
        // stored row. Forcing the alpha byte keeps framebuffer alpha out of the comparisons.
        const std::uint8_t* p = rgba.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | 0xFF;
    }
};

// Reads from the window's lower-left corner; the tests pass the 320 x 240 size the fixture
// creates.
Screen ReadScreen(int w, int h) {
    Screen s{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 4)};
    // Tight packing for the same reason as in ReadTexture.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, s.rgba.data());
    return s;
}

// Images are read top row first, four bytes per pixel in R, G, B, A order, and packed the same way
// as Texels::At.
std::uint32_t PixelAt(const RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels.get() + (static_cast<size_t>(y) * image.width + x) * 4;
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Every pixel different: red from x, green from y, blue from both.
RgbaImage Gradient(int w, int h) {
    // For example, pixel (2, 1) gets red 74, green 53 and blue 2 x 7 + 11 = 25, so 0x4A3519FF.
    std::vector<std::uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(static_cast<std::uint32_t>((x * 37) & 0xFF) << 24 | ((y * 53) & 0xFF) << 16 |
                         ((x * 7 + y * 11) & 0xFF) << 8 | 0xFF);
    return image_test::MakeImage(w, h, px);
}

// Each test starts with a fresh 320 x 240 display and knows the context's texture size limit.
class TextureTest : public testing_support::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // CreateDisplay reports success as 1; the 320 x 240 size is what ReadScreen and
        // PaintQuarters assume.
        ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
        maxTexture = MaxTextureSize();
        // Later checks need textures 1024 wide, such as the 1024 x 128 texture made from a 640 x
        // 100 picture.
        ASSERT_GE(maxTexture, 1024);
    }
    std::string MakeFile(const std::string& name, const std::string& convertArguments) {
        const std::string path = image_test::TempPath(name);
        // The argument string ends in an output format such as PNG24:, so the quoted path is
        // appended straight after it as the output file.
        EXPECT_TRUE(image_test::Convert(convertArguments + "'" + path + "'")) << convertArguments;
        return path;
    }
    std::int32_t maxTexture = 0;
};

TEST_F(TextureTest, PowerOfTwoSizesWithRowsTurnedBottomUp) {
    GLuint name = 0;
    const RgbaImage one = image_test::MakeImage(1, 1, {0x11223344});
    // The arguments are the picture, the rectangle x, y, w, h, the texture name to set, an
    // optional second texture, and two flags that the later tests use for normal maps and fonts; 1
    // means success.
    ASSERT_EQ(UploadTexture(one, 0, 0, 0, 0, name, nullptr, 0, 0), 1);
    Texels t = ReadTexture(name);
    // Even a 1 x 1 picture gets a 2 x 2 texture.
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(t.At(0, 0), 0x11223344u);
    // Padding texels are checked only by alpha, because their colour may be filled in from opaque
    // neighbours.
    EXPECT_EQ(t.At(1, 1) & 0xFF, 0u);

    // 3 x 5: a 4 x 8 texture, picture row 4 in texture row 0.
    const RgbaImage picture = Gradient(3, 5);
    ASSERT_EQ(UploadTexture(picture, 0, 0, 0, 0, name, nullptr, 0, 0), 1);
    t = ReadTexture(name);
    ASSERT_EQ(t.width, 4);
    ASSERT_EQ(t.height, 8);
    // Inside the picture, texture row y holds picture row 4 - y; everything beyond column 2 or row
    // 4 is transparent padding.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) {
            if (x < 3 && y < 5)
                EXPECT_EQ(t.At(x, y), PixelAt(picture, x, 4 - y)) << x << "," << y;
            else
                EXPECT_EQ(t.At(x, y) & 0xFF, 0u) << x << "," << y;
        }
    // Without the font flag the texture filters linearly and repeats.
    EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(name, GL_TEXTURE_WRAP_S), GL_REPEAT);

    // A rectangle: its own bottom row lands in texture row 0.
    const RgbaImage big = Gradient(7, 9);
    // The rectangle x 2, y 3, 3 x 4 covers picture columns 2 to 4 and rows 3 to 6. Its 3 x 4 size
    // rounds up to 4 x 4, texel (0, 0) is picture (2, 6), and column 3 is padding.
    ASSERT_EQ(UploadTexture(big, 2, 3, 3, 4, name, nullptr, 0, 0), 1);
    t = ReadTexture(name);
    ASSERT_EQ(t.width, 4);
    ASSERT_EQ(t.height, 4);
    EXPECT_EQ(t.At(0, 0), PixelAt(big, 2, 6));
    EXPECT_EQ(t.At(2, 3), PixelAt(big, 4, 3));
    EXPECT_EQ(t.At(3, 0) & 0xFF, 0u);
    // Width and height 0 reach to the picture's edges.
    ASSERT_EQ(UploadTexture(big, 5, 7, 0, 0, name, nullptr, 0, 0), 1);
    t = ReadTexture(name);
    // From (5, 7) a width and height of 0 reach the 7 x 9 picture's edges, giving 7 - 5 = 2
    // columns and 9 - 7 = 2 rows.
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(t.At(0, 0), PixelAt(big, 5, 8));
    EXPECT_EQ(t.At(1, 1), PixelAt(big, 6, 7));
}

TEST_F(TextureTest, EmptyRectangleMakesNothing) {
    const RgbaImage picture = Gradient(4, 4);
    // GLuint and std::uint32_t name the same texture handle here.
    std::uint32_t name = 0;
    ASSERT_EQ(UploadTexture(picture, 0, 0, 0, 0, name, nullptr, 0, 0), 1);
    const std::uint32_t before = name;
    // x = 4 on a 4-wide picture leaves no columns, so nothing is made and 0 is returned.
    EXPECT_EQ(UploadTexture(picture, 4, 0, 0, 0, name, nullptr, 0, 0), 0);
    EXPECT_EQ(UploadTexture(picture, 0, 0, -3, 2, name, nullptr, 0, 0), 0);
    RgbaImage empty;
    EXPECT_EQ(UploadTexture(empty, 0, 0, 0, 0, name, nullptr, 0, 0), 0);
    // None of the refused calls touches the name or the texture it holds.
    EXPECT_EQ(name, before);
    EXPECT_TRUE(glIsTexture(before));
    // The replaced name is deleted.
    ASSERT_EQ(UploadTexture(picture, 0, 0, 0, 0, name, nullptr, 0, 0), 1);
    // The old name may only still exist if GL handed the same number out again for the new
    // texture.
    EXPECT_FALSE(glIsTexture(before) && before != name);
}

TEST_F(TextureTest, ColourBleedsUnderTransparentTexels) {
    constexpr std::uint32_t red = 0xFF0000FF, blue = 0x0000FFFF;
    // 6 x 6 in an 8 x 8 texture: picture (x, y) is texel (x, 5 - y).
    std::vector<std::uint32_t> px(36, 0);
    // Picture pixels are indexed y * 6 + x.
    px[2 * 6 + 1] = red;   // picture (1, 2): texel (1, 3)
    px[2 * 6 + 3] = blue;  // picture (3, 2): texel (3, 3)
    const RgbaImage picture = image_test::MakeImage(6, 6, px);
    GLuint name = 0;
    ASSERT_EQ(UploadTexture(picture, 0, 0, 0, 0, name, nullptr, 0, 0), 1);
    Texels t = ReadTexture(name);
    ASSERT_EQ(t.width, 8);
    EXPECT_EQ(t.At(1, 3), red);
    // A transparent texel beside opaque ones takes their colour but keeps alpha 0, so linear
    // filtering at a sprite's edge does not pull in black.
    EXPECT_EQ(t.At(0, 3), 0xFF000000u);  // next to red only: red, still transparent
    EXPECT_EQ(t.At(1, 4), 0xFF000000u);
    // Red 255 and blue 255 from the two sides average to 127 each, with 0x7F in both the red and
    // the blue byte.
    EXPECT_EQ(t.At(2, 3), 0x7F007F00u);  // between red and blue: their mean
    // Texel (4, 2) touches blue only diagonally, at (3, 3), so diagonal neighbours count too.
    EXPECT_EQ(t.At(4, 2), 0x0000FF00u);
    EXPECT_EQ(t.At(6, 3), 0u);           // no opaque neighbour: black
    EXPECT_EQ(t.At(7, 7), 0u);

    // Opaque texels in the texture's outermost rows and columns never count.
    std::vector<std::uint32_t> corner(16, 0);
    // In a 4 x 4 texture, picture row 0 is texel row 3, the top row.
    corner[0] = red;  // picture (0, 0): texel (0, 3), in the top row and left column
    const RgbaImage border = image_test::MakeImage(4, 4, corner);
    ASSERT_EQ(UploadTexture(border, 0, 0, 0, 0, name, nullptr, 0, 0), 1);
    t = ReadTexture(name);
    EXPECT_EQ(t.At(0, 3), red);
    // The diagonal neighbour (1, 2) and the side neighbour (1, 3) both stay black and transparent,
    // because their only opaque neighbour sits on the border.
    EXPECT_EQ(t.At(1, 2), 0u);
    EXPECT_EQ(t.At(1, 3), 0u);

    // Font textures are not bled, and filter to the nearest texel.
    ASSERT_EQ(UploadTexture(picture, 0, 0, 0, 0, name, nullptr, 0, 1), 1);
    // The font flag, the last argument, switches bleeding off, so the red texel's neighbours stay
    // all zero.
    t = ReadTexture(name);
    EXPECT_EQ(t.At(1, 3), red);
    EXPECT_EQ(t.At(0, 3), 0u);
    EXPECT_EQ(t.At(2, 3), 0u);
    EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
}

TEST_F(TextureTest, SecondTextureIsASquaredMipmapChain) {
    // 4 x 2 squares to 2 x 2 by averaging pairs across, (p + q) >> 1.
    const RgbaImage wide = image_test::MakeImage(
        4, 2, {0x0A0000FF, 0x150000FF, 0x640000FF, 0xC90000FF, 0x000000FF, 0xFF0000FF, 0x030000FF, 0x040000FF});
    // Passing a second name asks for the squared, mipmapped copy.
    GLuint name = 0, second = 0;
    ASSERT_EQ(UploadTexture(wide, 0, 0, 0, 0, name, &second, 0, 0), 1);
    ASSERT_NE(second, 0u);
    Texels level0 = ReadTexture(second, 0);
    ASSERT_EQ(level0.width, 2);
    ASSERT_EQ(level0.height, 2);
    // Level 0's row 0 is made from the picture's bottom row, where 0x00 and 0xFF average to 127
    // with the shift rounding down.
    EXPECT_EQ(level0.At(0, 0) >> 24, 127u);  // bottom row 0, 255
    EXPECT_EQ(level0.At(1, 0) >> 24, 3u);    // 3, 4
    EXPECT_EQ(level0.At(0, 1) >> 24, 15u);   // top row 10, 21
    EXPECT_EQ(level0.At(1, 1) >> 24, 150u);  // 100, 201
    // Level 1 of a 2 x 2 chain is the single sample at (0, 0), so it keeps that sample's 127.
    EXPECT_EQ(ReadTexture(second, 1).At(0, 0) >> 24, 127u);
    EXPECT_EQ(TextureParameter(second, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TextureParameter(second, GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    // 8 x 8, texel red 20 x column, green 20 x row: the next level weighs
    // 4 : 2 : 2 : 1 over (2i, 2j), (2i + 1, 2j), (2i + 1, 2j + 2), (2i, 2j + 2).
    std::vector<std::uint32_t> px;
    // Texel row j is picture row 7 - j, so setting green to 20 x (7 - y) in the picture makes each
    // texel's green 20 x j, as the cases assume.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            px.push_back(static_cast<std::uint32_t>(20 * x) << 24 | static_cast<std::uint32_t>(20 * (7 - y)) << 16 | 0xFF);
    const RgbaImage grid = image_test::MakeImage(8, 8, px);
    ASSERT_EQ(UploadTexture(grid, 0, 0, 0, 0, name, &second, 0, 0), 1);
    // Level 1 of the 8 x 8 chain is 4 x 4; only red and green vary, and alpha must stay opaque.
    const Texels level1 = ReadTexture(second, 1);
    ASSERT_EQ(level1.width, 4);
    struct Case {
        int i, j;
        std::uint32_t red, green;
    };
    const Case cases[] = {
        {0, 0, 8, 13},     // (0 + 40 + 40 + 0) / 9, (0 + 0 + 80 + 40) / 9
        {1, 1, 48, 53},    // (160 + 120 + 120 + 40) / 9, (160 + 80 + 160 + 80) / 9
        {3, 0, 120, 13},   // right edge: (2 x 120 + 120) / 3, (0 + 40) / 3
        {0, 3, 6, 120},    // top edge: (2 x 0 + 20) / 3, (240 + 120) / 3
        {3, 3, 120, 120},  // corner: the one sample
    };
    for (const Case& c : cases) {
        EXPECT_EQ(level1.At(c.i, c.j) >> 24, c.red) << c.i << "," << c.j;
        EXPECT_EQ((level1.At(c.i, c.j) >> 16) & 0xFF, c.green) << c.i << "," << c.j;
        EXPECT_EQ(level1.At(c.i, c.j) & 0xFF, 255u);
    }
    // The chain ends with 1 x 1.
    EXPECT_EQ(ReadTexture(second, 3).width, 1);

    // 640 x 100: a 1024 x 128 texture; its copy is squared to 128 x 128, then halved
    // level by level down to 1 x 1.
    const RgbaImage sprite = Gradient(640, 100);
    // The 640 x 100 picture rounds up to 1024 x 128, and the second texture squares that to its
    // smaller side, 128.
    ASSERT_EQ(UploadTexture(sprite, 0, 0, 0, 0, name, &second, 0, 0), 1);
    EXPECT_EQ(ReadTexture(name).width, 1024);
    EXPECT_EQ(ReadTexture(name).height, 128);
    // Levels 0 to 7 run from 128 down to 1, halving each time.
    for (int level = 0, side = 128; side >= 1; ++level, side /= 2) {
        const Texels t = ReadTexture(second, level);
        EXPECT_EQ(t.width, side) << level;
        EXPECT_EQ(t.height, side) << level;
    }
}

TEST_F(TextureTest, NormalMapFlagFiltersTheUploadedTexels) {
    // A flat opaque height map that fills its texture: every normal points up.
    std::vector<std::uint32_t> px(16, 0x10206480);
    // The filter sees no height change anywhere, so each result is 0x7F in x and y (no slope),
    // 0xFF in z and the input's alpha 0x80.
    const RgbaImage flat = image_test::MakeImage(4, 4, px);
    GLuint name = 0, second = 0;
    ASSERT_EQ(UploadTexture(flat, 0, 0, 0, 0, name, &second, 1, 0), 1);
    const Texels t = ReadTexture(name);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(t.At(x, y), 0x7F7FFF80u) << x << "," << y;
    // The second texture is made from the filtered texels, not from the height map.
    EXPECT_EQ(ReadTexture(second, 0).At(2, 2), 0x7F7FFF80u);
}

TEST_F(TextureTest, SpritesLoadFromBmpAndPngFiles) {
    // Key colour 0x8000FF (red 255, blue 128) in the top-left pixel.
    const std::string bmp = MakeFile("s.bmp", "rose: -crop 13x7+20+12 +repage -fill '#FF0080' -draw 'point 0,0' "
                                              "-type truecolor -compress none BMP3:");
    // Both files are cut from ImageMagick's built-in rose image, so the same 13 x 7 picture is
    // checked in both formats.
    const std::string png = MakeFile("s.png", "rose: -crop 13x7+20+12 +repage -fill '#FF0080' -draw 'point 0,0' PNG24:");
    for (const std::string& path : {bmp, png}) {
        SCOPED_TRACE(path);
        // The slot is given the renderer's own sprite colour key, and the last argument 0 asks for
        // no normal map.
        ASSERT_EQ(renderer->LoadSpriteImage(5, path.c_str(), static_cast<std::int32_t>(renderer->spriteColourKey), 0), 1);
        const SpriteSlot& s = renderer->sprites[5];
        // 13 x 7 rounds up to a 16 x 8 texture, while the image size keeps the picture's own 13 x
        // 7.
        EXPECT_EQ(s.textureWidth, 16);
        EXPECT_EQ(s.textureHeight, 8);
        EXPECT_EQ(s.imageWidth, 13);
        EXPECT_EQ(s.imageHeight, 7);
        std::int32_t w = 0, h = 0;
        renderer->SpriteDimensions(5, w, h);
        EXPECT_EQ(w, 13);
        EXPECT_EQ(h, 7);
        ASSERT_NE(s.texture, 0u);
        ASSERT_NE(s.secondTexture, 0u);
        // ImageMagick's decoding is the reference for every pixel except the keyed corner.
        const image_test::Picture expected = image_test::ReadWithImageMagick(path);
        const Texels t = ReadTexture(s.texture);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                const std::uint8_t* e = expected.At(x, y);
                const std::uint32_t want = (x == 0 && y == 0) ? 0u
                                                              : static_cast<std::uint32_t>(e[0]) << 24 | e[1] << 16 |
                                                                    e[2] << 8 | 0xFF;
                if (want == 0u) {
                    // Keyed texels are checked by alpha only, since bleeding gives them a
                    // neighbour's colour.
                    EXPECT_EQ(t.At(x, 6 - y) & 0xFF, 0u);  // keyed out; its colour is bled
                } else {
                    // The 7-row picture sits bottom-up in the 8-row texture, so picture row y is
                    // texel row 6 - y.
                    EXPECT_EQ(t.At(x, 6 - y), want) << x << "," << y;
                }
            }
        EXPECT_EQ(ReadTexture(s.secondTexture, 0).width, 8);  // 16 x 8 squared
    }
}

TEST_F(TextureTest, FontSlotsAndTheFontColourKey) {
    // Black is the font key after construction; a set colour key replaces both keys.
    const std::string path = MakeFile("font.png", "-size 4x4 xc:black -fill white -draw 'point 1,1' "
                                                  "-fill lime -draw 'point 2,2' PNG24:");
    // Font number 3 lands in sprite slot kFirstFontSprite + 3.
    ASSERT_EQ(renderer->LoadFontImage(3, path.c_str()), 1);
    const SpriteSlot& f = renderer->sprites[kFirstFontSprite + 3];
    EXPECT_EQ(f.secondTexture, 0u);
    EXPECT_EQ(TextureParameter(f.texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    Texels t = ReadTexture(f.texture);
    // The 4 x 4 picture fills its texture, so picture row y is texel row 3 - y: (1, 1) becomes (1,
    // 2) and lime at (2, 2) becomes (2, 1).
    EXPECT_EQ(t.At(1, 2), 0xFFFFFFFFu);  // picture (1, 1)
    EXPECT_EQ(t.At(0, 0), 0u);           // black keyed out, not bled
    EXPECT_EQ(t.At(2, 1), 0x00FF00FFu);

    // After this, green is the key, so black now stays opaque and the lime texel is keyed out.
    renderer->SetColourKey(0x00FF00);
    ASSERT_EQ(renderer->LoadFontImage(3, path.c_str()), 1);
    t = ReadTexture(renderer->sprites[kFirstFontSprite + 3].texture);
    EXPECT_EQ(t.At(0, 0), 0x000000FFu);
    EXPECT_EQ(t.At(2, 1), 0u);

    // Any sprite number above 65503 loads as a font slot.
    ASSERT_EQ(renderer->LoadSpriteImage(65535, path.c_str(), -1, 1), 1);
    // The last argument asks for a normal map, but in a font slot none is made: the black texel
    // keeps its colour instead of becoming a normal.
    EXPECT_EQ(renderer->sprites[65535].secondTexture, 0u);
    EXPECT_EQ(ReadTexture(renderer->sprites[65535].texture).At(0, 0), 0x000000FFu);  // no normal map either
    // Font 32 and font -1 are refused, and so are sprite numbers outside 0 to 65535.
    EXPECT_EQ(renderer->LoadFontImage(32, path.c_str()), 0);
    EXPECT_EQ(renderer->LoadFontImage(-1, path.c_str()), 0);
    EXPECT_EQ(renderer->LoadSpriteImage(65536, path.c_str(), -1, 0), 0);
    EXPECT_EQ(renderer->LoadSpriteImage(-1, path.c_str(), -1, 0), 0);
}

TEST_F(TextureTest, AFailedLoadLeavesTheSlotFree) {
    const std::string path = MakeFile("ok.png", "-size 5x3 xc:red PNG24:");
    ASSERT_EQ(renderer->LoadSpriteImage(9, path.c_str(), -1, 0), 1);
    // A frame width is set by hand to show that a failed load keeps the frame grid.
    renderer->sprites[9].frameWidth = 2;
    const std::uint32_t oldTexture = renderer->sprites[9].texture;
    const std::string broken = image_test::TempPath("broken.png");
    glintmaze_test::WriteFile(broken, glintmaze_test::ReadFile(path).substr(0, 40));
    for (const std::string& bad : {broken, image_test::TempPath("missing.bmp")}) {
        ::testing::internal::CaptureStderr();
        // Both a PNG cut to its first 40 bytes and a missing file must fail. The loader's messages
        // on stderr are captured and thrown away.
        EXPECT_EQ(renderer->LoadSpriteImage(9, bad.c_str(), -1, 0), 0);
        ::testing::internal::GetCapturedStderr();
        const SpriteSlot& s = renderer->sprites[9];
        EXPECT_EQ(s.texture, 0u);
        EXPECT_EQ(s.secondTexture, 0u);
        // A texture size of -1 with image size 0 is how a free slot is described.
        EXPECT_EQ(s.textureWidth, -1);
        EXPECT_EQ(s.textureHeight, -1);
        EXPECT_EQ(s.imageWidth, 0);
        EXPECT_EQ(s.imageHeight, 0);
        EXPECT_EQ(s.frameWidth, 2);  // the frame grid survives
    }
    // The failed load also deleted the texture from the earlier successful load.
    EXPECT_FALSE(glIsTexture(oldTexture));
}

TEST_F(TextureTest, PicturesLargerThanATextureKeepTheirTopLeftPart) {
    if (maxTexture > 16384) GTEST_SKIP() << "texture size limit above the slots' range";
    // Seven columns wider than the limit; all bytes are 0xFF, so the picture is opaque white.
    const int w = maxTexture + 7;
    std::vector<std::uint8_t> bgra(static_cast<size_t>(w) * 3 * 4, 0xFF);
    const std::string path = image_test::TempPath("long.png");
    ASSERT_EQ(WritePngFile(path.c_str(), bgra.data(), w, 3), 1);
    ASSERT_EQ(renderer->LoadSpriteImage(2, path.c_str(), -1, 0), 1);
    const SpriteSlot& s = renderer->sprites[2];
    // The slot describes the texture as made, so drawn coordinates fit it.
    EXPECT_EQ(s.imageWidth, maxTexture);
    EXPECT_EQ(s.textureWidth, maxTexture);
    EXPECT_EQ(s.imageHeight, 3);
    EXPECT_EQ(s.textureHeight, 4);
    EXPECT_EQ(ReadTexture(s.texture).width, maxTexture);
}

TEST_F(TextureTest, AlphaMaskIsTheTexturesAlphaBottomRowFirst) {
    // The top row's alphas are 0x10, 0 and 0x30; the bottom row's are 0x40, 0x50 and 0.
    const RgbaImage picture = image_test::MakeImage(3, 2, {0xFF000010, 0, 0xFF000030, 0xFF000040, 0xFF000050, 0});
    // UploadTexture fills only the slot's texture name.
    ASSERT_EQ(UploadTexture(picture, 0, 0, 0, 0, renderer->sprites[4].texture, nullptr, 0, 0), 1);
    // The mask is sized from the slot's texture size, so the 4 x 2 that the 3 x 2 picture got is
    // set by hand.
    renderer->sprites[4].textureWidth = 4;
    renderer->sprites[4].textureHeight = 2;
    FetchAlphaMask(*renderer, 4);
    const std::uint8_t* mask = renderer->backend->alphaMasks[4].get();
    ASSERT_NE(mask, nullptr);
    // Texture row 0 (the picture's bottom row) comes first, and each row is padded with a
    // transparent fourth texel.
    const std::uint8_t expected[8] = {0x40, 0x50, 0, 0, 0x10, 0, 0x30, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(mask[i], expected[i]) << i;
    FetchAlphaMask(*renderer, 4);
    EXPECT_EQ(renderer->backend->alphaMasks[4].get(), mask);  // fetched once
    renderer->FreeSprite(4);
    EXPECT_EQ(renderer->backend->alphaMasks[4], nullptr);
    // After FreeSprite the slot holds no texture, so no mask is made.
    FetchAlphaMask(*renderer, 4);  // a free slot has nothing to read
    EXPECT_EQ(renderer->backend->alphaMasks[4], nullptr);
    // An out-of-table number only has to return without touching anything.
    FetchAlphaMask(*renderer, 70000);
}

// The quad the frame end draws: blending off, white, from the viewport's corner.
void DrawWithPlainState(OpenGLHalcyon& r, int n) {
    // With blending off and a white colour, the drawn texels replace the screen pixels unchanged
    // under the default modulate mode.
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    r.DrawBackground(n);
}

TEST_F(TextureTest, BackgroundFromAFileIsDrawnFromTheTopLeftCorner) {
    const std::string path = MakeFile("bg.png", "rose: -resize '320x240!' PNG24:");
    ASSERT_EQ(renderer->LoadBackground(0, path.c_str()), 1);
    const BackgroundSlot& b = renderer->backend->backgrounds[0];
    EXPECT_EQ(b.tileColumns, 1);
    EXPECT_EQ(b.tileRows, 1);
    // A 320 x 240 picture fits one 512 x 512 tile; the per-tile arrays are indexed i * 8 + j.
    EXPECT_EQ(b.tileTextureWidth[0], 512);
    EXPECT_EQ(b.tileImageHeight[0], 512);
    const Texels tile = ReadTexture(b.tileTextures[0][0]);
    ASSERT_EQ(tile.width, 512);
    ASSERT_EQ(tile.height, 512);

    const image_test::Picture picture = image_test::ReadWithImageMagick(path);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawWithPlainState(*renderer, 0);
    const Screen screen = ReadScreen(320, 240);
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* e = picture.At(x, y);
            const std::uint32_t want = static_cast<std::uint32_t>(e[0]) << 24 | e[1] << 16 | e[2] << 8 | 0xFF;
            // Every mismatch is counted, but only the first four are reported.
            if (screen.At(x, y) != want && ++wrong < 5) ADD_FAILURE() << x << "," << y << ": " << std::hex << screen.At(x, y);
            // The picture's top row is the tile's top row.
            if (tile.At(x, 511 - y) != want && ++wrong < 5) ADD_FAILURE() << "tile " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
    // Back to the 2D state: alpha test on, texturing off, the last tile filters as sprites do.
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(lastBoundSprite, -1);
    EXPECT_EQ(TextureParameter(b.tileTextures[0][0], GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    // The filter is set at each draw from the current smoothing, so the next draw switches the
    // tile to nearest.
    renderer->backend->smoothing = 0;
    DrawWithPlainState(*renderer, 0);
    EXPECT_EQ(TextureParameter(b.tileTextures[0][0], GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(TextureTest, LargeBackgroundsAreCutIntoTiles) {
    const std::string path = MakeFile("big.png", "rose: -resize '1100x600!' PNG24:");
    ASSERT_EQ(renderer->LoadBackground(2, path.c_str()), 1);
    const BackgroundSlot& b = renderer->backend->backgrounds[2];
    ASSERT_EQ(b.tileColumns, 3);
    ASSERT_EQ(b.tileRows, 2);
    // The reader's own decoding (checked against ImageMagick elsewhere) is the reference.
    RgbaImage picture;
    // The key -1 passed to LoadPngImage here returns 1u on success.
    ASSERT_EQ(LoadPngImage(picture, path.c_str(), -1), 1u);
    auto want = [&](int x, int y) { return PixelAt(picture, x, y); };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
            const Texels tile = ReadTexture(b.tileTextures[i][j]);
            ASSERT_EQ(tile.width, 512);
            EXPECT_EQ(b.tileTextureWidth[i * 8 + j], 512);
            // Corners of the tile's picture part; beyond the picture the tile is transparent.
            const int x0 = 512 * i, y0 = 512 * j;
            // The last tile column holds picture columns 1024 to 1099, 76 texels wide; the last
            // row of tiles holds rows 512 to 599, 88 texels high. The texel just past each is
            // transparent.
            const int x1 = std::min(x0 + 511, 1099), y1 = std::min(y0 + 511, 599);
            EXPECT_EQ(tile.At(0, 511), want(x0, y0));
            EXPECT_EQ(tile.At(x1 - x0, 511 - (y1 - y0)), want(x1, y1));
            if (x1 - x0 < 511) {
                EXPECT_EQ(tile.At(x1 - x0 + 1, 511) & 0xFF, 0u);
            }
            if (y1 - y0 < 511) {
                EXPECT_EQ(tile.At(0, 511 - (y1 - y0) - 1) & 0xFF, 0u);
            }
        }

    // Drawn shifted so that the screen shows the picture around the tile corners at
    // (512, 512): the tiles meet without a seam.
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Shifting by (-400, -300) puts picture pixel (400, 300) at screen (0, 0), so the screen
    // crosses the tile borders at picture x 512 and y 512.
    glTranslatef(-400, -300, 0);
    DrawWithPlainState(*renderer, 2);
    glPopMatrix();
    const Screen screen = ReadScreen(320, 240);
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 300; ++x)
            if (screen.At(x, y) != want(x + 400, y + 300) && ++wrong < 5) ADD_FAILURE() << x + 400 << "," << y + 300;
    EXPECT_EQ(wrong, 0);
}

TEST_F(TextureTest, BackgroundNeedingMoreThanEightTilesIsRefused) {
    // 600 x 20 needs two tile columns and one row, so tiles [0][0] and [1][0] exist.
    const std::string ok = MakeFile("ok.png", "-size 600x20 xc:red PNG24:");
    ASSERT_EQ(renderer->LoadBackground(1, ok.c_str()), 1);
    const BackgroundSlot before = renderer->backend->backgrounds[1];
    // 4097 pixels need 9 tiles of 512 in one direction, one more than the 8 allowed.
    const std::string wide = MakeFile("wide.png", "-size 4097x10 xc:blue PNG24:");
    const std::string tall = MakeFile("tall.png", "-size 10x4097 xc:blue PNG24:");
    for (const std::string& path : {wide, tall, image_test::TempPath("missing.png")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(renderer->LoadBackground(1, path.c_str()), 0);
        const BackgroundSlot& b = renderer->backend->backgrounds[1];
        EXPECT_EQ(b.tileColumns, before.tileColumns);
        EXPECT_EQ(b.tileRows, before.tileRows);
        EXPECT_EQ(b.tileTextures[0][0], before.tileTextures[0][0]);
        EXPECT_EQ(b.tileTextures[1][0], before.tileTextures[1][0]);
        // A refused load keeps the old tiles alive.
        EXPECT_TRUE(glIsTexture(b.tileTextures[1][0]));
    }
    // Exactly 8 x 8 tiles is fine.
    const std::string most = MakeFile("most.png", "-size 4096x4096 xc:green PNG24:");
    // 4096 is exactly 8 x 512.
    ASSERT_EQ(renderer->LoadBackground(1, most.c_str()), 1);
    EXPECT_EQ(renderer->backend->backgrounds[1].tileColumns, 8);
    EXPECT_EQ(renderer->backend->backgrounds[1].tileRows, 8);
    // The earlier tile [1][0] is deleted unless GL reused its number for the new one.
    EXPECT_FALSE(glIsTexture(before.tileTextures[1][0]) && before.tileTextures[1][0] != renderer->backend->backgrounds[1].tileTextures[1][0]);
    // Background slots run from 0 to 7.
    EXPECT_EQ(renderer->LoadBackground(8, ok.c_str()), 0);
    EXPECT_EQ(renderer->LoadBackground(-1, ok.c_str()), 0);
}

// Four coloured quarters on the screen.
void PaintQuarters() {
    // GL counts scissor rows from the bottom, so quarter 0 (red) is the lower-left, green the
    // lower-right, blue the upper-left and yellow the upper-right.
    glEnable(GL_SCISSOR_TEST);
    const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    for (int q = 0; q < 4; ++q) {
        glScissor((q % 2) * 160, (q / 2) * 120, 160, 120);
        glClearColor(colours[q][0], colours[q][1], colours[q][2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glScissor(17, 33, 1, 1);  // one odd pixel to find the orientation by
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // The clear colour goes back to black, so later clears in the tests give black.
    glClearColor(0, 0, 0, 1);
}

TEST_F(TextureTest, GrabbedBackgroundHoldsTheScreenAndReusesItsTile) {
    PaintQuarters();
    const Screen painted = ReadScreen(320, 240);
    renderer->GrabBackground(3);
    const BackgroundSlot& b = renderer->backend->backgrounds[3];
    ASSERT_EQ(b.tileColumns, 1);
    ASSERT_EQ(b.tileRows, 1);
    EXPECT_EQ(b.tileTextureWidth[0], 512);
    EXPECT_EQ(b.tileImageWidth[0], 320);
    EXPECT_EQ(b.tileImageHeight[0], 240);
    const std::uint32_t tileName = b.tileTextures[0][0];
    const Texels tile = ReadTexture(tileName);
    ASSERT_EQ(tile.width, 512);
    // The screen lands bottom-up in the tile's lower-left corner.
    EXPECT_EQ(tile.At(17, 33) | 0xFF, 0xFFFFFFFFu);
    // Alpha is ORed away because only the colour is compared. The grab keeps GL's bottom-up rows,
    // so texel (x, y) is the pixel at GL (x, y).
    EXPECT_EQ(tile.At(0, 0) | 0xFF, 0xFF0000FFu);
    EXPECT_EQ(tile.At(319, 239) | 0xFF, 0xFFFF00FFu);

    // Drawn back over a cleared screen, it gives the screen it was grabbed from.
    glClear(GL_COLOR_BUFFER_BIT);
    // The redraw must match the painted screen byte for byte, white pixel included.
    DrawWithPlainState(*renderer, 3);
    const Screen redrawn = ReadScreen(320, 240);
    EXPECT_EQ(redrawn.rgba, painted.rgba);

    renderer->GrabBackground(3);
    // A second grab of the same size writes into the existing tile.
    EXPECT_EQ(renderer->backend->backgrounds[3].tileTextures[0][0], tileName);
}

TEST_F(TextureTest, GrabReleasesTilesOutsideItsGrid) {
    const std::string path = MakeFile("big.png", "-size 1100x600 xc:red PNG24:");
    ASSERT_EQ(renderer->LoadBackground(0, path.c_str()), 1);
    const BackgroundSlot before = renderer->backend->backgrounds[0];
    // The grab needs one tile, so the other five of the 3 x 2 grid are deleted and zeroed.
    renderer->GrabBackground(0);
    const BackgroundSlot& b = renderer->backend->backgrounds[0];
    EXPECT_EQ(b.tileColumns, 1);
    EXPECT_EQ(b.tileRows, 1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            if (i == 0 && j == 0) continue;
            EXPECT_EQ(b.tileTextures[i][j], 0u);
            EXPECT_FALSE(glIsTexture(before.tileTextures[i][j])) << i << "," << j;
        }
    // The first tile was 512 x 512 already: it is reused.
    EXPECT_EQ(b.tileTextures[0][0], before.tileTextures[0][0]);
}

TEST_F(TextureTest, FreedBackgroundDrawsNothing) {
    const std::string path = MakeFile("bg.png", "-size 50x40 xc:red PNG24:");
    ASSERT_EQ(renderer->LoadBackground(5, path.c_str()), 1);
    const std::uint32_t tile = renderer->backend->backgrounds[5].tileTextures[0][0];
    renderer->FreeBackground(5);
    EXPECT_FALSE(glIsTexture(tile));
    EXPECT_EQ(renderer->backend->backgrounds[5].tileColumns, 0);
    // The screen is cleared to blue so that a freed background drawing nothing shows as untouched
    // blue.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    DrawWithPlainState(*renderer, 5);
    EXPECT_EQ(ReadScreen(320, 240).At(10, 10), 0x0000FFFFu);
    // Out-of-range slots only have to return, both for drawing and for freeing.
    renderer->DrawBackground(9);
    renderer->FreeBackground(-2);
}

}  // namespace
}  // namespace corvane
