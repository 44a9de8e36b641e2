// The simulated blitter: what each operation does to memory, and what it refuses.
#include <vector>

#include "tests/platform/handheld/console/sim_fixture.h"

namespace corvane::console_test {
namespace {

using BlitterSimTest = SimTest;

constexpr std::uint32_t Area = 0x2100000;   // a free stretch of physical memory
constexpr std::uint32_t Source = 0x2200000;

TEST_F(BlitterSimTest, FillWritesTheColourWordIntoEachRow) {
    std::uint16_t* p = Pixels(Area, 1000);
    // 3 rows of 5 pixels, 40 bytes apart, starting one pixel late (odd flag).
    Blit(0x30, Area + 3, 40, 0, 0, 0, 0xABCD, (3u << 16) | 5u, 0x7F0);
    std::vector<std::uint16_t> want(1000, 0);
    for (int row = 0; row < 3; ++row) {
        for (int x = 0; x < 5; ++x) want[row * 20 + 1 + x] = 0xABCD;
    }
    EXPECT_EQ(std::vector<std::uint16_t>(p, p + 1000), want);
    EXPECT_EQ(console::AccessLog().back().kind, console::Access::BlitterRun);
}

TEST_F(BlitterSimTest, CopyAndKeyedCopyWithOddStarts) {
    std::uint16_t* src = Pixels(Source, 400);
    for (int i = 0; i < 400; ++i) src[i] = static_cast<std::uint16_t>(i % 7 == 0 ? 0x1111 : 1000 + i);
    std::uint16_t* dst = Pixels(Area, 400);
    for (int keyed = 0; keyed < 2; ++keyed) {
        std::fill(dst, dst + 400, 0xEEEE);
        // Source starts at pixel 1 of a pitch of 34 bytes (17 pixels), destination at pixel 1 of 20.
        std::uint32_t op = keyed ? (0x1111u << 16 | 0xFCC) : 0x7CC;
        Blit(0x30, Area, 40, 0x1B0, Source, 34, 0, (4u << 16) | 6u, op);
        std::vector<std::uint16_t> want(400, 0xEEEE);
        for (int row = 0; row < 4; ++row) {
            for (int x = 0; x < 6; ++x) {
                std::uint16_t v = src[row * 17 + 1 + x];
                if (!(keyed && v == 0x1111)) want[row * 20 + 1 + x] = v;
            }
        }
        EXPECT_EQ(std::vector<std::uint16_t>(dst, dst + 400), want) << "keyed " << keyed;
    }
}

TEST_F(BlitterSimTest, NoOperationTouchesNothing) {
    std::uint16_t* p = Pixels(0x3101000, 64);
    std::fill(p, p + 64, 0x4242);
    Blit(0x60, 0x3101000, 4, 0x120, 0, 0, 0xFFFFFFFF, 0x10020, 0x7AA);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0x4242);
}

TEST_F(BlitterSimTest, UnknownOperationsAndStrayAddressesAreRefused) {
    std::uint16_t* p = Pixels(Area, 16);
    struct Case { std::uint32_t dst, src, size, op; };
    const Case cases[] = {
        {Area, Source, 0x10004, 0x755},            // unknown raster operation
        {Area, Source, 0x10004, 0x700},
        {0x1FFFFFC, Source, 0x10004, 0x7F0},       // below the memory window
        {0x3FFFFFC, Source, 0x10004, 0x7F0},       // runs past its end
        {Area, 0x3FFFFF0, 0x20010, 0x7CC},         // source runs past the end
        {Area, 0xC0000000, 0x10004, 0x7CC},        // source in the register block
        {Area, Source, 0xFFFFFFFF, 0x7F0},         // 65535 rows of 640 bytes from near the end
    };
    for (const Case& c : cases) {
        std::fill(p, p + 16, 0x5555);
        console::ClearAccessLog();
        testing::internal::CaptureStderr();
        Blit(0x20, c.dst, 640, 0x1A0, c.src, 640, 0x1234, c.size, c.op);
        std::string err = testing::internal::GetCapturedStderr();
        if (c.dst == Area && c.src == Source) {
            EXPECT_NE(err.find("refused"), std::string::npos) << std::hex << c.op;
        }
        EXPECT_EQ(console::AccessLog().back().kind, console::Access::BlitterRefused) << std::hex << c.op;
        for (int i = 0; i < 16; ++i) ASSERT_EQ(p[i], 0x5555);
    }
}

TEST_F(BlitterSimTest, BusyForTheConfiguredStatusReads) {
    console::Config().blitterBusyReads = 3;
    Blit(0x20, Area, 640, 0, 0, 0, 0, 0x10001, 0x7F0);
    std::vector<std::uint32_t> status;
    for (int i = 0; i < 5; ++i) status.push_back(console::ReadBlitter(blit, 0x34));
    EXPECT_EQ(status, (std::vector<std::uint32_t>{1, 1, 1, 0, 0}));
}

TEST_F(BlitterSimTest, WordsReadBackWhatWasWritten) {
    console::WriteBlitter(blit, 0x14, 0x12345678);
    EXPECT_EQ(console::ReadBlitter(blit, 0x14), 0x12345678u);
    EXPECT_EQ(console::PeekBlitter(0x14), 0x12345678u);
}

// The keyed copy works on several pixels at once: every width (whole words and
// the pixels after them), keys with the top bit set or clear, and source pixels
// one bit away from the key must still behave as the pixel-by-pixel rule says.
TEST_F(BlitterSimTest, KeyedCopyKeepsExactlyTheKeyPixelsAtEveryWidth) {
    std::uint16_t* src = Pixels(Source, 16 * 20);
    std::uint16_t* dst = Pixels(Area, 16 * 20);
    std::uint32_t seed = 99;
    for (std::uint16_t key : {0x0000, 0x8000, 0xFFFF, 0x1111, 0x7FFF}) {
        const std::uint16_t near[] = {key, key, static_cast<std::uint16_t>(key ^ 0x8000),
                                      static_cast<std::uint16_t>(key ^ 1), 0x0000, 0xFFFF, 0x8000, 0x1234};
        for (std::uint32_t width = 1; width <= 13; ++width) {
            for (int i = 0; i < 16 * 20; ++i) {
                seed = seed * 1103515245u + 12345u;
                src[i] = near[(seed >> 16) % 8];
                dst[i] = static_cast<std::uint16_t>(0xA000 + i);
            }
            std::vector<std::uint16_t> want(dst, dst + 16 * 20);
            for (int row = 0; row < 3; ++row)
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint16_t v = src[row * 16 + 1 + x];
                    if (v != key) want[row * 20 + 2 + x] = v;
                }
            // Source from pixel 1 (odd flag) of a 32-byte pitch, destination at pixel 2 of 40.
            Blit(0x20, Area + 4, 40, 0x1B0, Source, 32, 0, (3u << 16) | width,
                 static_cast<std::uint32_t>(key) << 16 | 0xFCC);
            ASSERT_EQ(std::vector<std::uint16_t>(dst, dst + 16 * 20), want) << "key " << key << " width " << width;
        }
    }
}

