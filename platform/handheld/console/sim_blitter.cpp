// The blitter: runs the operation in its words at once when the run word is
// written. Only the operations the handheld program uses are known; anything
// else is refused rather than guessed.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/handheld/console/sim_state.h"

namespace corvane::console::detail {

namespace {

constexpr std::uint32_t RopFill = 0xF0;
constexpr std::uint32_t RopCopy = 0xCC;
constexpr std::uint32_t RopNone = 0xAA;
constexpr std::uint32_t KeyedFlag = 0x800;
constexpr std::uint32_t OddStartFlag = 0x10;

struct Area {
    std::uint8_t* bytes = nullptr;
    std::uint32_t pitch = 0;
};

// The start address drops its low 2 bits; the odd flag starts one pixel later.
std::uint64_t StartAddress(std::uint32_t address, std::uint32_t control) {
    return (address & ~3u) + ((control & OddStartFlag) != 0 ? 2u : 0u);
}

// Rows of width pixels, pitch bytes apart, all inside the memory window.
Area Resolve(std::uint64_t start, std::uint32_t pitch, std::uint32_t width, std::uint32_t height) {
    std::uint64_t extent = std::uint64_t{height - 1} * pitch + std::uint64_t{width} * 2;
    return Area{Physical(start, extent), pitch};
}

void Refuse(std::uint32_t op, const char* why) {
    char text[96];
    std::snprintf(text, sizeof text, "blitter operation 0x%08X refused: %s", op, why);
    std::fprintf(stderr, "console: %s\n", text);
    Log(Access::BlitterRefused, 0x34, op, text);
}

void Fill(Area dst, std::uint32_t width, std::uint32_t height, std::uint16_t colour) {
    // One row of the colour, copied into place: as fast as a plain fill loop.
    static std::vector<std::uint8_t> row;
    std::size_t rowBytes = std::size_t{width} * 2;
    if (row.size() < rowBytes) row.resize(rowBytes);
    for (std::size_t i = 0; i < rowBytes; i += 2) std::memcpy(row.data() + i, &colour, 2);
    if (dst.pitch == rowBytes) {
        // Rows follow each other: fill the area in large pieces.
        std::size_t total = rowBytes * height, done = 0;
        while (done < total) {
            std::size_t n = std::min(rowBytes, total - done);
            std::memcpy(dst.bytes + done, row.data(), n);
            done += n;
        }
        return;
    }
    for (std::uint32_t r = 0; r < height; ++r) std::memcpy(dst.bytes + std::size_t{r} * dst.pitch, row.data(), rowBytes);
}

// One row of a keyed copy between areas that do not overlap, four pixels to a
// 64-bit word: a lane equal to the key keeps the destination's pixel. Same result
// as the pixel-by-pixel loop, which is the time the console's blitter takes to beat.
void KeyedRow(std::uint8_t* d, const std::uint8_t* s, std::uint32_t width, std::uint16_t key) {
    constexpr std::uint64_t Low15 = 0x7FFF7FFF7FFF7FFFull;
    constexpr std::uint64_t High = 0x8000800080008000ull;
    const std::uint64_t keys = std::uint64_t{key} * 0x0001000100010001ull;
    std::uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        std::uint64_t source, target;
        std::memcpy(&source, s + 2 * x, 8);
        const std::uint64_t diff = source ^ keys;
        // A lane's top bit is set when the lane is not zero, i.e. differs from the key.
        const std::uint64_t differs = (((diff & Low15) + Low15) | diff) & High;
        if (differs == High) {
            std::memcpy(d + 2 * x, &source, 8);
            continue;
        }
        if (differs == 0) continue;
        const std::uint64_t mask = (differs >> 15) * 0xFFFF;
        std::memcpy(&target, d + 2 * x, 8);
        target = (source & mask) | (target & ~mask);
        std::memcpy(d + 2 * x, &target, 8);
    }
    for (; x < width; ++x) {
        std::uint16_t pixel;
        std::memcpy(&pixel, s + 2 * x, 2);
        if (pixel != key) std::memcpy(d + 2 * x, &pixel, 2);
    }
}

void Copy(Area dst, Area src, std::uint32_t width, std::uint32_t height, bool keyed, std::uint16_t key) {
    // Rows go top to bottom; only when the two areas overlap does the copy walk
    // away from the overlap, so that each row reads its source before it is
    // overwritten.
    std::size_t dstSpan = std::size_t{height - 1} * dst.pitch + std::size_t{width} * 2;
    std::size_t srcSpan = std::size_t{height - 1} * src.pitch + std::size_t{width} * 2;
    bool overlap = dst.bytes < src.bytes + srcSpan && src.bytes < dst.bytes + dstSpan;
    bool backwards = overlap && dst.bytes > src.bytes;
    std::size_t rowBytes = std::size_t{width} * 2;
    if (!keyed && dst.pitch == rowBytes && src.pitch == rowBytes) {
        std::memmove(dst.bytes, src.bytes, rowBytes * height);  // rows follow each other
        return;
    }
    if (keyed && !overlap) {
        for (std::uint32_t row = 0; row < height; ++row)
            KeyedRow(dst.bytes + std::size_t{row} * dst.pitch, src.bytes + std::size_t{row} * src.pitch, width, key);
        return;
    }
    for (std::uint32_t i = 0; i < height; ++i) {
        std::uint32_t row = backwards ? height - 1 - i : i;
        std::uint8_t* d = dst.bytes + std::size_t{row} * dst.pitch;
        const std::uint8_t* s = src.bytes + std::size_t{row} * src.pitch;
        if (!keyed) {
            std::memmove(d, s, std::size_t{width} * 2);
            continue;
        }
        for (std::uint32_t j = 0; j < width; ++j) {
            std::uint32_t x = backwards ? width - 1 - j : j;
            std::uint16_t pixel;
            std::memcpy(&pixel, s + 2 * x, 2);
            if (pixel != key) std::memcpy(d + 2 * x, &pixel, 2);
        }
    }
}

}  // namespace

void ExecuteBlitter(SimState& s) {
    const std::uint32_t* w = s.blitter;
    std::uint32_t op = w[0x30 / 4];
    std::uint32_t rop = op & 0xFF;
    if (rop == RopNone) {
        Log(Access::BlitterRun, 0x34, op, "no operation");
        return;
    }
    if (rop != RopFill && rop != RopCopy) {
        Refuse(op, "unknown raster operation");
        return;
    }
    std::uint32_t width = w[0x2C / 4] & 0xFFFF;
    std::uint32_t height = w[0x2C / 4] >> 16;
    if (width == 0 || height == 0) {
        Log(Access::BlitterRun, 0x34, op, "empty");
        return;
    }
    Area dst = Resolve(StartAddress(w[0x04 / 4], w[0x00 / 4]), w[0x08 / 4], width, height);
    if (dst.bytes == nullptr) {
        Refuse(op, "destination outside memory");
        return;
    }
    if (rop == RopFill) {
        Fill(dst, width, height, static_cast<std::uint16_t>(w[0x24 / 4]));
        Log(Access::BlitterRun, 0x34, op, "fill");
        return;
    }
    Area src = Resolve(StartAddress(w[0x10 / 4], w[0x0C / 4]), w[0x14 / 4], width, height);
    if (src.bytes == nullptr) {
        Refuse(op, "source outside memory");
        return;
    }
    bool keyed = (op & KeyedFlag) != 0;
    Copy(dst, src, width, height, keyed, static_cast<std::uint16_t>(op >> 16));
    Log(Access::BlitterRun, 0x34, op, keyed ? "keyed copy" : "copy");
}

}  // namespace corvane::console::detail
