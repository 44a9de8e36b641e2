// Opening the display, flipping pages and restoring the hardware, checked
// through the simulator's access log.
#include <string>
#include <utility>
#include <vector>

#include "platform/handheld/swr/fixed_gl_state.h"
#include "tests/platform/handheld/display/display_fixture.h"

namespace corvane::display_test {
namespace {

using console::Access;

// One logged write, reduced to its block, offset and value, so whole sequences compare with a
// single EXPECT_EQ.
struct Write {
    char block;  // 'R' register, 'B' blitter
    std::uint32_t offset, value;
    bool operator==(const Write&) const = default;
};

// Lets gtest print a mismatching write in hex, for example "R 0x910 := 0x5904".
std::ostream& operator<<(std::ostream& os, const Write& w) {
    return os << w.block << " 0x" << std::hex << w.offset << " := 0x" << w.value;
}

// Keeps the register and blitter writes in log order and drops reads, maps and closes; the address
// is the offset within its block.
std::vector<Write> Writes() {
    std::vector<Write> out;
    for (const auto& e : console::AccessLog()) {
        if (e.kind == Access::RegisterWrite) out.push_back({'R', e.address, e.value});
        if (e.kind == Access::BlitterWrite) out.push_back({'B', e.address, e.value});
    }
    return out;
}

// The operation that follows every blitter operation.
const std::vector<Write> Closing = {{'B', 0x00, 0x60}, {'B', 0x04, 0x3101000}, {'B', 0x08, 4},
                                    {'B', 0x0C, 0x120}, {'B', 0x20, 0x30},     {'B', 0x24, 0xFFFFFFFF},
                                    {'B', 0x28, 0xFFFFFFFF}, {'B', 0x2C, 0x10020}, {'B', 0x30, 0x7AA},
                                    {'B', 0x34, 1}};

// No blitter word is written while the blitter reports busy, and every run
// of an operation (not the closing one) comes right after an idle status read.
void ExpectBlitterWaits(std::uint32_t busyReads) {
    // Counts the status reads that must still report busy after the latest run.
    std::uint32_t busyLeft = 0;
    const auto& log = console::AccessLog();
    for (std::size_t i = 0; i < log.size(); ++i) {
        const auto& e = log[i];
        // After a run, the first busyReads reads of 0x34 must read 1 and the next must read 0;
        // with busyReads 2 that is 1, 1, 0.
        if (e.kind == Access::BlitterRead && e.address == 0x34) {
            EXPECT_EQ(e.value, busyLeft > 0 ? 1u : 0u) << i;
            if (busyLeft > 0) --busyLeft;
        }
        if (e.kind != Access::BlitterWrite) continue;
        EXPECT_EQ(busyLeft, 0u) << "written while busy at entry " << i;
        if (e.address == 0x34) {
            ASSERT_GT(i, 0u);
            const auto& before = log[i - 1];
            // The closing operation is started right after its operation word 0x7AA, with no
            // status read between.
            bool closing = before.kind == Access::BlitterWrite && before.address == 0x30 && before.value == 0x7AA;
            bool idleRead = before.kind == Access::BlitterRead && before.address == 0x34 && before.value == 0;
            EXPECT_TRUE(closing || idleRead) << "run at entry " << i << " without a wait";
            // Every run, the closing one included, starts a new busy period, so the next operation
            // has to poll again.
            busyLeft = busyReads;
        }
    }
    // Fails when fewer than busyReads status reads followed the final run.
    EXPECT_EQ(busyLeft, 0u) << "the last operation was not waited for";
}

class DisplayHardwareTest : public DisplayTest {
protected:
    // Opens again on a fresh console, with the access log recording from the start.
    bool Reopen(const console::SimConfig* overrides = nullptr) {
        // Open prints to stdout; the capture keeps those lines in output for the tests to search.
        testing::internal::CaptureStdout();
        // Closes the display that the fixture opened, so Open starts from a restored console.
        RestoreConsoleHardware();
        console::Reset();
        console::SetAccessLogging(true);  // these tests read the access log
        // The overrides replace the whole configuration, so a test that changes one field copies
        // Config() first.
        if (overrides != nullptr) console::Config() = *overrides;
        bool ok = display.Open(0, W, H, 0);
        output = testing::internal::GetCapturedStdout();
        return ok;
    }
    std::string output;
};

TEST_F(DisplayHardwareTest, OpenProgramsTheHardwareInOrder) {
    console::SimConfig c = console::Config();
    // Each run then reads busy twice, so Open must poll the status before every later blitter
    // write.
    c.blitterBusyReads = 2;
    // The pages hold old pictures: the back page must come out cleared.
    WritePage(0x3381000, Page(W * H, 0x1234));
    ASSERT_TRUE(Reopen(&c));
    // The clear's size word holds the height in its upper half and the width in its lower half:
    // (240 << 16) | 320.
    std::vector<Write> expected = {
        {'R', 0x090A, 0xFFFF}, {'R', 0x0904, 0x0A3F | 0x400}, {'R', 0x0910, 0x5904},
        {'R', 0x2912, 0x1000}, {'R', 0x290E, 0x1000},         {'R', 0x2914, 0x0310},
        {'R', 0x2910, 0x0310},
        // a no-operation first,
        {'B', 0x00, 0x60}, {'B', 0x04, 0x3101000}, {'B', 0x0C, 0x100}, {'B', 0x20, 0}, {'B', 0x2C, 0x10008},
        {'B', 0x30, 0x3AA}, {'B', 0x34, 1},
        // then the clear of the back page (320 x 240, pitch 640),
        {'B', 0x00, 0x20}, {'B', 0x04, 0x3381000}, {'B', 0x08, 640}, {'B', 0x20, 0x30}, {'B', 0x24, 0},
        {'B', 0x28, 0}, {'B', 0x2C, (240u << 16) | 320u}, {'B', 0x30, 0x3F0}, {'B', 0x34, 1}};
    expected.insert(expected.end(), Closing.begin(), Closing.end());
    EXPECT_EQ(Writes(), expected);
    ExpectBlitterWaits(2);

    // Mappings: registers and blitter before any access, then the first page.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> maps;
    for (const auto& e : console::AccessLog()) {
        // The back page's own mapping is left out of the order check; each value is a length, and
        // 153600 is 320 * 240 * 2 bytes for the first page.
        if (e.kind == Access::Map && e.address != 0x3381000) maps.emplace_back(e.address, e.value);
    }
    EXPECT_EQ(maps, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                        {0x2000000, 0x2000000}, {0xC0000000, 0x10000}, {0xE0020000, 0x100}, {0x3101000, 153600}}));

