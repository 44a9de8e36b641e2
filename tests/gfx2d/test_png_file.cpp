// The PNG reader against files written by ImageMagick and hand-made or damaged
// files; the writer against ImageMagick's reading of what it wrote.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/png_file.h"
#include "tests/support/image_test_support.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace png_file_test {

using image_test::MakePngChunk;
using image_test::PngChunks;

const char* const kSource = "rose: -crop 29x11+20+12 +repage";
// A block of one colour made transparent: palette files then carry a tRNS chunk.
const char* const kTransparentBlock = "-fill '#123456' -draw 'rectangle 0,0 5,3' -transparent '#123456' ";

struct Form {
    const char* name;
    std::string options;
    int colourType;
    int depth;  // -1: whatever ImageMagick chooses
    bool interlaced;
    bool tRNS;
};

std::vector<Form> Forms() {
    const std::string grey = "-colorspace gray -define png:color-type=0 -define png:bit-depth=";
    return {
        {"grey8", grey + "8 PNG:", 0, 8, false, false},
        {"grey1", grey + "1 PNG:", 0, 1, false, false},
        {"grey2", grey + "2 PNG:", 0, 2, false, false},
        {"grey4", grey + "4 PNG:", 0, 4, false, false},
        {"palette", "-colors 40 PNG8:", 3, -1, false, false},
        {"palette-trns", std::string(kTransparentBlock) + "PNG8:", 3, -1, false, true},
        {"rgb", "PNG24:", 2, 8, false, false},
        {"rgba", "-alpha set -channel A -fx 'i/w' +channel PNG32:", 6, 8, false, false},
        {"rgb16", "-depth 16 -evaluate multiply 0.77 PNG48:", 2, 16, false, false},
        {"rgba16", "-alpha set -channel A -fx 'j/h' +channel -depth 16 PNG64:", 6, 16, false, false},
        {"interlaced-rgb", "-interlace PNG PNG24:", 2, 8, true, false},
        {"interlaced-palette-trns", std::string(kTransparentBlock) + "-interlace PNG PNG8:", 3, -1, true, true},
        {"interlaced-grey2", grey + "2 -interlace PNG PNG:", 0, 2, true, false},
    };
}

std::string MakeForm(const Form& f) {
    const std::string path = image_test::TempPath(std::string(f.name) + ".png");
    EXPECT_TRUE(image_test::Convert(std::string(kSource) + " " + f.options + "'" + path + "'")) << f.name;
    return path;
}

bool HasChunk(const std::string& file, const char* type) {
    for (const auto& c : PngChunks(file))
        if (c.type == type) return true;
    return false;
}

TEST(PngReader, DecodesEveryFormImageMagickWrites) {
    for (const Form& f : Forms()) {
        SCOPED_TRACE(f.name);
        const std::string path = MakeForm(f);
        const std::string bytes = glintmaze_test::ReadFile(path);
        const auto chunks = PngChunks(bytes);
        ASSERT_FALSE(chunks.empty());
        ASSERT_EQ(chunks[0].type, "IHDR");
        // The file really is of the form this case is about.
        ASSERT_EQ(static_cast<int>(static_cast<std::uint8_t>(chunks[0].data[9])), f.colourType);
        if (f.depth > 0) {
            ASSERT_EQ(static_cast<int>(static_cast<std::uint8_t>(chunks[0].data[8])), f.depth);
        }
        ASSERT_EQ(chunks[0].data[12] != 0, f.interlaced);
        ASSERT_EQ(HasChunk(bytes, "tRNS"), f.tRNS);

        RgbaImage image;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        const std::uint32_t loaded = LoadPngImage(image, path.c_str(), -1);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(loaded, 1u);
        EXPECT_EQ(err, "");  // no libpng warnings, interlaced files included
        EXPECT_EQ(out, "");
        const bool withAlpha = f.colourType == 6 || f.tRNS;
        EXPECT_EQ(image_test::CompareImage(image, image_test::ReadWithImageMagick(path), withAlpha), "");
    }
}

