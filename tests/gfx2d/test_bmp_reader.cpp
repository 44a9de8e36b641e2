// The BMP reader against files written by ImageMagick and against hand-made and
// damaged files.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/bmp_reader.h"
#include "tests/support/image_test_support.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace bmp_reader_test {

using image_test::GetU16;
using image_test::GetU32;
using image_test::PutU16;
using image_test::PutU32;
using image_test::SetU32;

// A 29 x 11 part of ImageMagick's built-in rose: odd width, so every depth pads.
const char* const kSource = "rose: -crop 29x11+20+12 +repage";

// An output form: its name names the temp file and the trace, its options follow kSource in the
// convert command, and headerSize and bits are what the written file must hold.
struct Form {
    const char* name;
    const char* options;
    std::uint32_t headerSize;
    std::uint32_t bits;
};

// These are the core 12-byte header (BMP2:) and the 40-byte info header (BMP3:) at each depth, all
// uncompressed. Only the 40-byte form carries 32 bits, with alpha set to half.
const Form kForms[] = {
    {"bmp2-1", "-type bilevel -compress none BMP2:", 12, 1},
    {"bmp2-4", "-colors 12 -type palette -compress none BMP2:", 12, 4},
    {"bmp2-8", "-colors 120 -type palette -compress none BMP2:", 12, 8},
    {"bmp2-24", "-type truecolor -compress none BMP2:", 12, 24},
    {"bmp3-1", "-type bilevel -compress none BMP3:", 40, 1},
    {"bmp3-4", "-colors 12 -type palette -compress none BMP3:", 40, 4},
    {"bmp3-8", "-colors 120 -type palette -compress none BMP3:", 40, 8},
    {"bmp3-24", "-type truecolor -compress none BMP3:", 40, 24},
    {"bmp3-32", "-alpha set -channel A -evaluate set 50% +channel -define bmp3:alpha=true -compress none BMP3:", 40,
     32},
};

// EXPECT_TRUE is used because a gtest ASSERT cannot be used in a function that returns a value.
// The path is returned even if conversion failed, so the caller's size and header checks catch it.
std::string MakeForm(const Form& f) {
    const std::string path = image_test::TempPath(std::string(f.name) + ".bmp");
    EXPECT_TRUE(image_test::Convert(std::string(kSource) + " " + f.options + "'" + path + "'")) << f.name;
    return path;
}

// The same picture stored top row first: negative height, rows reversed.
std::string TopDownCopy(const std::string& bytes) {
    std::string out = bytes;
    // Offsets of the data start, width, height and bit count in the 40-byte header layout; this is
    // only called on BMP3 forms.
    const std::uint32_t offset = GetU32(bytes, 10);
    const std::int32_t width = static_cast<std::int32_t>(GetU32(bytes, 18));
    const std::int32_t height = static_cast<std::int32_t>(GetU32(bytes, 22));
    const std::uint32_t bits = GetU16(bytes, 28);
    // Rows are padded to whole 32-bit words. For example, 29 pixels at 24 bits is 696 bits, (696 +
    // 31) / 32 = 22 words, so the stride is 88 bytes; at 1 bit it is 4 bytes.
    const size_t stride = (bits * width + 31) / 32 * 4;
    for (std::int32_t r = 0; r < height; ++r)
        out.replace(offset + r * stride, stride, bytes.substr(offset + (height - 1 - r) * stride, stride));
    // A negative height is what marks the rows as stored top row first.
    SetU32(out, 22, static_cast<std::uint32_t>(-height));
    return out;
}