TEST(BlitterSimLog, OffAfterResetUntilATestTurnsItOn) {
    console::Reset();
    const int mem = console::Open("/dev/mem", O_RDWR);
    ASSERT_GE(mem, 0);
    EXPECT_TRUE(console::AccessLog().empty());
    console::SetAccessLogging(true);
    EXPECT_GE(console::Open("/dev/mem", O_RDWR), 0);
    EXPECT_FALSE(console::AccessLog().empty());
    console::Reset();
    EXPECT_TRUE(console::AccessLog().empty());
    EXPECT_GE(console::Open("/dev/mem", O_RDWR), 0);
    EXPECT_TRUE(console::AccessLog().empty());
}

TEST_F(BlitterSimTest, OverlappingCopiesMoveThePictureIntact) {
    std::uint16_t* p = Pixels(Area, 20 * 20);
    for (int i = 0; i < 400; ++i) p[i] = static_cast<std::uint16_t>(i);
    const std::vector<std::uint16_t> before(p, p + 400);
    // 10 x 10 from (2, 2) to (4, 5), both inside the same 20-pixel-wide area.
    Blit(0x20, Area + (5 * 20 + 4) * 2, 40, 0x1A0, Area + (2 * 20 + 2) * 2, 40, 0, (10u << 16) | 10u, 0x7CC);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) ASSERT_EQ(p[(5 + y) * 20 + 4 + x], before[(2 + y) * 20 + 2 + x]) << x << "," << y;
    }
}

}  // namespace
}  // namespace corvane::console_test