// A PNG made by hand: rows are given unfiltered, each gets filter byte 0.
std::string BuildPng(std::uint32_t width, std::uint32_t height, int depth, int colourType,
                     const std::vector<std::string>& rows, const std::string& chunksBeforeData = "") {
    std::string ihdr;
    for (std::uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    ihdr += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0};
    std::string raw;
    for (const std::string& r : rows) raw += '\0' + r;
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    packed.resize(packedSize);
    return image_test::PngSignature() + MakePngChunk("IHDR", ihdr) + chunksBeforeData + MakePngChunk("IDAT", packed) +
           MakePngChunk("IEND", "");
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const std::string path = image_test::TempPath(name);
    glintmaze_test::WriteFile(path, bytes);
    return path;
}

std::uint32_t PixelAt(const RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels.get() + (static_cast<size_t>(y) * image.width + x) * 4;
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

TEST(PngReader, SixteenBitSamplesKeepTheirTopByte) {
    // Rounding to 8 bits would give 0x13 and 0xFF here; the top byte is 0x12 and 0xFE.
    const std::string row("\x12\xFF\x80\x80\xFE\x81", 6);
    const std::string path = WriteTemp("16.png", BuildPng(1, 1, 16, 2, {row}));
    RgbaImage image;
    ASSERT_EQ(LoadPngImage(image, path.c_str(), -1), 1u);
    EXPECT_EQ(PixelAt(image, 0, 0), 0x1280FEFFu);
}

TEST(PngReader, ColourKeyAppliesToRgbPicturesOnly) {
    // Pixel 0 has the key's colour (255, 0, 128); pixel 1 is one step away.
    const std::string rgb = WriteTemp("rgb.png", BuildPng(2, 1, 8, 2, {std::string("\xFF\x00\x80\xFF\x00\x81", 6)}));
    const std::string plte = MakePngChunk("PLTE", std::string("\xFF\x00\x80\x01\x02\x03", 6));
    const std::string palette = WriteTemp("pal.png", BuildPng(2, 1, 8, 3, {std::string("\x00\x01", 2)}, plte));
    const std::string paletteTrns = WriteTemp(
        "paltrns.png", BuildPng(2, 1, 8, 3, {std::string("\x00\x01", 2)}, plte + MakePngChunk("tRNS", "\xC8")));
    const std::string rgba =
        WriteTemp("rgba.png", BuildPng(1, 1, 8, 6, {std::string("\xFF\x00\x80\x40", 4)}));
    const std::string grey = WriteTemp("grey.png", BuildPng(1, 1, 8, 0, {std::string("\x80", 1)}));
    struct Case {
        const char* name;
        std::string path;
        std::int32_t key;
        std::uint32_t first;
    };
    const Case cases[] = {
        {"rgb, key", rgb, 0x8000FF, 0x00000000u},
        {"rgb, no key", rgb, -1, 0xFF0080FFu},
        {"rgb, key with bit 24", rgb, 0x18000FF, 0xFF0080FFu},
        {"palette without tRNS", palette, 0x8000FF, 0x00000000u},
        {"palette with tRNS", paletteTrns, 0x8000FF, 0xFF0080C8u},
        {"rgba", rgba, 0x8000FF, 0xFF008040u},
        {"grey", grey, 0x808080, 0x808080FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage image;
        ASSERT_EQ(LoadPngImage(image, c.path.c_str(), c.key), 1u);
        EXPECT_EQ(PixelAt(image, 0, 0), c.first);
        if (image.width > 1) {
            EXPECT_EQ(PixelAt(image, 1, 0) & 0xFF, c.path == paletteTrns ? 0xFFu : 0xFFu);
        }
    }
    RgbaImage image;
    ASSERT_EQ(LoadPngImage(image, rgb.c_str(), 0x8000FF), 1u);
    EXPECT_EQ(PixelAt(image, 1, 0), 0xFF0081FFu);
}

// An image holding a 3 x 3 picture: a refused load must leave all of it as it was.
struct Witness {
    RgbaImage image = image_test::MakeImage(3, 3, {0x11223344, 0x55667788});
    const std::uint8_t* buffer = image.pixels.get();
    void ExpectUnchanged() const {
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 3);
        EXPECT_EQ(image.capacity, 36);
        EXPECT_EQ(image.pixels.get(), buffer);
        EXPECT_EQ(PixelAt(image, 0, 0), 0x11223344u);
        EXPECT_EQ(PixelAt(image, 1, 0), 0x55667788u);
    }
};

TEST(PngReader, GreyWithAlphaIsRefusedSilently) {
    const std::string greyAlpha = image_test::TempPath("ga.png");
    ASSERT_TRUE(image_test::Convert(std::string(kSource) +
                                    " -colorspace gray -alpha set -define png:color-type=4 PNG:'" + greyAlpha + "'"));
    ASSERT_EQ(static_cast<int>(PngChunks(glintmaze_test::ReadFile(greyAlpha))[0].data[9]), 4);
    const std::string greyTrns =
        WriteTemp("gt.png", BuildPng(1, 1, 8, 0, {std::string("\x80", 1)}, MakePngChunk("tRNS", std::string("\0\x80", 2))));
    for (const std::string& path : {greyAlpha, greyTrns}) {
        SCOPED_TRACE(path);
        Witness w;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(LoadPngImage(w.image, path.c_str(), -1), 0u);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        w.ExpectUnchanged();
    }
}

std::string WithByteFlipped(std::string s, size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x5A);
    return s;
}