TEST(BmpReader, DecodesEveryFormImageMagickWrites) {
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.name);
        const std::string path = MakeForm(f);
        const std::string bytes = glintmaze_test::ReadFile(path);
        ASSERT_GT(bytes.size(), 30u);
        // The file really is of the form this case is about.
        ASSERT_EQ(GetU32(bytes, 14), f.headerSize);
        // In the 12-byte header, width and height are 16-bit, so the bit count sits at 24 instead
        // of 28.
        ASSERT_EQ(GetU16(bytes, f.headerSize == 12 ? 24 : 28), f.bits);
        if (f.headerSize == 40) {
            // Field 30 is the compression; 0 means raw rows.
            ASSERT_EQ(GetU32(bytes, 30), 0u) << "compressed";
        }

        RgbaImage image;
        // A result of 1 means the file was read; key -1 leaves every pixel opaque, as the
        // colour-key test shows. An empty string from CompareImage means the two pictures match.
        ASSERT_EQ(LoadBmpImage(image, path.c_str(), -1), 1u);
        EXPECT_EQ(image_test::CompareImage(image, image_test::ReadWithImageMagick(path), false), "");
    }
}

TEST(BmpReader, TopDownFilesShowTheirFirstRowAtTheTop) {
    for (const Form& f : kForms) {
        if (f.headerSize != 40) continue;  // only the 40-byte header has a sign
        SCOPED_TRACE(f.name);
        const std::string path = MakeForm(f);
        const std::string topDown = image_test::TempPath(std::string("td-") + f.name + ".bmp");
        glintmaze_test::WriteFile(topDown, TopDownCopy(glintmaze_test::ReadFile(path)));

        RgbaImage fromBottomUp, fromTopDown;
        ASSERT_EQ(LoadBmpImage(fromBottomUp, path.c_str(), -1), 1u);
        ASSERT_EQ(LoadBmpImage(fromTopDown, topDown.c_str(), -1), 1u);
        EXPECT_EQ(image_test::CompareImage(fromTopDown, image_test::ReadWithImageMagick(topDown), false), "");
        // Capacities are compared first so that the memcmp covers the same number of bytes in both
        // buffers.
        ASSERT_EQ(fromTopDown.capacity, fromBottomUp.capacity);
        EXPECT_EQ(0, std::memcmp(fromTopDown.pixels.get(), fromBottomUp.pixels.get(), fromTopDown.capacity));
    }
}

// Hand-made files: 40-byte header with palette entries (blue, green, red, 0) and rows.
std::string Bmp40(std::int32_t width, std::int32_t height, std::uint16_t bits, const std::string& palette,
                  const std::string& rows) {
    // The 14-byte file header and the 40-byte info header make 54 bytes, so the palette starts at
    // 54 and the rows at 54 plus the palette size. The fields are written in order: file size,
    // reserved, data offset.
    std::string s = "BM";
    PutU32(s, static_cast<std::uint32_t>(54 + palette.size() + rows.size()));
    PutU32(s, 0);
    PutU32(s, static_cast<std::uint32_t>(54 + palette.size()));
    PutU32(s, 40);
    PutU32(s, static_cast<std::uint32_t>(width));
    // Height is written as a signed value cast to 32 bits, so callers can pass a negative height
    // for a top-down file.
    PutU32(s, static_cast<std::uint32_t>(height));
    PutU16(s, 1);
    PutU16(s, bits);
    // These are the six fields after the bit count, all zero; the first of them is the
    // compression, so files are uncompressed unless a test patches offset 30.
    for (int i = 0; i < 6; ++i) PutU32(s, 0);
    return s + palette + rows;
}

// 12-byte header; the palette holds 3-byte entries.
std::string Bmp12(std::uint16_t width, std::uint16_t height, std::uint16_t bits, const std::string& palette,
                  const std::string& rows) {
    // 14 + 12 = 26 bytes of headers. Width and height are unsigned 16-bit here, so this form has
    // no top-down sign.
    std::string s = "BM";
    PutU32(s, static_cast<std::uint32_t>(26 + palette.size() + rows.size()));
    PutU32(s, 0);
    PutU32(s, static_cast<std::uint32_t>(26 + palette.size()));
    PutU32(s, 12);
    PutU16(s, width);
    PutU16(s, height);
    PutU16(s, 1);
    PutU16(s, bits);
    return s + palette + rows;
}

// Palette entries are stored blue, green, red; the 40-byte header's entries carry a fourth zero
// byte.
std::string Entry4(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {char(b), char(g), char(r), 0}; }
std::string Entry3(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {char(b), char(g), char(r)}; }

