// The upper-memory allocator on a plain block (so AddressSanitizer sees every
// byte it hands out) and its start-up on the console simulator.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/handheld/console/console_sim.h"
#include "platform/handheld/upper_memory.h"

namespace corvane {
namespace {

constexpr std::uint32_t KB = 1024;
constexpr std::uint32_t Blocks = 32768;
// Reserved: the area at 0x3000000, the two frame buffers, the area at 0x3600000.
struct ReservedRun { std::uint32_t first, count; };
constexpr ReservedRun Reserved[] = {{0x4000, 512}, {0x4404, 150}, {0x4E04, 150}, {0x5800, 32}};

bool IsReserved(std::uint32_t block) {
    for (const ReservedRun& r : Reserved) {
        if (block >= r.first && block < r.first + r.count) return true;
    }
    return false;
}

class UpperMemoryBlockTest : public testing::Test {
protected:
    std::unique_ptr<std::uint8_t[]> block{new std::uint8_t[UpperWindowBytes]};
    std::uint8_t* base = block.get();

    void SetUp() override { UseUpperMemoryBlock(base); }
    void TearDown() override { UseUpperMemoryBlock(nullptr); }

    std::uint32_t BlockOf(const void* p) const {
        return static_cast<std::uint32_t>((static_cast<const std::uint8_t*>(p) - base) / KB);
    }
};

TEST_F(UpperMemoryBlockTest, RunsAreWholeBlocksTakenFirstFit) {
    void* a = UpperMalloc(1);
    void* b = UpperMalloc(1025);
    void* c = UpperMalloc(KB);
    ASSERT_EQ(a, base);
    ASSERT_EQ(b, base + KB);
    EXPECT_EQ(c, base + 3 * KB);
    EXPECT_EQ(GetUpperSize(a), 1024);
    EXPECT_EQ(GetUpperSize(b), 2048);
    EXPECT_EQ(GetUpperSize(base + 2 * KB), 0);  // inside b's run
    // A freed run is the first fit for the next request that fits in it.
    UpperFree(b);
    EXPECT_EQ(UpperMalloc(2 * KB), base + KB);
    EXPECT_EQ(UpperMalloc(1), base + 4 * KB);
}

TEST_F(UpperMemoryBlockTest, ReservedRunsAreNeverHandedOut) {
    ASSERT_EQ(UpperMalloc(0x4000 * KB), base);  // blocks 0 .. 0x3FFF
    EXPECT_EQ(BlockOf(UpperMalloc(4 * KB)), 0x4200u);  // right after the area at 0x3000000
    // 0x4204 .. 0x4403 is too short for 600 blocks: after the first frame buffer.
    EXPECT_EQ(BlockOf(UpperMalloc(600 * KB)), 0x449Au);
    EXPECT_EQ(UpperPhysicalAddress(base + 0x1101000), 0x3101000u);
    EXPECT_EQ(UpperPhysicalAddress(base + 0x4404 * KB), 0x3101000u);
    EXPECT_EQ(UpperPhysicalAddress(base + 0x4E04 * KB), 0x3381000u);
}

TEST_F(UpperMemoryBlockTest, ExhaustionReachesTheLastBlockAndStops) {
    std::uint32_t expectedFree = Blocks;
    for (const ReservedRun& r : Reserved) expectedFree -= r.count;
    // Large runs first keep the first-fit scans short; single blocks then fill the gaps.
    std::vector<bool> taken(Blocks, false);
    std::uint32_t total = 0, highest = 0;
    testing::internal::CaptureStdout();
    for (std::uint32_t blocks : {64u, 1u}) {
        for (;;) {
            void* p = UpperMalloc(blocks * KB);
            if (p == nullptr) break;
            // Every byte of the run is usable (AddressSanitizer checks the bounds).
            std::memset(p, 0x5A, blocks * KB);
            for (std::uint32_t b = BlockOf(p); b < BlockOf(p) + blocks; ++b) {
                ASSERT_FALSE(IsReserved(b)) << b;
                ASSERT_FALSE(taken[b]) << b;
                taken[b] = true;
                highest = std::max(highest, b);
            }
            total += blocks;
            ASSERT_LE(total, Blocks);
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "UpperMalloc out of mem!UpperMalloc out of mem!");
    EXPECT_EQ(total, expectedFree);
    EXPECT_EQ(highest, Blocks - 1);

    // Two free blocks at the very end cannot hold three: the run would pass the table.
    UpperFree(base + (Blocks - 1) * std::size_t{KB});
    UpperFree(base + (Blocks - 2) * std::size_t{KB});
    testing::internal::CaptureStdout();
    EXPECT_EQ(UpperMalloc(3 * KB), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "UpperMalloc out of mem!");
    void* last = UpperMalloc(2 * KB);
    ASSERT_EQ(last, base + (Blocks - 2) * std::size_t{KB});
    std::memset(last, 1, 2 * KB);
}

TEST_F(UpperMemoryBlockTest, RequestsLargerThanTheWindowFail) {
    const std::uint32_t sizes[] = {0, UpperWindowBytes, 0xFFFFFFFFu, 0x4000 * KB + 1};
    for (std::uint32_t size : sizes) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(UpperMalloc(size), nullptr) << size;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "UpperMalloc out of mem!") << size;
    }
    // 16 MB still fits below the reserved runs.
    EXPECT_EQ(UpperMalloc(0x4000 * KB), base);
}

TEST_F(UpperMemoryBlockTest, FreeingTakesOnlyTheStartOfARun) {
    auto* a = static_cast<std::uint8_t*>(UpperMalloc(3 * KB));
    ASSERT_EQ(a, base);
    // A pointer into a later block of the run changes nothing.
    testing::internal::CaptureStderr();
    UpperFree(a + KB);
    EXPECT_EQ(GetUpperSize(a), 3072);
    // 10 bytes into the first block: complains, and frees the run.
    UpperFree(a + 10);
    char text[64];
    std::snprintf(text, sizeof text, "delete error: %p\n", static_cast<void*>(a + 10));
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(text), std::string::npos) << errors;
    EXPECT_EQ(GetUpperSize(a), 0);
    EXPECT_EQ(UpperMalloc(3 * KB), base);
}