// Offset of the first byte of the data of chunk `type`.
size_t ChunkDataOffset(const std::string& file, const char* type) {
    size_t at = 8;
    for (const auto& c : PngChunks(file)) {
        if (c.type == type) return at + 8;
        at += 12 + c.data.size();
    }
    return std::string::npos;
}

TEST(PngReader, DamagedAndTruncatedFilesFailWithoutHarm) {
    const std::string source = MakeForm(Forms()[6]);  // rgb
    const std::string whole = glintmaze_test::ReadFile(source);
    const auto chunks = PngChunks(whole);
    const size_t idat = ChunkDataOffset(whole, "IDAT");
    ASSERT_NE(idat, std::string::npos);
    size_t idatLength = 0;
    for (const auto& c : chunks)
        if (c.type == "IDAT") idatLength = c.data.size();
    const size_t imageDataEnd = idat + idatLength + 4;  // after the IDAT's CRC
    ASSERT_LT(imageDataEnd, whole.size());              // chunks follow the image data

    // Damaged deflate data under a correct CRC: the error comes from zlib, in the rows.
    std::string badDeflate = image_test::PngSignature();
    for (const auto& c : chunks) {
        std::string data = c.data;
        if (c.type == "IDAT")
            for (size_t i = 2; i < data.size(); i += 7) data[i] = static_cast<char>(data[i] ^ 0xA5);
        badDeflate += MakePngChunk(c.type, data);
    }
    std::string ihdrZeroWidth = chunks[0].data;
    std::memset(ihdrZeroWidth.data(), 0, 4);

    struct Case {
        std::string name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"not a png", "GIF89a" + std::string(100, 'x')},
        {"IHDR CRC", WithByteFlipped(whole, 16)},
        {"IDAT CRC", WithByteFlipped(whole, idat + idatLength / 2)},
        {"deflate data", badDeflate},
        {"zero width", image_test::PngSignature() + MakePngChunk("IHDR", ihdrZeroWidth) + whole.substr(33)},
    };
    // Every cut inside the image data, a sample of the cuts before it.
    for (size_t n = 0; n < imageDataEnd; ++n)
        if (n >= idat || n % 3 == 0) cases.push_back({"cut at " + std::to_string(n), whole.substr(0, n)});

    const int descriptors = image_test::OpenDescriptorCount();
    const std::string path = image_test::TempPath("bad.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failure before closed the file: it can be replaced at once.
        glintmaze_test::WriteFile(path, c.bytes);
        Witness w;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(LoadPngImage(w.image, path.c_str(), -1), 0u);
        ::testing::internal::GetCapturedStderr();
        w.ExpectUnchanged();
    }
    EXPECT_EQ(image_test::OpenDescriptorCount(), descriptors);
    Witness missing;
    EXPECT_EQ(LoadPngImage(missing.image, image_test::TempPath("none.png").c_str(), -1), 0u);
    missing.ExpectUnchanged();

    // Damage only after the image data: the chunks there are never read.
    const image_test::Picture expected = image_test::ReadWithImageMagick(source);
    const std::string after[] = {whole.substr(0, imageDataEnd), WithByteFlipped(whole, imageDataEnd + 9),
                                 whole.substr(0, imageDataEnd) + std::string(50, '\xEE')};
    for (const std::string& bytes : after) {
        glintmaze_test::WriteFile(path, bytes);
        RgbaImage image;
        ASSERT_EQ(LoadPngImage(image, path.c_str(), -1), 1u);
        EXPECT_EQ(image_test::CompareImage(image, expected, false), "");
    }
}

