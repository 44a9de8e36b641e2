// Device files, shell commands, the menu program start and the clock.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/handheld/console/sim_fixture.h"
#include "tests/support/test_support.h"

namespace corvane::console_test {
namespace {

using DevicesSimTest = SimTest;

TEST_F(DevicesSimTest, ButtonsAreALittleEndianWord) {
    int fd = console::Open("/dev/GPIO", O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // START, A and VOL- (bits 8, 12, 17).
    console::SetButtons((1u << 8) | (1u << 12) | (1u << 17));
    // The pressed bits make the word 0x21100 (bit 8 is 0x100, bit 12 is 0x1000, bit 17 is
    // 0x20000). Stored low byte first, that gives 0x00, 0x11, 0x02, 0x00.
    std::uint8_t word[4] = {};
    ASSERT_EQ(console::Read(fd, word, 4), 4);
    EXPECT_EQ(word[0], 0x00);
    EXPECT_EQ(word[1], 0x11);
    EXPECT_EQ(word[2], 0x02);
    EXPECT_EQ(word[3], 0x00);
    console::SetButtons(0);
    ASSERT_EQ(console::Read(fd, word, 4), 4);
    // With no buttons held, byte 1, which carried START and A, falls back to zero.
    EXPECT_EQ(word[1], 0);
    EXPECT_EQ(console::Close(fd), 0);
    // A descriptor that has been closed no longer reads and answers -1.
    EXPECT_EQ(console::Read(fd, word, 4), -1);
}

TEST_F(DevicesSimTest, TouchSamplesQueueThenHold) {
    int fd = console::Open("/dev/touchscreen/wm97xx", O_RDONLY);
    ASSERT_GE(fd, 0);
    // The queued sample must come out first, ahead of the touch state that SetTouch sets
    // afterwards.
    console::QueueTouchSample(300, 2000, 2100);
    console::SetTouch(0, 5, 6);
    std::uint8_t s[16];
    // Each field is a 16-bit value, low byte first, at byte 2 * i of the 16-byte record.
    auto field = [&](int i) { return s[2 * i] | s[2 * i + 1] << 8; };
    ASSERT_EQ(console::Read(fd, s, 16), 16);
    EXPECT_EQ(field(0), 300);
    EXPECT_EQ(field(1), 2000);
    EXPECT_EQ(field(2), 2100);
    // Only the first three fields (6 bytes) carry data, and the other ten bytes stay zero.
    for (int i = 6; i < 16; ++i) EXPECT_EQ(s[i], 0);
    // Once the queue is empty, every read repeats the touch set by SetTouch rather than running
    // dry. Two reads show it is held.
    for (int n = 0; n < 2; ++n) {
        ASSERT_EQ(console::Read(fd, s, 16), 16);
        EXPECT_EQ(field(0), 0);
        EXPECT_EQ(field(1), 5);
    }
    // Switching the touch screen off in Config makes its device file fail to open.
    console::Config().touchScreen = false;
    EXPECT_EQ(console::Open("/dev/touchscreen/wm97xx", O_RDONLY), -1);
}

TEST_F(DevicesSimTest, FilesAndBatteryDevices) {
    int cal = console::Open("/etc/pointercal", O_RDONLY);
    char text[201] = {};
    ASSERT_GT(console::Read(cal, text, 200), 0);
    EXPECT_STREQ(text, "6203 0 -1501397 0 -4200 16132680 65536");
    // The file keeps a read position, so a second read after the whole text returns 0.
    EXPECT_EQ(console::Read(cal, text, 200), 0);  // at its end

    console::Config().battReading = 712;
    int batt = console::Open("/dev/batt", O_RDONLY);
    std::uint8_t reading[2];
    ASSERT_EQ(console::Read(batt, reading, 2), 2);
    // 712 is 0x02C8, which arrives as bytes 0xC8 then 0x02.
    EXPECT_EQ(reading[0] | reading[1] << 8, 712);

    console::Config().adcState = 2;
    int adc = console::Open("/dev/mmsp2adc", O_RDONLY);
    std::uint8_t record[4];
    ASSERT_EQ(console::Read(adc, record, 4), 4);
    // The first 16-bit field of the four-byte record carries adcState.
    EXPECT_EQ(record[0] | record[1] << 8, 2);

    console::Config().battPresent = false;
    // Clearing battPresent makes the battery device refuse to open, and "/etc/open2x" and
    // "/dev/sda" are refused as well. "/dev/mmuhack" opens for reading and writing.
    EXPECT_EQ(console::Open("/dev/batt", O_RDONLY), -1);
    EXPECT_EQ(console::Open("/etc/open2x", O_RDONLY), -1);
    EXPECT_EQ(console::Open("/dev/sda", O_RDONLY), -1);
    EXPECT_GE(console::Open("/dev/mmuhack", O_RDWR), 0);
}

TEST_F(DevicesSimTest, DriveIdentityRequest) {
    console::Config().driveIdentity = "SIMDRIVE 42";
    int hda = console::Open("/dev/hda", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(hda, 0);
    std::uint8_t identity[512];
    // Filling the buffer with 0xCC first means only bytes the request really writes can pass the
    // checks below.
    std::memset(identity, 0xCC, sizeof identity);
    ASSERT_EQ(console::Ioctl(hda, 0x307, identity), 0);
    // The configured text is placed from byte 40, followed by a terminating zero (STREQ needs it),
    // and byte 0 is cleared.
    EXPECT_STREQ(reinterpret_cast<const char*>(identity + 40), "SIMDRIVE 42");
    EXPECT_EQ(identity[0], 0);
    // Only request 0x307 is answered, and only on the drive's descriptor. The GPIO device refuses
    // it.
    EXPECT_EQ(console::Ioctl(hda, 0x308, identity), -1);
    int gpio = console::Open("/dev/GPIO", O_RDWR);
    EXPECT_EQ(console::Ioctl(gpio, 0x307, identity), -1);
    // With hdaPresent cleared, the drive's file no longer opens.
    console::Config().hdaPresent = false;
    EXPECT_EQ(console::Open("/dev/hda", O_RDONLY), -1);
}

TEST_F(DevicesSimTest, ConsoleCommandsNeverReachThisMachine) {
    EXPECT_EQ(console::RunShell("sync"), 0);
    EXPECT_EQ(console::RunShell("/sbin/insmod '/x/mmuhack.o'"), 0);
    EXPECT_EQ(console::RunShell("/sbin/modprobe mmuhack"), 0);
    // Each command returns 0 and is kept word for word, in the order it was run.
    EXPECT_EQ(console::ShellCommands(),
              (std::vector<std::string>{"sync", "/sbin/insmod '/x/mmuhack.o'", "/sbin/modprobe mmuhack"}));
}

TEST_F(DevicesSimTest, FailingMenuStartIsRecordedAndAnswered) {
    console::Config().menuStart = console::MenuStart::Fail;
    // In Fail mode every start returns -1. Each call is still recorded with its path, its argument
    // zero and the current folder.
    EXPECT_EQ(console::ExecProgram("gp2xmenu.pge", "gp2xmenu.gpe"), -1);
    EXPECT_EQ(console::ExecProgram("gp2xmenu", "gp2xmenu"), -1);
    auto starts = console::MenuStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].path, "gp2xmenu.pge");
    EXPECT_EQ(starts[0].argumentZero, "gp2xmenu.gpe");
    char folder[1024];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    EXPECT_EQ(starts[1].folder, folder);
}

TEST_F(DevicesSimTest, MenuStartEndsTheProcessWithoutExitHandlers) {
    // The death test's child shares this process's temporary folder.
    const std::string record = glintmaze_test::TempDir() + "menu.txt";
    // EXPECT_EXIT runs the block in a child process. The variable is set before Reset so that
    // Reset picks up the record file.
    EXPECT_EXIT(
        {
            setenv("CORVANE_CONSOLE_MENU_RECORD", record.c_str(), 1);
            console::Reset();
            std::atexit([] { std::_Exit(3); });  // would change the status if it ran
            console::ExecProgram("gp2xmenu", "gp2xmenu");
        },
        testing::ExitedWithCode(0), "");
    // The child is gone by now, so the record file is all that is left to check.
    std::string line = glintmaze_test::ReadFile(record);
    char folder[1024];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    // The record holds path, argument zero and folder, separated by tabs and ending in CR LF.
    EXPECT_EQ(line, std::string("gp2xmenu\tgp2xmenu\t") + folder + "\r\n");
}

TEST_F(DevicesSimTest, ScriptedClock) {
    // 10^15 microseconds is exactly 10^9 seconds.
    console::SetClockMicros(1000000000LL * 1000000);
    timeval tv{};
    console::GetTimeOfDay(&tv);
    EXPECT_EQ(tv.tv_sec, 1000000000);
    EXPECT_EQ(tv.tv_usec, 1);  // every read takes a microsecond
    console::SleepFor(timespec{1, 500000000});
    console::GetTimeOfDay(&tv);
    EXPECT_EQ(tv.tv_sec, 1000000001);
    // The first read left the clock at 1 µs. The 1.5 s sleep brings it to 1000000001 s and 500001
    // µs, and this read adds one more microsecond.
    EXPECT_EQ(tv.tv_usec, 500002);
    std::uint32_t t0 = console::GetTicks();
    console::AdvanceClock(32000);
    // Ticks count milliseconds, so 32000 µs moves them by 32.
    EXPECT_EQ(console::GetTicks() - t0, 32u);
}

TEST(ConsoleSimConfigTest, EnvironmentSetsTheFolders) {
    setenv("CORVANE_CONSOLE_SD", "/somewhere/card", 1);
    setenv("CORVANE_CONSOLE_MENU", "fail", 1);
    console::Reset();
    // Only the "/mnt/sd/" prefix is moved into the folder given, and other paths pass through
    // unchanged.
    EXPECT_EQ(console::HostPath("/mnt/sd/sbxSYlevel.dat"), "/somewhere/card/sbxSYlevel.dat");
    EXPECT_EQ(console::HostPath("/usr/gp2x"), "/usr/gp2x");
    EXPECT_EQ(console::Config().menuStart, console::MenuStart::Fail);
    unsetenv("CORVANE_CONSOLE_SD");
    unsetenv("CORVANE_CONSOLE_MENU");
    console::Reset();
    EXPECT_EQ(console::Config().menuStart, console::MenuStart::RecordAndExit);
    // With the variables unset, Reset goes back to RecordAndExit and to the test's temporary
    // folder for the card.
    EXPECT_EQ(console::HostPath("/mnt/sd/x"), glintmaze_test::TempDir() + "x");
}

// Started by a person, the console shows its window and runs on the real clock, as a
// game is played; the hidden console ("0") runs on scripted time unless told otherwise.
TEST(ConsoleSimConfigTest, TheWindowAndTheRealClockUnlessTheHiddenConsoleIsAskedFor) {
    const struct {
        const char* window;  // nullptr: not set
        const char* clock;
        bool windowShown;
        bool scriptedClock;
    } cases[] = {
        {nullptr, nullptr, true, false},
        {"", nullptr, true, false},
        {"1", nullptr, true, false},
        {"0", nullptr, false, true},
        {"0", "real", false, false},
        {nullptr, "scripted", true, true},
    };
    const char* before = std::getenv("CORVANE_CONSOLE_WINDOW");
    // An unset variable is put back as "0", so the suite goes on with the hidden console.
    const std::string previous = before != nullptr ? before : "0";
    const auto set = [](const char* name, const char* value) {
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    };
    for (const auto& c : cases) {
        set("CORVANE_CONSOLE_WINDOW", c.window);
        set("CORVANE_CONSOLE_CLOCK", c.clock);
        console::Reset();  // reads the settings; the window opens only when first used
        const std::string what = std::string("window ") + (c.window ? c.window : "unset") + ", clock " +
                                 (c.clock ? c.clock : "unset");
        EXPECT_EQ(console::Config().window, c.windowShown) << what;
        EXPECT_EQ(console::Config().scriptedClock, c.scriptedClock) << what;
    }
    setenv("CORVANE_CONSOLE_WINDOW", previous.c_str(), 1);
    unsetenv("CORVANE_CONSOLE_CLOCK");
    console::Reset();
}

}  // namespace
}  // namespace corvane::console_test
