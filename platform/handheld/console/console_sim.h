// The console simulator's own side: what tests and the window script and read
// back. The handheld code never calls this; it uses console_seam.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::console {

// Facts of the console that the simulator models.
inline constexpr std::uint32_t PhysicalWindowBase = 0x2000000;
inline constexpr std::uint32_t PhysicalWindowBytes = 0x2000000;
inline constexpr std::uint32_t RegisterBlockBase = 0xC0000000;
inline constexpr std::uint32_t RegisterBlockBytes = 0x10000;
inline constexpr std::uint32_t BlitterBlockBase = 0xE0020000;
inline constexpr std::uint32_t BlitterBlockBytes = 0x100;
inline constexpr std::int32_t ScreenWidth = 320;
inline constexpr std::int32_t ScreenHeight = 240;
inline constexpr std::uint32_t HddIdentityRequest = 0x307;
inline constexpr std::size_t HddIdentityBytes = 512;
inline constexpr std::size_t HddIdentityTextOffset = 40;

// What the menu program start does.
enum class MenuStart {
    RecordAndExit,  // records the start and ends the process with status 0
    Fail,           // records the attempt and answers failure
};

// Settings; Reset() reads them from the environment:
//   CORVANE_CONSOLE_SD          folder standing for the memory card "/mnt/sd/" ($TMPDIR or /tmp)
//   CORVANE_CONSOLE_TMP         temporary folder ($TMPDIR or /tmp)
//   CORVANE_CONSOLE_MENU        "exit" (default) or "fail"
//   CORVANE_CONSOLE_MENU_RECORD file that each menu start is appended to (none)
//   CORVANE_CONSOLE_WINDOW      "0": no window (the hidden console of test and benchmark runs);
//                               else (default) the displayed page in a 2x window, which must
//                               open: no display or no X server ends the run with status 1
//   CORVANE_CONSOLE_CLOCK       "real" or "scripted" (default: real with a window, else scripted)
//   CORVANE_CONSOLE_TOUCH       "0": a console without touch screen
struct SimConfig {
    std::string memoryCardFolder;
    std::string tempFolder;
    MenuStart menuStart = MenuStart::RecordAndExit;
    std::string menuRecordFile;
    bool window = false;
    bool scriptedClock = true;
    bool touchScreen = true;
    // Files and devices.
    bool open2x = false;          // "/etc/open2x"
    bool mmuhackPresent = true;   // "/dev/mmuhack"
    bool devMemPresent = true;    // "/dev/mem"
    bool gpioPresent = true;      // "/dev/GPIO"
    bool pointercalPresent = true;
    std::string pointercal = "6203 0 -1501397 0 -4200 16132680 65536";
    bool battPresent = true;
    std::uint16_t battReading = 745;
    bool adcPresent = true;
    std::uint16_t adcState = 0;
    bool hdaPresent = true;
    std::string driveIdentity = "CONSOLE-SIM-SD";
    bool hardwareIdReady = true;  // the identity handshake's ready bit comes
    std::string hardwareId = "SIMULATED-CONSOLE-000001";  // 24 bytes
    // Physical addresses whose mapping fails.
    std::vector<std::uint32_t> failingMaps;
    // Status reads that still report busy after each run of the blitter.
    std::uint32_t blitterBusyReads = 0;
    // Scripted clock: microseconds that each time-of-day read and each status
    // register read take, so busy waits move on.
    std::int64_t timeReadStep = 1;
    std::int64_t statusReadStep = 10;
};

// One hardware or system access, in the order the program made them.
enum class Access {
    Open, OpenFailed, Close, Read, Ioctl, Map, MapFailed,
    RegisterRead, RegisterWrite, BlitterRead, BlitterWrite,
    BlitterRun, BlitterRefused, Shell, Exec,
};
struct AccessEntry {
    Access kind;
    std::uint32_t address = 0;  // register/blitter offset, or physical address of a mapping
    std::uint32_t value = 0;    // value read or written; mapping length
    std::string text;           // path, command, or why a blitter run was refused
};

// A fresh console: memory zeroed, registers at their power-on values, no open
// descriptors, the log emptied and off, and the settings read from the environment.
void Reset();
SimConfig& Config();

// Scripting.
void SetButtons(std::uint32_t bits);
std::uint32_t Buttons();
// The touch screen's state from now on (pressure 0 = not touched); queued
// samples are read first, one per read.
void SetTouch(std::uint16_t pressure, std::uint16_t rawX, std::uint16_t rawY);
void QueueTouchSample(std::uint16_t pressure, std::uint16_t rawX, std::uint16_t rawY);
// The clock in microseconds since 1970; tests move it in scripted mode.
std::int64_t ClockMicros();
void SetClockMicros(std::int64_t micros);
void AdvanceClock(std::int64_t micros);
// Whether the vertical blank bit is set at the clock's current time.
bool InVerticalBlank();

// Read-back.
const std::vector<AccessEntry>& AccessLog();
void ClearAccessLog();
// The log is off after Reset (a long run would only pay for it); tests that read
// it turn it on.
void SetAccessLogging(bool on);
std::vector<std::string> ShellCommands();
struct MenuStartRecord { std::string path, argumentZero, folder; };
std::vector<MenuStartRecord> MenuStarts();
// A register's value without side effects and without a log entry.
std::uint16_t PeekRegister(std::uint32_t offset);
std::uint32_t PeekBlitter(std::uint32_t offset);
// The physical address the display registers (0x2912 low, 0x2914 high) show.
std::uint32_t DisplayedAddress();
// The displayed page, 320 x 240 RGB565 pixels row by row; empty when the display
// address does not lie in memory.
std::vector<std::uint16_t> DisplayedPage();
// Physical memory as the simulator holds it; null outside the 32 MB window.
std::uint8_t* PhysicalPointer(std::uint32_t physical, std::uint32_t bytes);
// Flips seen (writes of the high display address).
std::uint64_t FramesShown();

// Maps a console path ("/mnt/sd/...", "/tmp/...") to the folder standing for it.
std::string HostPath(const std::string& consolePath);

}  // namespace corvane::console