// An IHDR of the given size with a little image data behind it.
std::string HeaderOnly(std::uint32_t width, std::uint32_t height, int colourType) {
    return BuildPng(width, height, 8, colourType, {std::string(16, '\0')});
}

TEST(PngReader, OversizePicturesAreRefusedBeforeTheirRowsAreRead) {
    struct Case {
        std::uint32_t width, height;
        int colourType;
    };
    // 40000 x 40000 and 60000 x 9000 RGBA need more than 2^31 bytes; 2^31 - 1 wide
    // is beyond libpng's own limit; 1000000 x 1000000 fits neither.
    const Case cases[] = {{40000, 40000, 6}, {60000, 9000, 6}, {0x7FFFFFFF, 1, 2}, {1000000, 1000000, 0},
                          {1, 0x7FFFFFFF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string path = WriteTemp("big.png", HeaderOnly(c.width, c.height, c.colourType));
        Witness w;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(LoadPngImage(w.image, path.c_str(), -1), 0u);
        ::testing::internal::GetCapturedStderr();
        w.ExpectUnchanged();
    }
    // Large but within bounds and within what the file can hold: fails at the
    // damaged rows, not before.
    std::string noise(600000, '\0');
    std::uint32_t seed = 12345;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    std::string data = BuildPng(100000, 2, 8, 2, {noise.substr(0, 300000), noise.substr(300000)});
    data[data.size() - 20] ^= 0x55;  // inside the compressed rows
    const std::string path = WriteTemp("wide.png", data);
    std::uint32_t w = 0, h = 0, rowBytes = 0, channels = 0;
    ASSERT_EQ(OpenPngFile(path.c_str(), w, h, rowBytes, channels), 1);
    EXPECT_EQ(rowBytes, 300000u);
    std::vector<std::uint8_t> buffer(static_cast<size_t>(rowBytes) * h);
    std::vector<std::uint8_t*> rows(h);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadPngRows(buffer.data(), rows.data()), 0);
    ::testing::internal::GetCapturedStderr();
    ClosePngReader();
}

// The value of a "Vm..." line of /proc/self/status, in KiB.
long StatusKiB(const char* field) {
    const std::string status = glintmaze_test::ReadFile("/proc/self/status");
    const std::size_t at = status.find(std::string(field) + ":");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + std::strlen(field) + 1);
}

// Small files that declare huge things: a zTXt chunk of 2^31 - 1 bytes, text and
// profile chunks of 2^30 bytes, and a header of 1,000,000 x 536 RGBA pixels whose
// rows the file cannot possibly hold.
std::vector<std::string> HostilePngFiles() {
    auto withChunk = [](const char* type, std::uint32_t length) {
        std::string chunk;
        for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
        chunk += type;
        chunk += std::string("k\0\0", 3) + std::string(40, 'x');
        const std::string png = BuildPng(1, 1, 8, 0, {std::string(1, '\0')});
        return png.substr(0, 33) + chunk;  // signature and IHDR, then the chunk, cut short
    };
    std::vector<std::string> files;
    files.push_back(withChunk("zTXt", 0x7FFFFFFF));
    files.push_back(withChunk("tEXt", 0x40000000));
    files.push_back(withChunk("iCCP", 0x40000000));
    files.push_back(BuildPng(1000000, 536, 8, 6, {std::string(8, '\0')}));
    return files;
}

// In a child process: every hostile file is refused, and none made the reader ask
// for more than a little memory (the peak of the address space tells).
[[noreturn]] void ReadHostileFilesMeasuringThePeak() {
    const auto files = HostilePngFiles();
    int n = 0;
    for (const std::string& bytes : files) {
        const std::string path = WriteTemp("hostile" + std::to_string(n++) + ".png", bytes);
        const long before = StatusKiB("VmPeak");
        RgbaImage image;
        if (LoadPngImage(image, path.c_str(), -1) != 0) std::exit(10 + n);
        if (StatusKiB("VmPeak") - before > 256 * 1024) std::exit(20 + n);
    }
    std::exit(0);
}

TEST(PngReader, HostileFilesAskForNoHugeStorage) {
    EXPECT_EXIT(ReadHostileFilesMeasuringThePeak(), ::testing::ExitedWithCode(0), "");
    // The header check alone: the rows of 1,000,000 x 536 RGBA pixels need 2 GiB
    // and a file this small cannot hold them.
    const std::string path = WriteTemp("claims.png", HostilePngFiles().back());
    std::uint32_t w = 0, h = 0, rowBytes = 0, channels = 0;
    EXPECT_EQ(OpenPngFile(path.c_str(), w, h, rowBytes, channels), 0);
}