// 0xRRGGBBAA of pixel (x, y).
std::uint32_t PixelAt(const RgbaImage& image, int x, int y) {
    // Pixels are row-major, 4 bytes each, read as R, G, B, A, and packed so that opaque red is
    // 0xFF0000FF.
    const std::uint8_t* p = image.pixels.get() + (static_cast<size_t>(y) * image.width + x) * 4;
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Every call rewrites the same temp file, so a path is only good until the next call.
RgbaImage LoadBytes(const std::string& bytes, std::int32_t key = -1, std::uint32_t* result = nullptr) {
    const std::string path = image_test::TempPath("hand.bmp");
    glintmaze_test::WriteFile(path, bytes);
    RgbaImage image;
    const std::uint32_t r = LoadBmpImage(image, path.c_str(), key);
    if (result) *result = r;
    return image;
}

TEST(BmpReader, PixelLayoutsWithinARow) {
    const std::string twoColours = Entry4(0, 0, 255) + Entry4(255, 0, 0);
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += Entry4(static_cast<std::uint8_t>(i * 16), 7, 9);
    {
        SCOPED_TRACE("1 bit: most significant bit first");
        // Entry 0 is blue and entry 1 is red. 0x80 sets only the top bit, so pixel 0 is red and
        // pixels 1 to 7 are blue. Each row is padded to 4 bytes.
        const RgbaImage image = LoadBytes(Bmp40(8, 1, 1, twoColours, std::string("\x80\0\0\0", 4)));
        ASSERT_EQ(image.width, 8);
        EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0000FFu);
        for (int x = 1; x < 8; ++x) EXPECT_EQ(PixelAt(image, x, 0), 0x0000FFFFu) << x;
    }
    {
        SCOPED_TRACE("4 bits: high nibble first");
        // Entry i has red i * 16. In 0x1F, the high nibble 1 gives red 0x10 and the low nibble 15
        // gives 0xF0; the next byte gives index 0, red 0.
        const RgbaImage image = LoadBytes(Bmp40(4, 1, 4, sixteen, std::string("\x1F\x00\0\0", 4)));
        ASSERT_EQ(image.width, 4);
        EXPECT_EQ(PixelAt(image, 0, 0), 0x100709FFu);
        EXPECT_EQ(PixelAt(image, 1, 0), 0xF00709FFu);
        EXPECT_EQ(PixelAt(image, 2, 0), 0x000709FFu);
    }
    {
        SCOPED_TRACE("32 bits: the fourth byte is ignored");
        // Bytes are read as blue, green, red; the 0x7F in the second pixel still comes out as
        // alpha FF.
        const RgbaImage image = LoadBytes(Bmp40(2, 1, 32, "", std::string("\x01\x02\x03\x00\x04\x05\x06\x7F", 8)));
        EXPECT_EQ(PixelAt(image, 0, 0), 0x030201FFu);
        EXPECT_EQ(PixelAt(image, 1, 0), 0x060504FFu);
    }
    {
        SCOPED_TRACE("24 bits, 3 wide: 12-byte stride");
        std::string rows;
        // 3 pixels of 3 bytes is 9, padded to 12. With a positive height the first stored row is
        // the bottom one, image row 1.
        rows += std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\0\0\0", 12);  // bottom row
        rows += std::string("\x11\x12\x13\x14\x15\x16\x17\x18\x19\0\0\0", 12);  // top row
        const RgbaImage image = LoadBytes(Bmp40(3, 2, 24, "", rows));
        EXPECT_EQ(PixelAt(image, 0, 0), 0x131211FFu);
        EXPECT_EQ(PixelAt(image, 2, 0), 0x191817FFu);
        EXPECT_EQ(PixelAt(image, 0, 1), 0x030201FFu);
        // Height -2: the first stored row is the top row.
        const RgbaImage topDown = LoadBytes(Bmp40(3, -2, 24, "", rows));
        EXPECT_EQ(PixelAt(topDown, 0, 0), 0x030201FFu);
        EXPECT_EQ(PixelAt(topDown, 0, 1), 0x131211FFu);
    }
}