    // The back page is at 0x3381000 and the shown front page is at 0x3101000.
    EXPECT_EQ(display.backBuffer, reinterpret_cast<std::uint16_t*>(console::PhysicalPointer(0x3381000, 2)));
    EXPECT_EQ(display.frontBuffer, reinterpret_cast<std::uint16_t*>(console::PhysicalPointer(0x3101000, 2)));
    EXPECT_EQ(console::DisplayedAddress(), 0x3101000u);
    EXPECT_TRUE(SamePixels(Page(W * H, 0), ReadPage(0x3381000)));
    // One 16-bit depth value per pixel: 320 * 240 * 2 bytes from upper memory.
    EXPECT_EQ(GetUpperSize(display.depthBuffer), W * H * 2);
    // The GL layer draws into the back page with the display's depth buffer.
    EXPECT_EQ(fixedGLState.colourBuffer, display.backBuffer);
    EXPECT_EQ(fixedGLState.depthBuffer, display.depthBuffer);
    // The pitch is counted in pixels, not bytes.
    EXPECT_EQ(fixedGLState.pitch, W);
    EXPECT_EQ(display.viewportWidth, W);
    EXPECT_EQ(display.viewportHeight, H);
    EXPECT_NE(output.find("Got blitter at: "), std::string::npos) << output;
    EXPECT_NE(output.find("BackBuffer is "), std::string::npos) << output;
}

