/*
 * Helpers for the image tests: they run ImageMagick's convert through the shared RunCommand, parse
 * its txt: pixel listing into a Picture and hold a decoded RgbaImage against it pixel by pixel.
 * ReadWithImageMagick's width 0 is the failure mark that CompareImage checks first. Little-endian
 * put, set and get helpers build and read hand-made files. A pair of big-endian helpers serves the
 * PNG chunk walker and builder, which both compute zlib's crc32 over type and data. A descriptor
 * counter reads the process's open file list.
 */
#include "tests/support/image_test_support.h"

#include <dirent.h>
#include <zlib.h>

#include <cstdio>
#include <sstream>

#include "tests/support/test_support.h"

namespace image_test {

std::string TempPath(const std::string& name) { return glintmaze_test::TempDir() + name; }

bool Convert(const std::string& arguments) {
    int code = -1;
    glintmaze_test::RunCommand("convert " + arguments + " 2>&1", &code);
    return code == 0;
}

Picture ReadWithImageMagick(const std::string& file) {
    Picture p;
    int code = -1;
    // The listing is one header line and then one line per pixel, "x,y: (sample,...".
    const std::string text = glintmaze_test::RunCommand("convert '" + file + "' txt:- 2>/dev/null", &code);
    if (code != 0) return p;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return p;
    int w = 0, h = 0;
    unsigned long max = 0;
    char space[32] = {};
    // All four header fields must parse (width, height, maximum sample value, colour space name);
    // otherwise the picture keeps width 0.
    if (std::sscanf(line.c_str(), "# ImageMagick pixel enumeration: %d,%d,%lu,%31s", &w, &h, &max, space) != 4)
        return p;
    const std::string colourSpace = space;
    // A colour space name ending in 'a' marks a listing that carries alpha as its last sample.
    p.hasAlpha = !colourSpace.empty() && colourSpace.back() == 'a';
    p.width = w;
    p.height = h;
    // Zero-filled, so a pixel the listing leaves out stays 0,0,0,0.
    p.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    while (std::getline(in, line)) {
        int x = 0, y = 0;
        unsigned long v[4] = {};
        const int got = std::sscanf(line.c_str(), "%d,%d: (%lu,%lu,%lu,%lu", &x, &y, &v[0], &v[1], &v[2], &v[3]);
        // got counts x, y and the samples read, so below 3 no sample was parsed; coordinates
        // outside the header's size are skipped so the write below stays inside rgba.
        if (got < 3 || x < 0 || y < 0 || x >= w || y >= h) continue;
        // 1 or 2 samples are grey (with alpha), 3 or 4 are red, green, blue (with alpha).
        const int samples = got - 2;
        // For 16-bit listings (maximum above 255) only the top byte is kept: 0xABCD becomes 0xAB.
        auto cut = [&](unsigned long s) { return static_cast<std::uint8_t>(max > 255 ? s >> 8 : s); };
        std::uint8_t* out = p.rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
        if (samples == 1 || samples == 2) {
            out[0] = out[1] = out[2] = cut(v[0]);
        } else {
            out[0] = cut(v[0]);
            out[1] = cut(v[1]);
            out[2] = cut(v[2]);
        }
        // Alpha is the last sample when present: for grey plus alpha, samples is 2 and v[1] is
        // used.
        out[3] = p.hasAlpha ? cut(v[samples - 1]) : 255;
    }
    return p;
}

std::string CompareImage(const corvane::RgbaImage& image, const Picture& picture, bool compareAlpha) {
    std::ostringstream why;
    if (picture.width == 0) return "ImageMagick could not read the file";
    // An image without pixels is reported as a size difference too.
    if (image.width != picture.width || image.height != picture.height || !image.pixels) {
        why << "size " << image.width << "x" << image.height << " vs " << picture.width << "x" << picture.height;
        return why.str();
    }
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* a = image.pixels.get() + (static_cast<size_t>(y) * image.width + x) * 4;
            const std::uint8_t* b = picture.At(x, y);
            // Without compareAlpha the expected alpha is 255, so the image must be fully opaque.
            const std::uint8_t alpha = compareAlpha ? b[3] : 255;
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != alpha) {
                why << "pixel (" << x << "," << y << "): got " << int(a[0]) << "," << int(a[1]) << "," << int(a[2])
                    << "," << int(a[3]) << " expected " << int(b[0]) << "," << int(b[1]) << "," << int(b[2]) << ","
                    << int(alpha);
                // Only the first differing pixel, in row order, is reported.
                return why.str();
            }
        }
    }
    return "";
}

