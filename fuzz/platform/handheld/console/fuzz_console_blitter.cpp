// Random blitter operations straight into the simulator, and random clipped
// drawing through the display. The simulated memory lies between guard pages,
// so a write outside it stops the fuzzer. Operations inside a sandbox are also
// checked pixel by pixel against a reference worked out here; the display's
// drawing must never touch memory around its back page or the shown page.
#include <fuzzer/FuzzedDataProvider.h>

#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/console/console_sim.h"
#include "platform/handheld/console_display.h"

namespace {

using namespace corvane;

// The sandbox is a window of 1 << 17 = 131072 bytes of simulated physical memory. Each input first
// refills it with the pattern, then runs blitter operations inside it and compares them with the
// reference.
constexpr std::uint32_t SandboxBase = 0x2400000;
constexpr std::uint32_t SandboxBytes = 1u << 17;
// One 320 by 240 page at two bytes a pixel is 153600 bytes. Margin is how many bytes on each side
// of the back page must stay untouched by display drawing.
constexpr std::uint32_t PageBytes = 320 * 240 * 2;
constexpr std::uint32_t Margin = 4096;

// Setup runs once. The environment is set before Reset and Open, the display is opened at 320x240,
// and the blitter's register window is mapped through the simulator's /dev/mem. Every operation
// writes its registers through the `blitter` pointer.
struct Sim {
    volatile std::uint32_t* blitter = nullptr;
    Sim() {
        std::freopen("/dev/null", "w", stdout);  // the display's start-up chatter
        setenv("CORVANE_CONSOLE_WINDOW", "0", 1);  // the hidden console
        console::Reset();
        ConsoleDisplay& d = TheConsoleDisplay();
        if (!d.Open(0, 320, 240, 0)) std::abort();
        int mem = console::Open("/dev/mem", O_RDWR);
        blitter = static_cast<volatile std::uint32_t*>(console::MapPhysical(mem, 0xE0020000, 0x100));
        console::SetAccessLogging(false);
    }
};

// A function-local static, so the simulator and display are set up on the first input and then
// kept for every later input.
Sim& TheSim() {
    static Sim sim;
    return sim;
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Little-endian 16-bit pixel at a byte offset into the reference copy, with no bounds check. The
// largest offset SandboxOperation can form is 65536 + 2 + 79 * 700 + 330 * 2 = 121498, which is
// below 131072.
std::uint16_t Load(const std::vector<std::uint8_t>& m, std::uint64_t at) {
    return static_cast<std::uint16_t>(m[at] | m[at + 1] << 8);
}
void Store(std::vector<std::uint8_t>& m, std::uint64_t at, std::uint16_t v) {
    m[at] = static_cast<std::uint8_t>(v);
    m[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// One operation whose areas start inside the sandbox; the reference is run on a
// copy of the sandbox when source and destination do not overlap.
void SandboxOperation(FuzzedDataProvider& in, Sim& sim) {
    std::uint8_t* box = console::PhysicalPointer(SandboxBase, SandboxBytes);
    // Parameters are read in a fixed order, so one input always decodes to the same operation. The
    // operation word is one of six fixed values or a seventh taken from the input, and its high
    // half is always taken from the input.
    std::uint32_t control = in.ConsumeIntegral<std::uint8_t>();
    std::uint32_t dst = SandboxBase + in.ConsumeIntegralInRange<std::uint32_t>(0, SandboxBytes / 2);
    std::uint32_t dstPitch = in.ConsumeIntegralInRange<std::uint32_t>(0, 700);
    std::uint32_t srcControl = in.ConsumeIntegral<std::uint16_t>();
    std::uint32_t src = SandboxBase + in.ConsumeIntegralInRange<std::uint32_t>(0, SandboxBytes / 2);
    std::uint32_t srcPitch = in.ConsumeIntegralInRange<std::uint32_t>(0, 700);
    std::uint32_t colour = in.ConsumeIntegral<std::uint32_t>();
    std::uint32_t w = in.ConsumeIntegralInRange<std::uint32_t>(0, 330);
    std::uint32_t h = in.ConsumeIntegralInRange<std::uint32_t>(0, 80);
    const std::uint32_t ops[] = {0x7F0, 0x3F0, 0x7CC, 0xFCC, 0x7AA, 0x3AA, in.ConsumeIntegral<std::uint16_t>()};
    std::uint32_t op = ops[in.ConsumeIntegralInRange<int>(0, 6)] | in.ConsumeIntegral<std::uint16_t>() << 16;

    // The reference starts as an exact copy of the sandbox. For any low byte other than 0xF0 or
    // 0xCC, or for a zero width or height, it stays unchanged, so the blitter must then leave the
    // sandbox alone.
    std::vector<std::uint8_t> want(box, box + SandboxBytes);
    std::uint32_t rop = op & 0xFF;
    // The start address is rounded down to four bytes, gets 2 added when bit 0x10 is set, and is
    // made relative to the sandbox. For example, dst = SandboxBase + 7 with control 0x10 gives 4 +
    // 2 = 6.
    std::uint64_t d0 = (dst & ~3u) + ((control & 0x10) ? 2 : 0) - SandboxBase;
    std::uint64_t s0 = (src & ~3u) + ((srcControl & 0x10) ? 2 : 0) - SandboxBase;
    // One past the last byte of the last row: rows are a pitch apart and each holds w two-byte
    // pixels. For h = 2, pitch 700 and w = 3, the end is d0 + 706.
    std::uint64_t dEnd = d0 + (h > 0 ? std::uint64_t{h - 1} * dstPitch : 0) + std::uint64_t{w} * 2;
    std::uint64_t sEnd = s0 + (h > 0 ? std::uint64_t{h - 1} * srcPitch : 0) + std::uint64_t{w} * 2;
    // Only copies can overlap, because a fill reads no source. Overlap is judged on the whole
    // extents, not row by row.
    bool overlap = rop == 0xCC && d0 < sEnd && s0 < dEnd;
    // Fill reference: the low 16 bits of colour go into every pixel, row by row. With a pitch
    // below 2 * w (0 included), later rows overwrite earlier ones, as this loop order gives.
    if (w > 0 && h > 0 && rop == 0xF0) {
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) Store(want, d0 + std::uint64_t{y} * dstPitch + 2 * x, colour & 0xFFFF);
    } else if (w > 0 && h > 0 && rop == 0xCC && !overlap) {
        // The copy reads from the unchanged snapshot and writes into want.
        const std::vector<std::uint8_t> before = want;
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint16_t v = Load(before, s0 + std::uint64_t{y} * srcPitch + 2 * x);
                // With bit 0x800 set, a source pixel equal to the operation's high half is skipped
                // and the destination pixel keeps its old value.
                if ((op & 0x800) != 0 && v == (op >> 16)) continue;
                Store(want, d0 + std::uint64_t{y} * dstPitch + 2 * x, v);
            }
        }
    }

    console::WriteBlitter(sim.blitter, 0x00, control);
    console::WriteBlitter(sim.blitter, 0x04, dst);
    console::WriteBlitter(sim.blitter, 0x08, dstPitch);
    console::WriteBlitter(sim.blitter, 0x0C, srcControl);
    console::WriteBlitter(sim.blitter, 0x10, src);
    console::WriteBlitter(sim.blitter, 0x14, srcPitch);
    console::WriteBlitter(sim.blitter, 0x24, colour);
    // Height goes in the high 16 bits and width in the low 16: h = 3, w = 5 gives 0x00030005.
    console::WriteBlitter(sim.blitter, 0x2C, h << 16 | w);
    console::WriteBlitter(sim.blitter, 0x30, op);
    // The write to 0x34 comes last, after every parameter register is set.
    console::WriteBlitter(sim.blitter, 0x34, 1);

    if (!overlap) {
        if (std::memcmp(want.data(), box, SandboxBytes) != 0) {
            // The memcmp above found a difference, so this scan stops at the first differing byte.
            std::uint64_t i = 0;
            while (want[i] == box[i]) ++i;
            std::fprintf(stderr,
                         "op 0x%X control 0x%X dst 0x%X pitch %u srcControl 0x%X src 0x%X pitch %u size %ux%u: "
                         "byte 0x%llX is 0x%02X, expected 0x%02X\n",
                         op, control, dst, dstPitch, srcControl, src, srcPitch, w, h,
                         static_cast<unsigned long long>(i), box[i], want[i]);
            Fail("blitter result differs from the reference");
        }
        return;
    }
    // Overlapping copies: at least nothing outside the destination's extent changes.
    for (std::uint64_t i = 0; i < SandboxBytes; ++i) {
        if ((i < d0 || i >= dEnd) && want[i] != box[i]) Fail("overlapping copy wrote outside its destination");
    }
}

// Any words at all: the simulator either refuses or stays inside its memory.
void WildOperation(FuzzedDataProvider& in, Sim& sim) {
    // The same nine registers as SandboxOperation, but with unconstrained words, so addresses,
    // pitches and sizes can point anywhere.
    for (std::uint32_t offset : {0x00u, 0x04u, 0x08u, 0x0Cu, 0x10u, 0x14u, 0x24u, 0x2Cu, 0x30u}) {
        console::WriteBlitter(sim.blitter, offset, in.ConsumeIntegral<std::uint32_t>());
    }
    console::WriteBlitter(sim.blitter, 0x34, 1);
}

// Clipped drawing through the display with any coordinates and viewport.
void DisplayOperation(FuzzedDataProvider& in) {
    ConsoleDisplay& d = TheConsoleDisplay();
    // The back page's range widened by Margin on each side, and the shown page. The margins and
    // the shown page are snapshotted before drawing and compared afterwards.
    std::uint8_t* around = console::PhysicalPointer(0x3381000 - Margin, PageBytes + 2 * Margin);
    std::uint8_t* shown = console::PhysicalPointer(0x3101000, PageBytes);
    std::vector<std::uint8_t> before(around, around + Margin);
    std::vector<std::uint8_t> after(around + Margin + PageBytes, around + 2 * Margin + PageBytes);
    std::vector<std::uint8_t> front(shown, shown + PageBytes);
    // The viewport fields take any 32-bit values, negative and oversized included.
    d.viewportX = in.ConsumeIntegral<std::int32_t>();
    d.viewportY = in.ConsumeIntegral<std::int32_t>();
    d.viewportWidth = in.ConsumeIntegral<std::int32_t>();
    d.viewportHeight = in.ConsumeIntegral<std::int32_t>();
    d.SetAlphaMode(in.ConsumeIntegral<std::int32_t>());
    auto a = in.ConsumeIntegral<std::int32_t>(), b = in.ConsumeIntegral<std::int32_t>();
    auto c = in.ConsumeIntegral<std::int32_t>(), e = in.ConsumeIntegral<std::int32_t>();
    auto colour = in.ConsumeIntegral<std::uint16_t>();
    if (in.ConsumeBool()) FillRectClipped(a, b, c, e, colour);
    else DrawLineSoftware(a, b, c, e, colour);
    // The alpha mode goes back to 0, so later display operations and later inputs do not inherit
    // the fuzzed mode.
    d.SetAlphaMode(0);
    if (std::memcmp(before.data(), around, Margin) != 0 ||
        std::memcmp(after.data(), around + Margin + PageBytes, Margin) != 0 ||
        std::memcmp(front.data(), shown, PageBytes) != 0) {
        Fail("drawing wrote outside the back page");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Sim& sim = TheSim();
    FuzzedDataProvider in(data, size);
    // Built once. Byte i is (i * 7 + i / 640) truncated to 8 bits; for i = 641 that is 4488 mod
    // 256 = 136. Neighbouring bytes differ, so a misplaced copy shows up.
    static const std::vector<std::uint8_t> pattern = [] {
        std::vector<std::uint8_t> p(SandboxBytes);
        for (std::uint32_t i = 0; i < SandboxBytes; ++i) p[i] = static_cast<std::uint8_t>(i * 7 + i / 640);
        return p;
    }();
    // Restored for every input, so a result never depends on what earlier inputs wrote into the
    // sandbox.
    std::memcpy(console::PhysicalPointer(SandboxBase, SandboxBytes), pattern.data(), SandboxBytes);
    // At most eight operations per input, fewer when the bytes run out.
    for (int n = 0; n < 8 && in.remaining_bytes() > 0; ++n) {
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: SandboxOperation(in, sim); break;
        case 1: WildOperation(in, sim); break;
        default: DisplayOperation(in); break;
        }
    }
    return 0;
}