TEST_F(DisplayHardwareTest, RestoreAtExitPutsBackWhatOpenChanged) {
    ASSERT_TRUE(Reopen());
    // Open set the CPU clock register; in CpuClockFormula, 0x5904 is the value for 240.
    EXPECT_EQ(console::PeekRegister(0x0910), 0x5904);
    console::ClearAccessLog();
    testing::internal::CaptureStdout();
    RestoreConsoleHardware();
    // The whole stdout of the restore must be exactly this text, with no newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cleaning up...");
    // Power-on values of the simulated console: 0x0A3F and 0x8F00.
    EXPECT_EQ(Writes(), (std::vector<Write>{{'R', 0x0904, 0x0A3F}, {'R', 0x090A, 0x8F00}, {'R', 0x0910, 0x4904}}));
    const auto& log = console::AccessLog();
    std::vector<Access> kinds;
    for (const auto& e : log) kinds.push_back(e.kind);
    // The blitter is waited for between the clock enables and the CPU clock, and
    // "/dev/mem" is closed last.
    std::vector<Access> expected = {Access::RegisterWrite, Access::RegisterWrite, Access::BlitterRead,
                                    Access::RegisterWrite, Access::Close};
    EXPECT_EQ(kinds, expected);
    // The restore also frees upper memory and clears the display's pointers.
    EXPECT_EQ(UpperMemoryBase(), nullptr);
    EXPECT_EQ(display.backBuffer, nullptr);
    EXPECT_EQ(display.depthBuffer, nullptr);
}

// Each of the three mappings fails in turn, and Open must fail on each.
TEST_F(DisplayHardwareTest, FailedMappingsAreNeverUsed) {
    const std::uint32_t failing[] = {0xC0000000, 0xE0020000, 0x3101000};
    for (std::uint32_t physical : failing) {
        SCOPED_TRACE(physical);
        console::SimConfig c;
        c.failingMaps = {physical};
        ASSERT_FALSE(Reopen(&c));
        EXPECT_EQ(display.backBuffer, nullptr);
        // Drawing and flipping on a display that did not open touch nothing.
        FillRectClipped(0, 0, 10, 10, 0xFFFF);
        DrawLineSoftware(0, 0, 10, 10, 0xFFFF);
        BlitterClearBackBuffer();
        display.Flip();
        testing::internal::CaptureStdout();
        RestoreConsoleHardware();
        testing::internal::GetCapturedStdout();
        bool blitterTouched = false;
        std::vector<Write> registerWrites;
        for (const auto& e : console::AccessLog()) {
            blitterTouched = blitterTouched || e.kind == Access::BlitterWrite;
            if (e.kind == Access::RegisterWrite) registerWrites.push_back({'R', e.address, e.value});
        }
        EXPECT_FALSE(blitterTouched);
        // The two raising writes set 0x090A to 0xFFFF and 0x0904 to 0x0A3F | 0x400 = 0x0E3F; the
        // restore then writes the power-on values.
        if (physical == 0x3101000) {
            // The clocks were raised before the page failed: the restore lowers them again.
            EXPECT_EQ(registerWrites,
                      (std::vector<Write>{{'R', 0x090A, 0xFFFF}, {'R', 0x0904, 0x0E3F}, {'R', 0x0904, 0x0A3F},
                                          {'R', 0x090A, 0x8F00}, {'R', 0x0910, 0x4904}}));
        } else {
            // When the register or blitter mapping fails, neither Open nor the restore writes any
            // register.
            EXPECT_TRUE(registerWrites.empty());
        }
    }
    console::SimConfig noDevice;
    noDevice.devMemPresent = false;
    ASSERT_FALSE(Reopen(&noDevice));
    // Without "/dev/mem", Open maps nothing at all.
    for (const auto& e : console::AccessLog()) EXPECT_NE(e.kind, Access::Map);
}

// Moves the scripted clock into the vertical blank.
void EnterVerticalBlank() {
    // At most 400 steps of 100 clock units; the assertion fails if no blank was reached.
    for (int i = 0; i < 400 && !console::InVerticalBlank(); ++i) console::AdvanceClock(100);
    ASSERT_TRUE(console::InVerticalBlank());
}