void PutU16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void PutU32(std::string& s, std::uint32_t v) {
    // Low half first: PutU32 of 0x11223344 appends 44 33 22 11.
    PutU16(s, v & 0xFFFF);
    PutU16(s, v >> 16);
}
void SetU16(std::string& s, size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void SetU32(std::string& s, size_t at, std::uint32_t v) {
    SetU16(s, at, v & 0xFFFF);
    SetU16(s, at + 2, v >> 16);
}
std::uint32_t GetU16(const std::string& s, size_t at) {
    // Each byte goes through uint8_t first so bytes above 0x7F do not sign-extend into the result.
    return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 8;
}
std::uint32_t GetU32(const std::string& s, size_t at) { return GetU16(s, at) | GetU16(s, at + 2) << 16; }

namespace {
std::uint32_t BigU32(const std::string& s, size_t at) {
    std::uint32_t v = 0;
    // Big-endian, the byte order of PNG lengths and CRCs.
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
    return v;
}
void PutBigU32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

std::vector<PngChunk> PngChunks(const std::string& file) {
    std::vector<PngChunk> chunks;
    // Skips the 8-byte PNG signature without checking it.
    size_t at = 8;
    // A chunk takes 12 bytes plus its data (length, type, data, CRC); a truncated last chunk ends
    // the walk.
    while (at + 12 <= file.size()) {
        const std::uint32_t length = BigU32(file, at);
        if (at + 12 + length > file.size()) break;
        PngChunk c;
        c.type = file.substr(at + 4, 4);
        c.data = file.substr(at + 8, length);
        const std::uint32_t crc = BigU32(file, at + 8 + length);
        const std::string typeAndData = file.substr(at + 4, 4 + length);
        // The CRC covers type and data but not the length; a mismatch is recorded, not rejected.
        c.crcOk = crc == crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size()));
        chunks.push_back(c);
        at += 12 + length;
    }
    return chunks;
}

std::string MakePngChunk(const std::string& type, const std::string& data) {
    std::string out;
    PutBigU32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typeAndData = type + data;
    out += typeAndData;
    PutBigU32(out, crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size())));
    return out;
}

std::string PngSignature() { return std::string("\x89PNG\r\n\x1a\n", 8); }

corvane::RgbaImage MakeImage(int width, int height, const std::vector<std::uint32_t>& rgba) {
    corvane::RgbaImage image;
    corvane::PrepareRgbaImage(image, width, height);
    // At most width*height values are copied; extra values are ignored.
    for (size_t i = 0; i < rgba.size() && i < static_cast<size_t>(width) * height; ++i) {
        // 0xRRGGBBAA, top byte first: 0xFF000080 gives 255, 0, 0, 128.
        image.pixels[i * 4 + 0] = static_cast<std::uint8_t>(rgba[i] >> 24);
        image.pixels[i * 4 + 1] = static_cast<std::uint8_t>(rgba[i] >> 16);
        image.pixels[i * 4 + 2] = static_cast<std::uint8_t>(rgba[i] >> 8);
        image.pixels[i * 4 + 3] = static_cast<std::uint8_t>(rgba[i]);
    }
    return image;
}

int OpenDescriptorCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

}  // namespace image_test