TEST(BmpReader, CompressedFilesAreRefused) {
    {
        SCOPED_TRACE("ImageMagick's run-length encoded 8-bit form");
        const std::string path = image_test::TempPath("rle8.bmp");
        ASSERT_TRUE(image_test::Convert(std::string(kSource) + " -colors 120 -type palette -compress RLE BMP3:'" +
                                        path + "'"));
        ASSERT_EQ(GetU32(glintmaze_test::ReadFile(path), 30), 1u);
        RgbaImage image;
        EXPECT_EQ(LoadBmpImage(image, path.c_str(), -1), 0u);
        // ORing width and height checks that both are zero in one comparison.
        EXPECT_EQ(image.width | image.height, 0);
    }
    // Hand-made: the rows would pass as raw rows of the depth, the compression field
    // says otherwise (1 RLE8, 2 RLE4, 4 JPEG, 5 PNG, 3 bit fields on a palette).
    struct Case {
        std::uint16_t bits;
        std::uint32_t compression;
    };
    std::string palette;
    for (int i = 0; i < 256; ++i) palette += Entry4(static_cast<std::uint8_t>(i), 0, 0);
    for (const Case c : {Case{8, 1}, Case{4, 2}, Case{24, 4}, Case{24, 5}, Case{8, 3}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, compression " << c.compression);
        // Palette depths get exactly 2^bits entries. The 32 bytes of rows cover two rows at every
        // depth (24 bits needs 2 × 12), so only the compression field can be the reason for a
        // refusal.
        const std::string pal = c.bits <= 8 ? palette.substr(0, (1u << c.bits) * 4) : "";
        std::string bytes = Bmp40(4, 2, c.bits, pal, std::string(32, '\x01'));
        SetU32(bytes, 30, c.compression);
        std::uint32_t result = 9;
        const RgbaImage image = LoadBytes(bytes, -1, &result);
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(image.width | image.height, 0);
    }
}

TEST(BmpReader, BitFieldsAreReadOnlyInTheLayoutOfThe32BitForm) {
    // 32 bits with three masks after the header: blue, green and red bytes in that
    // order read as the plain 32-bit form; any other layout is refused.
    auto withMasks = [](std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
        std::string masks;
        PutU32(masks, red);
        PutU32(masks, green);
        PutU32(masks, blue);
        // The masks take the palette's place after the 54-byte header and are counted in the data
        // offset. Compression 3 marks bit fields.
        std::string bytes = Bmp40(2, 1, 32, masks, std::string("\x01\x02\x03\x00\x04\x05\x06\x7F", 8));
        SetU32(bytes, 30, 3);
        return bytes;
    };
    std::uint32_t result = 0;
    // Red in the third byte, green in the second and blue in the first is the plain 32-bit layout,
    // so the pixels decode as in the 32-bit case above.
    const RgbaImage plain = LoadBytes(withMasks(0xFF0000, 0xFF00, 0xFF), -1, &result);
    ASSERT_EQ(result, 1u);
    EXPECT_EQ(PixelAt(plain, 0, 0), 0x030201FFu);
    EXPECT_EQ(PixelAt(plain, 1, 0), 0x060504FFu);
    // Masks shifted up a byte, red and blue swapped, and 5-5-5 masks are each refused.
    for (const auto& masks : {std::vector<std::uint32_t>{0xFF000000u, 0xFF0000u, 0xFF00u},
                              std::vector<std::uint32_t>{0xFFu, 0xFF00u, 0xFF0000u},
                              std::vector<std::uint32_t>{0x7C00u, 0x3E0u, 0x1Fu}}) {
        result = 9;
        const RgbaImage image = LoadBytes(withMasks(masks[0], masks[1], masks[2]), -1, &result);
        EXPECT_EQ(result, 0u) << std::hex << masks[0];
        EXPECT_EQ(image.width, 0);
    }
}

TEST(BmpReader, CoreHeaderPaletteAndRowStart) {
    {
        SCOPED_TRACE("24 bits, data offset 26: no palette, rows at 26");
        const RgbaImage image = LoadBytes(Bmp12(1, 1, 24, "", std::string("\x0A\x0B\x0C\0", 4)));
        EXPECT_EQ(PixelAt(image, 0, 0), 0x0C0B0AFFu);
    }
    {
        SCOPED_TRACE("8 bits, data offset 794: 256 three-byte entries");
        std::string palette;
        // Entry i holds red i, green 255 - i and blue 1. Index 0xFF gives 0xFF0001FF and index 3
        // gives 0x03FC01FF; 26 + 256 × 3 = 794.
        for (int i = 0; i < 256; ++i) palette += Entry3(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 1);
        const std::string bytes = Bmp12(2, 1, 8, palette, std::string("\xFF\x03\0\0", 4));
        ASSERT_EQ(GetU32(bytes, 10), 794u);
        const RgbaImage image = LoadBytes(bytes);
        EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0001FFu);
        EXPECT_EQ(PixelAt(image, 1, 0), 0x03FC01FFu);
    }
    {
        // A 1-bit palette ends at offset 32, well below 54: it is a palette all the same.
        SCOPED_TRACE("1 bit, data offset 32");
        // Byte 0x40 holds bits 0 then 1, so pixel 0 takes entry 0 and pixel 1 takes entry 1 (200,
        // 100, 50).
        const std::string bytes = Bmp12(2, 1, 1, Entry3(1, 2, 3) + Entry3(200, 100, 50), std::string("\x40\0\0\0", 4));
        ASSERT_EQ(GetU32(bytes, 10), 32u);
        const RgbaImage image = LoadBytes(bytes);
        EXPECT_EQ(PixelAt(image, 0, 0), 0x010203FFu);
        EXPECT_EQ(PixelAt(image, 1, 0), 0xC86432FFu);
    }
}

