#include "gfx2d/bmp_reader.h"

#include <cstring>
#include <memory>
#include <new>

#include "files/file_record.h"

namespace corvane {

namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderEnd = 26;  // file header + 12-byte info header
constexpr std::uint32_t kInfoHeaderEnd = 54;  // file header + 40-byte info header

// The info header fields the decoder needs, whichever form the file uses. It is a
// fixed record: the data offset never decides how much of it is read.
struct BmpHeader {
    std::uint32_t dataOffset = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // magnitude
    bool topDown = false;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;  // 0: raw rows
};

constexpr std::uint32_t kRawRows = 0;
constexpr std::uint32_t kBitFields = 3;

bool ReadHeader(FileRecord& file, BmpHeader& h, std::uint32_t& infoSize) {
    std::uint8_t fileHeader[kFileHeaderSize];
    if (!file.Read(fileHeader, sizeof fileHeader)) return false;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return false;
    h.dataOffset = U32(fileHeader + 10);
    if (h.dataOffset < kFileHeaderSize) return false;

    std::uint8_t sizeField[4];
    if (!file.Read(sizeField, 4)) return false;
    infoSize = U32(sizeField);
    if (infoSize == 12) {
        std::uint8_t b[8];
        if (!file.Read(b, sizeof b)) return false;
        h.width = U16(b);
        h.height = U16(b + 2);
        h.bits = U16(b + 6);
    } else if (infoSize == 40) {
        std::uint8_t b[36];
        if (!file.Read(b, sizeof b)) return false;
        h.width = static_cast<std::int32_t>(U32(b));
        const std::int64_t height = static_cast<std::int32_t>(U32(b + 4));
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.bits = U16(b + 10);
        h.compression = U32(b + 12);
    } else {
        return false;
    }
    return true;
}

bool DecodeBmp(FileRecord& file, RgbaImage& image, const char* fileName, std::int32_t key) {
    if (fileName == nullptr || !file.OpenForReading(fileName)) return false;
    BmpHeader h;
    std::uint32_t infoSize = 0;
    if (!ReadHeader(file, h, infoSize)) return false;

    // The depth decides everything below, the palette's size included.
    if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 24 && h.bits != 32) return false;
    if (h.width < 1 || h.height < 1) return false;
    // Only raw rows can be read as rows: run-length, JPEG and PNG data would load as
    // garbage. Bit fields are the raw 32-bit form only when the masks say blue,
    // green, red bytes, which is how that form is read.
    if (h.compression == kBitFields && h.bits == 32) {
        std::uint8_t masks[12];
        if (!file.Read(masks, sizeof masks)) return false;
        if (U32(masks) != 0x00FF0000u || U32(masks + 4) != 0x0000FF00u || U32(masks + 8) != 0x000000FFu) return false;
    } else if (h.compression != kRawRows) {
        return false;
    }

    // 256 entries of blue, green, red, unused; entries the file does not hold stay
    // black, so any index a pixel can carry stays inside the table.
    std::uint8_t palette[256 * 4] = {};
    const bool indexed = h.bits <= 8;
    const std::uint32_t paletteEntries = indexed ? (1u << h.bits) : 0;
    std::uint32_t pixelStart;
    if (infoSize == 40) {
        // Whatever lies between the header and the data offset is the palette.
        if (h.dataOffset > file.size) return false;
        if (indexed && h.dataOffset > kInfoHeaderEnd) {
            std::uint32_t bytes = h.dataOffset - kInfoHeaderEnd;
            if (bytes > paletteEntries * 4) bytes = paletteEntries * 4;
            if (!file.Read(palette, bytes)) return false;
        }
        pixelStart = h.dataOffset < kInfoHeaderEnd ? kInfoHeaderEnd : h.dataOffset;
    } else {
        // The 12-byte form holds 2^bits three-byte entries, the rows follow them.
        pixelStart = kCoreHeaderEnd;
        if (indexed && h.dataOffset > kCoreHeaderEnd) {
            std::uint8_t triples[256 * 3];
            if (!file.Read(triples, paletteEntries * 3)) return false;
            for (std::uint32_t i = 0; i < paletteEntries; ++i) std::memcpy(palette + i * 4, triples + i * 3, 3);
            pixelStart += paletteEntries * 3;
        }
    }
    if (!file.SeekFromStart(pixelStart)) return false;

    // The rows must all be in the file before anything is allocated for them.
    const std::int64_t stride = (static_cast<std::int64_t>(h.bits) * h.width + 31) / 32 * 4;
    if (stride > static_cast<std::int64_t>(file.size) / h.height) return false;
    const std::int64_t blockSize = stride * h.height;
    if (pixelStart > file.size || blockSize > static_cast<std::int64_t>(file.size - pixelStart)) return false;
    if (!RgbaImageSizeFits(h.width, h.height)) return false;

    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(blockSize)]);
    if (!block || !file.Read(block.get(), static_cast<std::uint32_t>(blockSize))) return false;
    file.Close();

    const std::int32_t w = static_cast<std::int32_t>(h.width);
    const std::int32_t ht = static_cast<std::int32_t>(h.height);
    if (!PrepareRgbaImage(image, w, ht)) return false;

    for (std::int32_t y = 0; y < ht; ++y) {
        const std::int32_t fileRow = h.topDown ? y : ht - 1 - y;
        const std::uint8_t* row = block.get() + static_cast<std::int64_t>(fileRow) * stride;
        std::uint8_t* out = image.pixels.get() + static_cast<std::int64_t>(y) * w * 4;
        for (std::int32_t x = 0; x < w; ++x, out += 4) {
            std::uint8_t r, g, b;
            if (indexed) {
                unsigned index;
                if (h.bits == 1)
                    index = (row[x >> 3] >> (7 - (x & 7))) & 1u;
                else if (h.bits == 4)
                    index = (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
                else
                    index = row[x];
                const std::uint8_t* entry = palette + index * 4;
                b = entry[0];
                g = entry[1];
                r = entry[2];
            } else {
                const std::uint8_t* sample = row + static_cast<std::int64_t>(x) * (h.bits / 8);
                b = sample[0];
                g = sample[1];
                r = sample[2];
            }
            if (MatchesColourKey(r, g, b, key)) continue;  // stays 0, 0, 0, 0
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = 255;
        }
    }
    return true;
}

}  // namespace

std::uint32_t LoadBmpImage(RgbaImage& image, const char* fileName, std::int32_t colourKey) {
    FileRecord file;
    const bool ok = DecodeBmp(file, image, fileName, colourKey);
    file.Close();
    if (!ok) EmptyRgbaImage(image);
    return ok ? 1 : 0;
}

}  // namespace corvane