TEST_F(DisplayHardwareTest, FlipWaitsForTheNextBlankAndShowsTheDrawnPage) {
    Page drawn(W * H);
    for (int i = 0; i < W * H; ++i) drawn[i] = static_cast<std::uint16_t>(i * 7);
    std::memcpy(display.backBuffer, drawn.data(), W * H * 2);
    std::uint16_t* oldFront = display.frontBuffer;
    std::uint16_t* oldBack = display.backBuffer;
    // A blend mode is set so the test can check that Flip returns the display to plain writes.
    display.SetAlphaMode(-100);
    // Flip starts inside a blank, so it must wait for that blank to end and the next to begin:
    // set, clear, set.
    EnterVerticalBlank();
    console::ClearAccessLog();
    display.Flip();

    // Order: blitter idle, then status reads set .. clear .. set, then the address.
    std::vector<std::string> steps;
    for (const auto& e : console::AccessLog()) {
        std::string step;
        if (e.kind == Access::BlitterRead && e.address == 0x34) step = "idle";
        else if (e.kind == Access::RegisterRead && e.address == 0x1182) step = (e.value & 0x10) ? "set" : "clear";
        else if (e.kind == Access::RegisterWrite) step = "write";
        else continue;
        // Repeated polls with the same result fold into one step, so the number of reads does not
        // matter.
        if (steps.empty() || steps.back() != step) steps.push_back(step);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"idle", "set", "clear", "set", "write"}));
    // The page address 0x3381000 is split into halves: 0x1000 goes to 0x2912 and 0x0338 to 0x2914,
    // as Open did for 0x3101000.
    EXPECT_EQ(Writes(), (std::vector<Write>{{'R', 0x2912, 0x1000}, {'R', 0x2914, 0x0338}}));
    EXPECT_EQ(console::DisplayedAddress(), 0x3381000u);
    EXPECT_TRUE(SamePixels(drawn, console::DisplayedPage()));
    // Flip swaps the pages, and the GL layer then draws into the new back page.
    EXPECT_EQ(display.backBuffer, oldFront);
    EXPECT_EQ(display.frontBuffer, oldBack);
    EXPECT_EQ(display.alpha, 0);
    EXPECT_EQ(display.pixelWriter, &StorePixelPlain);
    EXPECT_EQ(fixedGLState.colourBuffer, oldFront);
    EXPECT_EQ(fixedGLState.depthBuffer, display.depthBuffer);

    // Outside the blank the flip waits for the next one only.
    for (int i = 0; i < 400 && console::InVerticalBlank(); ++i) console::AdvanceClock(100);
    console::ClearAccessLog();
    display.Flip();
    EXPECT_EQ(console::DisplayedAddress(), 0x3101000u);
    steps.clear();
    for (const auto& e : console::AccessLog()) {
        if (e.kind == Access::RegisterRead && e.address == 0x1182) {
            std::string step = (e.value & 0x10) ? "set" : "clear";
            if (steps.empty() || steps.back() != step) steps.push_back(step);
        }
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"clear", "set"}));
}

TEST_F(DisplayHardwareTest, ShowFirstFramebufferFlipsOnlyFromTheSecondPage) {
    const std::uint64_t before = console::FramesShown();
    ShowFirstFramebuffer();
    // The first page is already shown, so no frame is counted.
    EXPECT_EQ(console::FramesShown(), before);
    FlipFramebuffers();
    EXPECT_EQ(console::DisplayedAddress(), 0x3381000u);
    ShowFirstFramebuffer();
    EXPECT_EQ(console::DisplayedAddress(), 0x3101000u);
    // One frame counts for FlipFramebuffers and one for the second ShowFirstFramebuffer.
    EXPECT_EQ(console::FramesShown(), before + 2);
}

TEST_F(DisplayHardwareTest, CpuClockFormula) {
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {{200, 0x4904}, {240, 0x5904}, {100, 0x2004}};
    for (auto [mhz, value] : cases) {
        SetCpuClock(mhz);
        EXPECT_EQ(console::PeekRegister(0x0910), value) << mhz;
    }
}

TEST_F(DisplayHardwareTest, SizeIsSwappedWhileRotated) {
    std::int32_t w = 0, h = 0;
    display.GetSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(W, H));
    // A nonzero rotated swaps the reported width and height.
    display.rotated = 1;
    display.GetSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(H, W));
}

TEST_F(DisplayHardwareTest, SizesLargerThanAPageAreRefused) {
    testing::internal::CaptureStdout();
    RestoreConsoleHardware();
    console::Reset();
    console::SetAccessLogging(true);  // these tests read the access log
    // 640 x 480 does not fit a 320 x 240 page, so Open refuses and leaves no back page.
    EXPECT_FALSE(display.Open(0, 640, 480, 0));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(display.backBuffer, nullptr);
    // A fill on the refused display must write no blitter word.
    FillRectClipped(0, 0, 640, 480, 0xFFFF);
    for (const auto& e : console::AccessLog()) EXPECT_NE(e.kind, Access::BlitterWrite);
}

}  // namespace
}  // namespace corvane::display_test