TEST(BmpReader, ColourKeyTurnsExactMatchesTransparent) {
    const std::string path = image_test::TempPath("key.bmp");
    // Red 255, green 0, blue 128 is the key 0x8000FF; its neighbours in colour are not.
    ASSERT_TRUE(image_test::Convert("-size 4x1 xc:'#FF0080' -fill '#FF0081' -draw 'point 1,0' -fill '#FE0080' "
                                    "-draw 'point 2,0' -fill '#FF0180' -draw 'point 3,0' -type truecolor "
                                    "-compress none BMP3:'" + path + "'"));
    struct Case {
        std::int32_t key;
        std::uint32_t first;
    };
    // A matching key turns the pixel fully zero, colour included, not just its alpha. Key -1
    // matches nothing, and 0x18000FF has a bit above the 24 colour bits, so it matches nothing
    // either.
    const Case cases[] = {{0x8000FF, 0x00000000u}, {-1, 0xFF0080FFu}, {0x18000FF, 0xFF0080FFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        RgbaImage image;
        ASSERT_EQ(LoadBmpImage(image, path.c_str(), c.key), 1u);
        EXPECT_EQ(PixelAt(image, 0, 0), c.first);
        // Each neighbour differs from the key colour by one in a single channel, so only an exact
        // match is keyed.
        EXPECT_EQ(PixelAt(image, 1, 0), 0xFF0081FFu);
        EXPECT_EQ(PixelAt(image, 2, 0), 0xFE0080FFu);
        EXPECT_EQ(PixelAt(image, 3, 0), 0xFF0180FFu);
    }
    // Palette pictures are keyed by the entry's colour.
    const RgbaImage keyed =
        LoadBytes(Bmp40(2, 1, 8, Entry4(255, 0, 128) + Entry4(1, 2, 3), std::string("\x00\x01\0\0", 4)), 0x8000FF);
    EXPECT_EQ(PixelAt(keyed, 0, 0), 0u);
    EXPECT_EQ(PixelAt(keyed, 1, 0), 0x010203FFu);
}

TEST(BmpReader, IndicesBeyondTheFilesPaletteReadBlack) {
    // Two entries held, index 200 used; and an 8-bit file with no palette at all.
    const RgbaImage shortPalette =
        LoadBytes(Bmp40(2, 1, 8, Entry4(9, 8, 7) + Entry4(6, 5, 4), std::string("\x01\xC8\0\0", 4)));
    // Index 1 reads the second entry; 0xC8 (200) lies past the two entries held and reads as
    // opaque black.
    EXPECT_EQ(PixelAt(shortPalette, 0, 0), 0x060504FFu);
    EXPECT_EQ(PixelAt(shortPalette, 1, 0), 0x000000FFu);
    const RgbaImage noPalette = LoadBytes(Bmp40(2, 1, 8, "", std::string("\x01\xFF\0\0", 4)));
    ASSERT_EQ(noPalette.width, 2);
    EXPECT_EQ(PixelAt(noPalette, 1, 0), 0x000000FFu);
    // A palette of more bytes than 256 entries: the rest up to the data offset is skipped.
    std::string big;
    // 300 entries make 1200 bytes. The data offset is 54 + 1200, and index 5 reads red 5.
    for (int i = 0; i < 300; ++i) big += Entry4(static_cast<std::uint8_t>(i), 0, 0);
    const RgbaImage bigPalette = LoadBytes(Bmp40(1, 1, 8, big, std::string("\x05\0\0\0", 4)));
    EXPECT_EQ(PixelAt(bigPalette, 0, 0), 0x050000FFu);
}

TEST(BmpReader, HeaderIsReadWholeWhateverTheDataOffsetSays) {
    // A data offset inside the info header: the header is still read whole, the
    // rows follow it.
    std::string bytes = Bmp40(1, 1, 24, "", std::string("\x0A\x0B\x0C\0", 4));
    // 20 lies inside the 54-byte headers, yet the pixel still comes from byte 54.
    SetU32(bytes, 10, 20);
    std::uint32_t result = 0;
    const RgbaImage image = LoadBytes(bytes, -1, &result);
    ASSERT_EQ(result, 1u);
    EXPECT_EQ(PixelAt(image, 0, 0), 0x0C0B0AFFu);
}

TEST(BmpReader, RefusedFilesLeaveAnEmptyImage) {
    // A valid 2 × 2 file at 24 bits: 6 bytes per row padded to 8, 16 bytes of rows. Each patched
    // case changes one field of it.
    const std::string good = Bmp40(2, 2, 24, "", std::string(16, '\x11'));
    const std::string png = image_test::TempPath("real.png");
    ASSERT_TRUE(image_test::Convert("-size 2x2 xc:red PNG24:'" + png + "'"));
    const std::string v5 = image_test::TempPath("v5.bmp");
    ASSERT_TRUE(image_test::Convert("-size 2x2 xc:red BMP:'" + v5 + "'"));
    const std::uint32_t v5Header = GetU32(glintmaze_test::ReadFile(v5), 14);
    // ImageMagick's default BMP output must really carry a 108- or 124-byte header for that case
    // to test what it names.
    ASSERT_TRUE(v5Header == 108 || v5Header == 124) << v5Header;

    struct Case {
        const char* name;
        std::string bytes;
    };
    auto patched32 = [&](size_t at, std::uint32_t v) {
        std::string s = good;
        SetU32(s, at, v);
        return s;
    };
    auto patched16 = [&](size_t at, std::uint32_t v) {
        std::string s = good;
        image_test::SetU16(s, at, v);
        return s;
    };
    std::vector<Case> cases = {
        {"empty file", ""},
        {"wrong signature", "BN" + good.substr(2)},
        {"png", glintmaze_test::ReadFile(png)},
        {"header 108/124 (ImageMagick's default)", glintmaze_test::ReadFile(v5)},
        {"header 108", patched32(14, 108)},
        {"header 124", patched32(14, 124)},
        {"16 bits", patched16(28, 16)},
        {"2 bits", patched16(28, 2)},
        {"0 bits", patched16(28, 0)},
        {"data offset below 14", patched32(10, 13)},
        {"data offset past the end", patched32(10, 0xFFFFFFF0u)},
        {"width 0", patched32(18, 0)},
        {"negative width", patched32(18, static_cast<std::uint32_t>(-2))},
        {"height 0", patched32(22, 0)},
        {"height INT32_MIN", patched32(22, 0x80000000u)},
        {"huge width and height", patched32(22, 0x7FFFFFFF)},
        {"width past 2^31 bits per row", patched32(18, 0x7FFFFFFF)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"12-byte header, 16 bits", Bmp12(1, 1, 16, "", std::string(4, '\0'))},
        {"12-byte header, palette missing", Bmp12(1, 1, 8, Entry3(1, 1, 1), std::string(4, '\0'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = image_test::TempPath("bad.bmp");
        glintmaze_test::WriteFile(path, c.bytes);
        // The image held a picture before: a refusal still empties it.
        RgbaImage image = image_test::MakeImage(3, 3, {});
        EXPECT_EQ(LoadBmpImage(image, path.c_str(), -1), 0u);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        EXPECT_EQ(image.capacity, 0);
        EXPECT_EQ(image.pixels, nullptr);
    }
    RgbaImage image = image_test::MakeImage(3, 3, {});
    // A file that cannot be opened is refused the same way.
    EXPECT_EQ(LoadBmpImage(image, image_test::TempPath("no-such.bmp").c_str(), -1), 0u);
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(BmpReader, EveryTruncationOfARealFileIsRefused) {
    for (const char* form : {"bmp2-8", "bmp3-8", "bmp3-24"}) {
        SCOPED_TRACE(form);
        const Form* f = nullptr;
        for (const Form& candidate : kForms)
            if (std::string(candidate.name) == form) f = &candidate;
        ASSERT_NE(f, nullptr);
        const std::string whole = glintmaze_test::ReadFile(MakeForm(*f));
        const std::string path = image_test::TempPath("cut.bmp");
        // Descriptors are counted before any load, so a failed load on any path that leaves its
        // file open raises the count at the end.
        const int descriptors = image_test::OpenDescriptorCount();
        // Every length from 0 up to one byte short is tried, which cuts through the headers, the
        // palette and each row.
        for (size_t n = 0; n < whole.size(); ++n) {
            glintmaze_test::WriteFile(path, whole.substr(0, n));
            RgbaImage image;
            ASSERT_EQ(LoadBmpImage(image, path.c_str(), -1), 0u) << n << " of " << whole.size();
            ASSERT_EQ(image.pixels, nullptr);
        }
        EXPECT_EQ(image_test::OpenDescriptorCount(), descriptors);  // every file was closed
    }
}

TEST(BmpReader, KeepsABufferLargeEnoughAndReplacesASmallOne) {
    const std::string path = image_test::TempPath("5x5.bmp");
    // 5 pixels at 24 bits is 15 bytes, padded to 16, and 5 rows make 80 bytes.
    glintmaze_test::WriteFile(path, Bmp40(5, 5, 24, "", std::string(5 * 16, '\x20')));
    RgbaImage image;
    // 25 × 40 pixels at 4 bytes is 4000 bytes. The 5 × 5 picture needs only 100, so the same
    // buffer must be kept.
    ASSERT_TRUE(PrepareRgbaImage(image, 25, 40));  // 4000 bytes
    const std::uint8_t* before = image.pixels.get();
    ASSERT_EQ(LoadBmpImage(image, path.c_str(), -1), 1u);
    EXPECT_EQ(image.pixels.get(), before);
    EXPECT_EQ(image.capacity, 4000);
    EXPECT_EQ(image.width, 5);

    // Preparing a smaller size keeps the 4000-byte buffer.
    ASSERT_TRUE(PrepareRgbaImage(image, 2, 2) && image.capacity == 4000);
    RgbaImage small;
    ASSERT_TRUE(PrepareRgbaImage(small, 1, 1));
    ASSERT_EQ(LoadBmpImage(small, path.c_str(), -1), 1u);
    // A 1 × 1 buffer of 4 bytes is too small for 5 × 5, so it is replaced by one of exactly 100
    // bytes.
    EXPECT_EQ(small.capacity, 100);
}

}  // namespace bmp_reader_test
}  // namespace corvane