TEST_F(UpperMemoryBlockTest, PointersOutsideTheWindowAreRefused) {
    void* a = UpperMalloc(KB);
    int outside = 0;
    testing::internal::CaptureStderr();
    UpperFree(nullptr);
    UpperFree(&outside);
    EXPECT_EQ(GetUpperSize(&outside), -1);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("UpperFree of not UpperMalloced mem: "), std::string::npos);
    EXPECT_NE(errors.find("GetUpperSize of not UpperMalloced mem: "), std::string::npos);
    EXPECT_EQ(GetUpperSize(a), 1024);  // nothing freed
}

TEST_F(UpperMemoryBlockTest, ZeroedAllocationClearsItsBytes) {
    auto* a = static_cast<std::uint8_t*>(UpperMalloc(2 * KB));
    std::memset(a, 0xEE, 2 * KB);
    UpperFree(a);
    auto* z = static_cast<std::uint8_t*>(UpperMallocZeroed(1500));
    ASSERT_EQ(z, a);
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(z[i], 0) << i;
    EXPECT_EQ(z[1500], 0xEE);  // only the size asked for
}

// ---- Start-up on the simulator ---------------------------------------------------

class UpperMemoryConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        UseUpperMemoryBlock(nullptr);
        console::Reset();
        console::SetAccessLogging(true);  // these tests read the access log
    }
    void TearDown() override { CloseUpperMemory(); }

    static std::vector<std::string> Opened() {
        std::vector<std::string> out;
        for (const auto& e : console::AccessLog()) {
            if (e.kind == console::Access::Open || e.kind == console::Access::OpenFailed) out.push_back(e.text);
        }
        return out;
    }
};

TEST_F(UpperMemoryConsoleTest, MapsTheWindowThroughDevMem) {
    testing::internal::CaptureStdout();
    InitUpperMemory();
    std::string out = testing::internal::GetCapturedStdout();
    std::uint8_t* window = console::PhysicalPointer(0x2000000, 0x2000000);
    ASSERT_EQ(UpperMemoryBase(), window);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Got /dev/mem at %p\n", static_cast<void*>(window));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"/etc/open2x", "/dev/mmuhack", "/dev/mem"}));
    bool mapped = false;
    for (const auto& e : console::AccessLog()) {
        if (e.kind == console::Access::Map) mapped = e.address == 0x2000000 && e.value == 0x2000000;
    }
    EXPECT_TRUE(mapped);
    // Memory written through an allocation is physical memory at its address.
    auto* p = static_cast<std::uint16_t*>(UpperMalloc(4));
    *p = 0xBEEF;
    std::uint16_t seen;
    std::memcpy(&seen, console::PhysicalPointer(UpperPhysicalAddress(p), 2), 2);
    EXPECT_EQ(seen, 0xBEEF);
}

TEST_F(UpperMemoryConsoleTest, SecondInitKeepsTheTable) {
    testing::internal::CaptureStdout();
    InitUpperMemory();
    testing::internal::GetCapturedStdout();
    void* a = UpperMalloc(KB);
    console::ClearAccessLog();
    InitUpperMemory();
    EXPECT_TRUE(console::AccessLog().empty());
    EXPECT_NE(UpperMalloc(KB), a);
}

TEST_F(UpperMemoryConsoleTest, MissingModuleIsLoadedFromTheProgramFolder) {
    console::Config().mmuhackPresent = false;
    testing::internal::CaptureStdout();
    InitUpperMemory();
    testing::internal::GetCapturedStdout();
    auto commands = console::ShellCommands();
    ASSERT_EQ(commands.size(), 1u);
    // The test program's own folder, quoted as one word.
    char exe[1024];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string folder(exe, static_cast<std::size_t>(n));
    folder = folder.substr(0, folder.rfind('/'));
    EXPECT_EQ(commands[0], "/sbin/insmod '" + folder + "/mmuhack.o'");
    EXPECT_NE(UpperMemoryBase(), nullptr);
}

TEST_F(UpperMemoryConsoleTest, Open2xLoadsTheModuleByName) {
    console::Config().open2x = true;
    testing::internal::CaptureStdout();
    InitUpperMemory();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("On Open2X modprobing mmuhack.o\n", 0), 0u) << out;
    EXPECT_EQ(console::ShellCommands(), std::vector<std::string>{"/sbin/modprobe mmuhack"});
}

TEST_F(UpperMemoryConsoleTest, FailedDeviceOrMappingIsNeverUsed) {
    for (int failMapping = 0; failMapping < 2; ++failMapping) {
        console::Reset();
        console::SetAccessLogging(true);  // these tests read the access log
        if (failMapping != 0) console::Config().failingMaps = {0x2000000};
        else console::Config().devMemPresent = false;
        testing::internal::CaptureStdout();
        InitUpperMemory();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(UpperMemoryBase(), nullptr);
        EXPECT_EQ(UpperMemoryDescriptor(), -1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(UpperMalloc(KB), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "UpperMalloc out of mem!");
    }
    // The descriptor of the failed mapping was closed again.
    bool closed = false;
    for (const auto& e : console::AccessLog()) closed = closed || e.kind == console::Access::Close;
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace corvane