#if GLINTMAZE_TEST_UNDER_ASAN
#define GLINTMAZE_ADDRESS_LIMIT_USABLE 0  // the sanitizer's shadow memory fills any limit
#else
#define GLINTMAZE_ADDRESS_LIMIT_USABLE 1
#endif

// In a child process under a 512 MB ceiling on the address space it may add: the
// hostile files are refused and an ordinary picture still loads.
[[noreturn]] void ReadHostileFilesUnderALimit() {
    const auto files = HostilePngFiles();
    const std::string good = WriteTemp("good.png", BuildPng(2, 1, 8, 2, {std::string(6, '\x40')}));
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(StatusKiB("VmSize") + 512 * 1024) * 1024;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
    int n = 0;
    for (const std::string& bytes : files) {
        const std::string path = WriteTemp("limited" + std::to_string(n++) + ".png", bytes);
        RgbaImage image;
        if (LoadPngImage(image, path.c_str(), -1) != 0) std::exit(10 + n);
    }
    RgbaImage image;
    std::exit(LoadPngImage(image, good.c_str(), -1) == 1 && image.width == 2 ? 0 : 3);
}

TEST(PngReader, HostileFilesAreRefusedUnderA512MegabyteLimit) {
    if (!GLINTMAZE_ADDRESS_LIMIT_USABLE) GTEST_SKIP() << "an address-space limit needs a build without ASan";
    EXPECT_EXIT(ReadHostileFilesUnderALimit(), ::testing::ExitedWithCode(0), "");
}

TEST(PngReader, KeepsABufferLargeEnoughAndReplacesASmallOne) {
    const std::string ten = image_test::TempPath("10.png");
    const std::string twenty = image_test::TempPath("20.png");
    ASSERT_TRUE(image_test::Convert("-size 10x10 xc:red PNG24:'" + ten + "'"));
    ASSERT_TRUE(image_test::Convert("-size 20x20 xc:blue PNG24:'" + twenty + "'"));
    RgbaImage image;
    ASSERT_TRUE(PrepareRgbaImage(image, 10, 25));  // 1000 bytes
    const std::uint8_t* before = image.pixels.get();
    ASSERT_EQ(LoadPngImage(image, ten.c_str(), -1), 1u);
    EXPECT_EQ(image.pixels.get(), before);
    EXPECT_EQ(image.capacity, 1000);
    EXPECT_EQ(image.width, 10);
    ASSERT_EQ(LoadPngImage(image, twenty.c_str(), -1), 1u);
    EXPECT_EQ(image.capacity, 1600);
    EXPECT_EQ(PixelAt(image, 19, 19), 0x0000FFFFu);
}

TEST(PngReader, OneReaderAtATime) {
    const std::string a = image_test::TempPath("a.png");
    ASSERT_TRUE(image_test::Convert("-size 3x2 xc:red PNG24:'" + a + "'"));
    std::vector<std::uint8_t> buffer(64);
    std::vector<std::uint8_t*> rows(8);
    EXPECT_EQ(ReadPngRows(buffer.data(), rows.data()), 0);  // nothing open
    const int descriptors = image_test::OpenDescriptorCount();
    std::uint32_t w = 0, h = 0, rowBytes = 0, channels = 0;
    ASSERT_EQ(OpenPngFile(a.c_str(), w, h, rowBytes, channels), 1);
    // Opening again closes the first reader.
    ASSERT_EQ(OpenPngFile(a.c_str(), w, h, rowBytes, channels), 1);
    EXPECT_EQ(image_test::OpenDescriptorCount(), descriptors + 1);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(rowBytes, 9u);
    EXPECT_EQ(channels, 3u);
    ASSERT_EQ(ReadPngRows(buffer.data(), rows.data()), 1);
    EXPECT_EQ(rows[1], buffer.data() + 9);
    EXPECT_EQ(buffer[9], 0xFF);
    ClosePngReader();
    ClosePngReader();
    EXPECT_EQ(image_test::OpenDescriptorCount(), descriptors);
}

