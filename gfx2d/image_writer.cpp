/*
 * Writes a frame-buffer read-back (bottom-up rows of blue, green, red bytes) to a file as PNG or
 * BMP, chosen by the file name's ending. WriteImageFile checks the sizes, asks the renderer for
 * the stored colour key once, and hands it to WritePng or WriteBmp. Each writer copies the picture
 * into a new buffer and replaces key pixels on the way. The PNG is built top row first with an
 * alpha byte per pixel; the BMP keeps the bottom-up order with rows padded to four bytes and goes
 * to disk through ReplaceFileContents. Both return 1 when the file was written and 0 otherwise.
 */
#include "gfx2d/image_writer.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "gfx2d/opengl_halcyon.h"
#include "gfx2d/png_file.h"
#include "files/text_file_io.h"

namespace corvane {

namespace {

// The colour key as the frame buffer stores it (red << 24 | green << 16 | blue << 8).
struct StoredKey {
    // Filled from ProbeColourKey; the lowest byte is not read.
    std::uint32_t value = 0;
    std::uint8_t red() const { return static_cast<std::uint8_t>(value >> 24); }
    std::uint8_t green() const { return static_cast<std::uint8_t>(value >> 16); }
    std::uint8_t blue() const { return static_cast<std::uint8_t>(value >> 8); }
    // `bgr` points at one source pixel in blue, green, red order, so each byte is compared with
    // the matching channel of the key.
    bool Matches(const std::uint8_t* bgr) const { return bgr[0] == blue() && bgr[1] == green() && bgr[2] == red(); }
    // A PNG compares green and blue only, and only for a key with red in it.
    bool MatchesInPng(const std::uint8_t* bgr) const { return red() != 0 && bgr[0] == blue() && bgr[1] == green(); }
};

// Little-endian, as the BMP header needs.
void PutU16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint8_t WritePng(const char* fileName, const std::uint8_t* pixels, std::int32_t w, std::int32_t h,
                      std::int32_t rowLength, StoredKey key) {
    // The caller guarantees width and height of at least 1, so the size is never 0.
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    std::unique_ptr<std::uint8_t[]> out(new (std::nothrow) std::uint8_t[bytes]);
    if (!out) return 0;
    std::uint8_t* o = out.get();
    for (std::int32_t r = 0; r < h; ++r) {
        // The file starts with the picture's top row, the source with its bottom row.
        const std::uint8_t* src = pixels + static_cast<std::size_t>(h - 1 - r) * static_cast<std::size_t>(rowLength) * 3;
        for (std::int32_t x = 0; x < w; ++x, src += 3, o += 4) {
            // A key pixel becomes fully transparent; every other pixel gets alpha 255.
            if (key.MatchesInPng(src)) {
                o[0] = 255;  // blue, green, red, alpha: reaches the file as 0, 0, 255, 0
                o[1] = 0;
                o[2] = 0;
                o[3] = 0;
            } else {
                o[0] = src[0];
                o[1] = src[1];
                o[2] = src[2];
                o[3] = 255;
            }
        }
    }
    return WritePngFile(fileName, out.get(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)) ? 1 : 0;
}

std::uint8_t WriteBmp(const char* fileName, const std::uint8_t* pixels, std::int32_t w, std::int32_t h,
                      std::int32_t rowLength, StoredKey key) {
    // Each BMP row is padded to a multiple of 4 bytes: a width of 5 gives 15 + 3 = 18, masked down
    // to 16.
    const std::uint64_t stride = (static_cast<std::uint64_t>(w) * 3 + 3) & ~std::uint64_t{3};
    const std::uint64_t dataBytes = stride * static_cast<std::uint64_t>(h);
    if (dataBytes + 54 > 0xFFFFFFFFu) return 0;  // the header's sizes are 32-bit

    // Zero-filled, so the compression field (none), the image-size field and both palette counts
    // stay 0.
    std::uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutU32(header + 2, static_cast<std::uint32_t>(dataBytes + 54));
    PutU32(header + 10, 54);
    PutU32(header + 14, 40);
    PutU32(header + 18, static_cast<std::uint32_t>(w));
    // A positive height marks the rows as bottom-up, the same order as the source, so the loop
    // below copies row k to row k.
    PutU32(header + 22, static_cast<std::uint32_t>(h));
    PutU16(header + 26, 1);
    PutU16(header + 28, 24);
    PutU32(header + 38, 10000);
    PutU32(header + 42, 10000);

    // Value-initialised, so the padding bytes at each row's end are zero.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[dataBytes]());
    if (!block) return 0;
    for (std::int32_t k = 0; k < h; ++k) {
        const std::uint8_t* src = pixels + static_cast<std::size_t>(k) * static_cast<std::size_t>(rowLength) * 3;
        std::uint8_t* dst = block.get() + static_cast<std::size_t>(k) * stride;
        for (std::int32_t x = 0; x < w; ++x, src += 3, dst += 3) {
            // A key pixel is written as the bytes 0x80, 0x00, 0xFF (blue, green, red), which is
            // the default key 0x8000FF whatever the current key is.
            if (key.Matches(src)) {
                dst[0] = 0x80;
                dst[1] = 0x00;
                dst[2] = 0xFF;
            } else {
                std::memcpy(dst, src, 3);
            }
        }
    }

    // Written beside the old file and renamed over it once whole: a failed write (a
    // full disk) keeps the old picture.
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(block.get()), static_cast<std::size_t>(dataBytes));
    return ReplaceFileContents(fileName, bytes, WriteNotice::Reported) ? 1 : 0;
}

}  // namespace

// The name must be longer than four characters: ".png" alone gives false, "a.PnG" gives true.
bool HasPngEnding(const char* fileName) {
    if (fileName == nullptr) return false;
    const std::size_t n = std::strlen(fileName);
    if (n <= 4 || fileName[n - 4] != '.') return false;
    // `lower - 'a' + 'A'` is the capital form of the lower-case letter.
    auto is = [](char c, char lower) { return c == lower || c == lower - 'a' + 'A'; };
    return is(fileName[n - 3], 'p') && is(fileName[n - 2], 'n') && is(fileName[n - 1], 'g');
}

std::uint8_t WriteImageFile(OpenGLHalcyon& renderer, const char* fileName, const std::uint8_t* pixels,
                            std::int32_t width, std::int32_t height, std::int32_t rowLength) {
    // Each source row must hold at least `width` pixels.
    if (fileName == nullptr || pixels == nullptr || width < 1 || height < 1 || rowLength < width) return 0;
    const StoredKey key{renderer.ProbeColourKey()};
    if (HasPngEnding(fileName)) return WritePng(fileName, pixels, width, height, rowLength, key);
    return WriteBmp(fileName, pixels, width, height, rowLength, key);
}

}  // namespace corvane
