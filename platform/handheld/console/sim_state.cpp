// Settings from the environment, memory, reset and read-back.
#include <sys/mman.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/handheld/console/console_sim.h"
#include "platform/handheld/console/sim_state.h"

namespace corvane::console {
namespace detail {

namespace {

// One PROT_NONE page sits on each side of the window, so reads or writes just past either end
// fault instead of touching other memory.
constexpr std::size_t GuardBytes = 4096;

// An unset variable and an empty one both give the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? std::string(v) : fallback;
}

// A trailing slash lets HostPath append the rest of a console path directly.
std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// This is rebuilt on every Reset, so changes made through Config() last only until the next Reset.
// Only "fail" selects MenuStart::Fail, and any other menu value records and exits.
SimConfig ConfigFromEnvironment() {
    SimConfig c;
    std::string tmp = WithSlash(EnvOr("TMPDIR", "/tmp"));
    c.memoryCardFolder = WithSlash(EnvOr("CORVANE_CONSOLE_SD", tmp));
    c.tempFolder = WithSlash(EnvOr("CORVANE_CONSOLE_TMP", tmp));
    c.menuStart = EnvOr("CORVANE_CONSOLE_MENU", "exit") == "fail" ? MenuStart::Fail : MenuStart::RecordAndExit;
    c.menuRecordFile = EnvOr("CORVANE_CONSOLE_MENU_RECORD", "");
    // A person who starts the program sees it; test and benchmark runs ask for the
    // hidden console with "0".
    c.window = EnvOr("CORVANE_CONSOLE_WINDOW", "1") != "0";
    // The clock defaults to real time with a window and scripted time without one. Any value other
    // than "real" gives scripted time.
    std::string clock = EnvOr("CORVANE_CONSOLE_CLOCK", c.window ? "real" : "scripted");
    c.scriptedClock = clock != "real";
    c.touchScreen = EnvOr("CORVANE_CONSOLE_TOUCH", "1") != "0";
    return c;
}

std::int64_t SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t WallMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The pairs at 0x2912/0x2914 and 0x290E/0x2910 combine to 0x03101000 (high 0x0310, low 0x1000), so
// DisplayedAddress starts there after a reset.
void PowerOnRegisters(SimState& s) {
    std::memset(s.registers, 0, sizeof s.registers);
    std::memset(s.blitter, 0, sizeof s.blitter);
    // Values the firmware leaves behind; any non-trivial pattern shows a restore.
    s.registers[0x0904 / 2] = 0x0A3F;
    s.registers[0x090A / 2] = 0x8F00;
    s.registers[0x0910 / 2] = 0x4904;
    s.registers[0x2912 / 2] = 0x1000;
    s.registers[0x2914 / 2] = 0x0310;
    s.registers[0x290E / 2] = 0x1000;
    s.registers[0x2910 / 2] = 0x0310;
}

// The first call reserves the window; later calls zero it in place at the same address. madvise
// with MADV_DONTNEED on a private anonymous mapping makes the next access read zero-filled pages.
void ResetState(SimState& s) {
    s.config = ConfigFromEnvironment();
    if (s.memory == nullptr) {
        // The whole range, guards included, is reserved inaccessible and uncommitted; only the
        // middle PhysicalWindowBytes are then opened for reading and writing.
        void* area = mmap(nullptr, PhysicalWindowBytes + 2 * GuardBytes, PROT_NONE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (area == MAP_FAILED) {
            std::fprintf(stderr, "console: cannot reserve the simulated memory\n");
            std::abort();
        }
        auto* bytes = static_cast<std::uint8_t*>(area);
        if (mprotect(bytes + GuardBytes, PhysicalWindowBytes, PROT_READ | PROT_WRITE) != 0) {
            std::fprintf(stderr, "console: cannot open the simulated memory\n");
            std::abort();
        }
        s.memory = bytes + GuardBytes;
    } else {
        // Gives zeroed pages back in place: mappings the program keeps stay valid.
        madvise(s.memory, PhysicalWindowBytes, MADV_DONTNEED);
    }
    PowerOnRegisters(s);
    s.busyReadsLeft = 0;
    s.descriptors.clear();
    s.nextDescriptor = 1000;
    s.buttons = 0;
    s.touchQueue.clear();
    s.touch = {};
    // Both clock modes start at wall time. In real mode, Now adds realClockOffset to the steady
    // clock, giving wall time that never jumps backwards.
    s.clockMicros = WallMicros();
    s.realClockOffset = WallMicros() - SteadyMicros();
    s.idReading = false;
    s.idCommandSent = false;
    s.idIndex = 0;
    s.log.clear();
    s.logging = false;
    s.shellCommands.clear();
    s.menuStarts.clear();
    s.framesShown = 0;
}

}  // namespace

// The first call builds the state and runs ResetState, so environment settings are read on first
// use.
SimState& State() {
    static SimState* state = [] {
        auto* s = new SimState();
        ResetState(*s);
        return s;
    }();
    return *state;
}

// Record checks logging again because it can be called directly, not only through Log.
void Record(Access kind, std::uint32_t address, std::uint32_t value, const char* text) {
    SimState& s = State();
    // Bounded: a long logged run must not grow without end.
    constexpr std::size_t MaxEntries = 1u << 20;
    // Past 1,048,576 entries, new accesses are dropped; older ones are never evicted.
    if (!s.logging || s.log.size() >= MaxEntries) return;
    s.log.push_back(AccessEntry{kind, address, value, text});
}

// A range is accepted only if it lies wholly inside the window, else null.
std::uint8_t* Physical(std::uint64_t physical, std::uint64_t bytes) {
    if (physical < PhysicalWindowBase) return nullptr;
    std::uint64_t offset = physical - PhysicalWindowBase;
    // Comparing bytes with the room left avoids overflowing offset + bytes. At offset = size − 4,
    // 4 bytes pass and 5 fail. A zero-byte range at offset = size returns the one-past-end
    // pointer.
    if (offset > PhysicalWindowBytes || bytes > PhysicalWindowBytes - offset) return nullptr;
    return State().memory + offset;
}

std::int64_t Now(SimState& s) {
    return s.config.scriptedClock ? s.clockMicros : SteadyMicros() + s.realClockOffset;
}

}  // namespace detail

using detail::State;

void Reset() { detail::ResetState(State()); }
SimConfig& Config() { return State().config; }

void SetButtons(std::uint32_t bits) { State().buttons = bits; }
std::uint32_t Buttons() { return State().buttons; }

void SetTouch(std::uint16_t pressure, std::uint16_t rawX, std::uint16_t rawY) {
    State().touch = {pressure, rawX, rawY};
}
void QueueTouchSample(std::uint16_t pressure, std::uint16_t rawX, std::uint16_t rawY) {
    State().touchQueue.push_back({pressure, rawX, rawY});
}

std::int64_t ClockMicros() { return detail::Now(State()); }
// Both fields are set, so either clock mode continues from micros; in real mode, time then runs on
// from there.
void SetClockMicros(std::int64_t micros) {
    auto& s = State();
    s.clockMicros = micros;
    s.realClockOffset = micros - detail::SteadyMicros();
}
// In real mode this shifts realClockOffset rather than waiting.
void AdvanceClock(std::int64_t micros) { SetClockMicros(ClockMicros() + micros); }

bool InVerticalBlank() {
    // 60 refreshes a second; the last 22 of 262 lines of each are the blank.
    std::int64_t t = ClockMicros();
    // The first modulo makes negative times non-negative. Multiplying by 60 and taking mod 1e6
    // gives the position inside the current 1/60 s refresh, scaled to 0..999999. The threshold is
    // 1000000 − 83969 = 916031. At t = 16000 µs, the phase is 960000, which is in the blank; at t
    // = 10000 µs it is 600000, which is not.
    std::int64_t phase = (t % 1000000 + 1000000) % 1000000 * 60 % 1000000;
    return phase >= 1000000 - 1000000 * 22 / 262;
}

const std::vector<AccessEntry>& AccessLog() { return State().log; }
void ClearAccessLog() { State().log.clear(); }
void SetAccessLogging(bool on) { State().logging = on; }
std::vector<std::string> ShellCommands() { return State().shellCommands; }
std::vector<MenuStartRecord> MenuStarts() { return State().menuStarts; }

// Masking wraps offsets into the block when its size is a power of two; no offset is rejected.
std::uint16_t PeekRegister(std::uint32_t offset) {
    return State().registers[(offset & (RegisterBlockBytes - 1)) / 2];
}
std::uint32_t PeekBlitter(std::uint32_t offset) {
    return State().blitter[(offset & (BlitterBlockBytes - 1)) / 4];
}

// Bytes 0x2914 form the high half and 0x2912 the low half, the same pair WindowShowPage reads.
std::uint32_t DisplayedAddress() {
    return static_cast<std::uint32_t>(PeekRegister(0x2914)) << 16 | PeekRegister(0x2912);
}

// The result is empty when the displayed page is not wholly inside the window. Otherwise it is a
// copy, so later drawing does not change it.
std::vector<std::uint16_t> DisplayedPage() {
    constexpr std::size_t Pixels = std::size_t{ScreenWidth} * ScreenHeight;
    const std::uint8_t* page = detail::Physical(DisplayedAddress(), Pixels * 2);
    if (page == nullptr) return {};
    std::vector<std::uint16_t> out(Pixels);
    std::memcpy(out.data(), page, Pixels * 2);
    return out;
}

std::uint8_t* PhysicalPointer(std::uint32_t physical, std::uint32_t bytes) {
    return detail::Physical(physical, bytes);
}

std::uint64_t FramesShown() { return State().framesShown; }

// "/mnt/sd/a" becomes memoryCardFolder + "a", and "/mnt/sd" alone becomes the folder itself.
// "/tmp/a" becomes tempFolder + "a". Other paths, such as "/mnt/sdcard" or "/tmp" alone, come back
// unchanged.
std::string HostPath(const std::string& consolePath) {
    const SimConfig& c = State().config;
    if (consolePath.rfind("/mnt/sd/", 0) == 0) return c.memoryCardFolder + consolePath.substr(8);
    if (consolePath == "/mnt/sd") return c.memoryCardFolder;
    if (consolePath.rfind("/tmp/", 0) == 0) return c.tempFolder + consolePath.substr(5);
    return consolePath;
}

}  // namespace corvane::console