// Blue, green, red, alpha per pixel, top row first, as the writer takes them.
std::vector<std::uint8_t> WriterPixels(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 40);       // blue
            p[1] = static_cast<std::uint8_t>(y * 60);       // green
            p[2] = static_cast<std::uint8_t>(255 - x * 9);  // red
            p[3] = static_cast<std::uint8_t>((x + y) % 3 == 0 ? 0 : 100 + x * 20);
        }
    return px;
}

TEST(PngWriter, WritesWhatImageMagickReadsBackExactly) {
    const int w = 7, h = 5;
    const auto px = WriterPixels(w, h);
    const std::string path = image_test::TempPath("out.png");
    ASSERT_EQ(WritePngFile(path.c_str(), px.data(), w, h), 1);

    const image_test::Picture seen = image_test::ReadWithImageMagick(path);
    ASSERT_EQ(seen.width, w);
    ASSERT_EQ(seen.height, h);
    ASSERT_TRUE(seen.hasAlpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* in = px.data() + (static_cast<size_t>(y) * w + x) * 4;
            const std::uint8_t* got = seen.At(x, y);
            // Fully transparent pixels keep their colour in the file too.
            EXPECT_EQ(got[0], in[2]) << x << "," << y;
            EXPECT_EQ(got[1], in[1]) << x << "," << y;
            EXPECT_EQ(got[2], in[0]) << x << "," << y;
            EXPECT_EQ(got[3], in[3]) << x << "," << y;
        }

    // Our own reader: a 4-channel picture with the same pixels; PLTE is ignored.
    RgbaImage image;
    ASSERT_EQ(LoadPngImage(image, path.c_str(), 0x8000FF), 1u);
    EXPECT_EQ(image_test::CompareImage(image, seen, true), "");
}

TEST(PngWriter, ChunkOrder) {
    const auto px = WriterPixels(300, 40);
    const std::string path = image_test::TempPath("order.png");
    ASSERT_EQ(WritePngFile(path.c_str(), px.data(), 300, 40), 1);
    const std::string file = glintmaze_test::ReadFile(path);
    ASSERT_EQ(file.substr(0, 8), image_test::PngSignature());
    const auto chunks = PngChunks(file);
    ASSERT_GE(chunks.size(), 4u);
    size_t at = 8;
    for (const auto& c : chunks) {
        EXPECT_TRUE(c.crcOk) << c.type;
        at += 12 + c.data.size();
    }
    EXPECT_EQ(at, file.size());  // nothing after IEND
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].data, std::string("\0\0\x01\x2C\0\0\0\x28\x08\x06\0\0\0", 13));
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[1].data, std::string(768, '\0'));
    for (size_t i = 2; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT") << i;
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
}

TEST(PngWriter, ReplacesAnExistingFile) {
    const std::string path = image_test::TempPath("over.png");
    glintmaze_test::WriteFile(path, std::string(100000, 'z'));
    const auto px = WriterPixels(2, 2);
    ASSERT_EQ(WritePngFile(path.c_str(), px.data(), 2, 2), 1);
    const std::string file = glintmaze_test::ReadFile(path);
    EXPECT_LT(file.size(), 1000u);
    EXPECT_EQ(PngChunks(file).back().type, "IEND");
}

TEST(PngWriter, FailuresAreReported) {
    const auto px = WriterPixels(2, 2);
    EXPECT_EQ(WritePngFile(image_test::TempPath("no/such/folder/x.png").c_str(), px.data(), 2, 2), 0);
    // libpng refuses a zero width: the record is closed, the structures destroyed.
    const int descriptors = image_test::OpenDescriptorCount();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(WritePngFile(image_test::TempPath("zero.png").c_str(), px.data(), 0, 2), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(image_test::OpenDescriptorCount(), descriptors);
}

// In a child process: a file-size limit makes the writes fail part-way, as a full
// disk would. Exits with 0 when the writer reported the failure.
[[noreturn]] void WriteUnderSizeLimit(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 200;
    setrlimit(RLIMIT_FSIZE, &limit);
    const auto px = WriterPixels(64, 64);
    std::exit(WritePngFile(path.c_str(), px.data(), 64, 64) == 0 ? 0 : 1);
}

TEST(PngWriter, AFailedWriteOfTheBytesIsAFailure) {
    const std::string path = image_test::TempPath("limited.png");
    EXPECT_EXIT(WriteUnderSizeLimit(path), ::testing::ExitedWithCode(0), "");
}

}  // namespace png_file_test
}  // namespace corvane
