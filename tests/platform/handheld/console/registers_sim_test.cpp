// Registers: read-back, the vertical blank, the display address, the identity
// handshake; and mappings.
#include <string>
#include <vector>

#include "tests/platform/handheld/console/sim_fixture.h"

namespace corvane::console_test {
namespace {

using RegistersSimTest = SimTest;

TEST_F(RegistersSimTest, RegistersReadBackWhatWasWritten) {
    // Each register gets a value of its own (offset ^ 0xA5A5), so a read that lands on the wrong
    // register shows up.
    for (std::uint32_t offset : {0x0904u, 0x090Au, 0x0910u, 0x2912u, 0x2914u, 0x290Eu, 0x2910u, 0x1234u}) {
        console::WriteRegister(regs, offset, static_cast<std::uint16_t>(offset ^ 0xA5A5));
        EXPECT_EQ(console::ReadRegister(regs, offset), static_cast<std::uint16_t>(offset ^ 0xA5A5)) << offset;
    }
}

TEST_F(RegistersSimTest, VerticalBlankRisesSixtyTimesASecond) {
    int rises = 0;
    bool last = console::InVerticalBlank();
    std::int64_t blankMicros = 0;
    // The loop counts rising edges only, a blank now with none a step before.
    for (int step = 0; step < 100000; ++step) {  // one second in 10 us steps
        console::AdvanceClock(10);
        bool now = console::InVerticalBlank();
        if (now) blankMicros += 10;
        rises += now && !last;
        last = now;
    }
    EXPECT_GE(rises, 59);
    EXPECT_LE(rises, 61);
    // A short blank: under a tenth of each refresh.
    EXPECT_GT(blankMicros, 0);
    // blankMicros is measured in 10 µs steps over a one-second run, so under 100000 means under a
    // tenth of the time.
    EXPECT_LT(blankMicros, 100000);
}

TEST_F(RegistersSimTest, PollingTheStatusMovesScriptedTime) {
    std::int64_t start = console::ClockMicros();
    int reads = 0;
    // A wait for the blank finishes within one refresh of polling, and the bit
    // is the blank's.
    while ((console::ReadRegister(regs, 0x1182) & 0x10) == 0 && reads < 100000) {
        EXPECT_FALSE(console::InVerticalBlank());
        ++reads;
    }
    EXPECT_TRUE(console::InVerticalBlank());
    EXPECT_LT(reads, 100000);
    // 17000 µs is just over one 60 Hz refresh of 16667 µs.
    EXPECT_LE(console::ClockMicros() - start, 17000);
}

TEST_F(RegistersSimTest, DisplayedPageFollowsTheAddressRegisters) {
    std::uint16_t* page = Pixels(0x3381000, 320 * 240);
    for (int i = 0; i < 320 * 240; ++i) page[i] = static_cast<std::uint16_t>(i);
    console::WriteRegister(regs, 0x2912, 0x1000);
    console::WriteRegister(regs, 0x2914, 0x0338);
    // 0x2914 holds the high half and 0x2912 the low half: 0x0338 << 16 | 0x1000 = 0x3381000.
    EXPECT_EQ(console::DisplayedAddress(), 0x3381000u);
    std::vector<std::uint16_t> shown = console::DisplayedPage();
    ASSERT_EQ(shown.size(), 320u * 240u);
    EXPECT_EQ(shown, std::vector<std::uint16_t>(page, page + 320 * 240));
    // An address outside memory shows nothing.
    console::WriteRegister(regs, 0x2914, 0x0100);
    // The high half 0x0100 makes 0x1001000, which lies below the memory window at 0x2000000.
    EXPECT_TRUE(console::DisplayedPage().empty());
}

// The identity read as the platform query does it.
std::string ReadIdentity(volatile std::uint16_t* regs) {
    auto wait = [&] {
        for (int i = 0; i < 1000; ++i) {
            // Each check polls bit 0x10 of 0x0D00, up to 1000 reads.
            if (console::ReadRegister(regs, 0x0D00) & 0x10) return true;
        }
        return false;
    };
    std::string id;
    console::WriteRegister(regs, 0x0D00, 0xEF);
    console::WriteRegister(regs, 0x0D04, 0xA0);
    console::WriteRegister(regs, 0x0D02, 0x10);
    console::WriteRegister(regs, 0x0D06, 0xA0);
    console::WriteRegister(regs, 0x0D02, 0xF0);
    // Only the first wait's failure is reported. Later waits are not checked, and their results
    // are ignored.
    if (!wait()) return "timeout";
    console::WriteRegister(regs, 0x0D06, 0x00);
    console::WriteRegister(regs, 0x0D00, 0xEF);
    wait();
    console::WriteRegister(regs, 0x0D06, 0x20);
    console::WriteRegister(regs, 0x0D00, 0xEF);
    wait();
    console::WriteRegister(regs, 0x0D06, 0xA0);
    console::WriteRegister(regs, 0x0D02, 0xB0);
    console::WriteRegister(regs, 0x0D00, 0xEF);
    wait();
    for (int i = 0; i < 24; ++i) {
        console::WriteRegister(regs, 0x0D00, 0xEF);
        wait();
        // Each of the 24 characters is the low byte of 0x0D06, read after a fresh 0xEF write to
        // 0x0D00 and a wait.
        id += static_cast<char>(console::ReadRegister(regs, 0x0D06) & 0xFF);
    }
    console::WriteRegister(regs, 0x0D02, 0x90);
    console::WriteRegister(regs, 0x0D00, 0xEF);
    console::WriteRegister(regs, 0x0D00, 0x40);
    console::WriteRegister(regs, 0x0D02, 0x00);
    return id;
}

TEST_F(RegistersSimTest, IdentityHandshakeGivesTheHardwareId) {
    console::Config().hardwareId = "ABCDEFGHIJKLMNOPQRSTUVWX";
    EXPECT_EQ(ReadIdentity(regs), "ABCDEFGHIJKLMNOPQRSTUVWX");
    console::Config().hardwareIdReady = false;
    // With hardwareIdReady cleared, the first wait never sees the bit.
    EXPECT_EQ(ReadIdentity(regs), "timeout");
}

TEST_F(RegistersSimTest, MappingsAliasTheMemoryWindowAndRefuseTheRest) {
    auto* window = static_cast<std::uint8_t*>(console::MapPhysical(mem, 0x2000000, 0x2000000));
    auto* page = static_cast<std::uint8_t*>(console::MapPhysical(mem, 0x3101000, 153600));
    ASSERT_NE(window, nullptr);
    // Both mappings use the same memory: 0x3101000 lies 0x1101000 bytes into the window, which
    // starts at 0x2000000.
    EXPECT_EQ(page, window + 0x1101000);
    struct Case { std::uint32_t physical, length; };
    // Each case starts outside 0x2000000–0x3FFFFFF, runs past its end, or has zero length.
    const Case refused[] = {{0x1000000, 4096}, {0x3FFF000, 0x2000}, {0x4000000, 16},
                            {0xC0000000, 0x20000}, {0xE0020000, 0x200}, {0xD0000000, 16}, {0x2000000, 0}};
    for (const Case& c : refused) EXPECT_EQ(console::MapPhysical(mem, c.physical, c.length), nullptr) << c.physical;
    // Only through "/dev/mem".
    int gpio = console::Open("/dev/GPIO", O_RDWR);
    EXPECT_EQ(console::MapPhysical(gpio, 0x2000000, 16), nullptr);
    EXPECT_EQ(console::MapPhysical(-1, 0x2000000, 16), nullptr);
    // An address listed in failingMaps fails to map even though it lies inside the window, and the
    // failure is logged as MapFailed.
    console::Config().failingMaps = {0x3101000};
    EXPECT_EQ(console::MapPhysical(mem, 0x3101000, 153600), nullptr);
    EXPECT_EQ(console::AccessLog().back().kind, console::Access::MapFailed);
    // Accesses through anything but the mapped blocks are logged and do nothing.
    std::uint16_t stray[8] = {};
    console::WriteRegister(stray, 0, 7);
    EXPECT_EQ(stray[0], 0);
    EXPECT_EQ(console::ReadRegister(regs, 0x10000), 0);
}

}  // namespace
}  // namespace corvane::console_test
