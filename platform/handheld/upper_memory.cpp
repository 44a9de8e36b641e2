/*
 * Hands out the physical upper-memory window as runs of 1024-byte blocks, tracked by a table with
 * one entry per block: the first entry of a run holds its length in blocks, and entries inside a
 * run stay 0. InitUpperMemory loads the mmuhack module, opens /dev/mem, maps the window and seeds
 * the table with fixed reserved runs. UpperMalloc, UpperFree and GetUpperSize act only while a
 * base is set. UseUpperMemoryBlock swaps in a plain block and reseeds the table the same way.
 */
#include "platform/handheld/upper_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/handheld/console/console_seam.h"

namespace corvane {

namespace {

// A non-zero entry marks a run's start, and the allocator's scan jumps ahead by that length.
std::uint32_t UpperBlockTable[UpperBlockCount];
int gMemDescriptor = -1;
std::uint8_t* gBase = nullptr;

struct ReservedRun {
    std::uint32_t first, blocks;
};
// The reserved area, the two frame buffers and the second reserved area.
constexpr ReservedRun ReservedRuns[] = {{0x4000, 512}, {0x4404, 150}, {0x4E04, 150}, {0x5800, 32}};

void ResetTable() {
    std::memset(UpperBlockTable, 0, sizeof UpperBlockTable);
    // Only each run's first block is marked, so the run starting at 0x4000 makes the scan jump
    // straight to 0x4200.
    for (const ReservedRun& r : ReservedRuns) UpperBlockTable[r.first] = r.blocks;
}

// The program's folder, where mmuhack.o lies: the display is opened before
// start-up makes that folder current.
std::string ProgramFolder() {
    char path[513];
    // readlink writes no terminating zero, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string text(path);
    std::size_t cut = text.find_last_of('/');
    // "/mnt/sd/game/run" gives "/mnt/sd/game", and a program directly under the root gives "/".
    return cut == std::string::npos ? std::string(".") : (cut == 0 ? std::string("/") : text.substr(0, cut));
}

// A path as one shell word, whatever characters it holds.
std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // Closes the quote, adds an escaped quote and reopens it, so a'b becomes 'a'\''b'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

void LoadMmuHack() {
    // The presence of /etc/open2x alone selects modprobe over insmod.
    int probe = console::Open("/etc/open2x", O_RDONLY);
    if (probe >= 0) {
        console::Close(probe);
        std::puts("On Open2X modprobing mmuhack.o");
        console::RunShell("/sbin/modprobe mmuhack");
        return;
    }
    int fd = console::Open("/dev/mmuhack", O_RDWR);
    if (fd < 0) {
        std::string module = ProgramFolder() + "/mmuhack.o";
        console::RunShell(("/sbin/insmod " + ShellQuoted(module)).c_str());
        fd = console::Open("/dev/mmuhack", O_RDWR);
        if (fd < 0) {
            std::puts("MMU hack failed");
            return;
        }
    }
    console::Close(fd);  // only the module's presence matters
}

// Offset of p in the window, as unsigned: anything outside is UpperWindowBytes or more.
std::uintptr_t WindowOffset(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(gBase);
}

}  // namespace

void InitUpperMemory() {
    if (gBase != nullptr) return;
    LoadMmuHack();
    gMemDescriptor = console::Open("/dev/mem", O_RDWR);
    if (gMemDescriptor < 0) {
        std::puts("Cannot open /dev/mem");
        return;
    }
    void* base = console::MapPhysical(gMemDescriptor, UpperPhysicalBase, UpperWindowBytes);
    if (base == nullptr) {
        // A failed mapping is never used; the display opens the device again next time.
        std::puts("Cannot map upper memory");
        console::Close(gMemDescriptor);
        gMemDescriptor = -1;
        return;
    }
    gBase = static_cast<std::uint8_t*>(base);
    std::printf("Got /dev/mem at %p\n", base);
    ResetTable();
}

void* UpperMalloc(std::uint32_t size) {
    // Rounds up to whole blocks: 1024 bytes take 1 block and 1025 take 2. For a size of 0, the
    // subtraction wraps to a count beyond the table, so no run fits and null is returned.
    std::uint32_t count = ((size - 1) / UpperBlockBytes) + 1;
    std::uint32_t b = 0;
    // Every index is tested against the end of the table before its entry is read.
    while (gBase != nullptr && b < UpperBlockCount) {
        if (UpperBlockTable[b] != 0) {
            b += UpperBlockTable[b];
            continue;
        }
        // The test is written as a subtraction so that b + count cannot overflow.
        if (count > UpperBlockCount - b) break;
        std::uint32_t used = 0;
        // This is a first fit. A used block inside the candidate range restarts the scan there,
        // and the scan then skips that block's run.
        for (std::uint32_t i = 1; i < count; ++i) {
            if (UpperBlockTable[b + i] != 0) {
                used = b + i;
                break;
            }
        }
        if (used != 0) {
            b = used;
            continue;
        }
        UpperBlockTable[b] = count;
        return gBase + std::size_t{b} * UpperBlockBytes;
    }
    std::fputs("UpperMalloc out of mem!", stdout);
    return nullptr;
}

void* UpperMallocZeroed(std::uint32_t size) {
    void* p = UpperMalloc(size);
    if (p != nullptr) std::memset(p, 0, size);
    return p;
}

void UpperFree(void* p) {
    // The unsigned difference wraps for pointers below the base, so one comparison rejects both
    // sides of the window.
    std::uintptr_t offset = WindowOffset(p);
    if (gBase == nullptr || offset >= UpperWindowBytes) {
        std::fprintf(stderr, "UpperFree of not UpperMalloced mem: %p\n", p);
        return;
    }
    // After the warning, the block containing p is still cleared.
    if (offset % UpperBlockBytes != 0) std::fprintf(stderr, "delete error: %p\n", p);
    UpperBlockTable[offset / UpperBlockBytes] = 0;
}

std::int32_t GetUpperSize(const void* p) {
    std::uintptr_t offset = WindowOffset(p);
    if (gBase == nullptr || offset >= UpperWindowBytes) {
        std::fprintf(stderr, "GetUpperSize of not UpperMalloced mem: %p\n", p);
        return -1;
    }
    // Interior blocks hold 0 and give a size of 0.
    return static_cast<std::int32_t>(UpperBlockTable[offset / UpperBlockBytes] * UpperBlockBytes);
}

std::uint32_t UpperPhysicalAddress(const void* p) {
    // Window offset 0x1000 gives physical 0x2001000.
    return static_cast<std::uint32_t>(WindowOffset(p) + UpperPhysicalBase);
}

void CloseUpperMemory() {
    if (gBase == nullptr) return;
    if (gMemDescriptor >= 0) console::Close(gMemDescriptor);
    gMemDescriptor = -1;
    // Clearing the base lets a later InitUpperMemory map the window again.
    gBase = nullptr;
}

int UpperMemoryDescriptor() { return gMemDescriptor; }
std::uint8_t* UpperMemoryBase() { return gBase; }

void UseUpperMemoryBlock(std::uint8_t* block) {
    if (gMemDescriptor >= 0) console::Close(gMemDescriptor);
    gMemDescriptor = -1;
    // With null, the table is still reset, but UpperMalloc returns null.
    gBase = block;
    ResetTable();
}

}  // namespace corvane
