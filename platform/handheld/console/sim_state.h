// The simulator's one state record (internal to the simulator).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/handheld/console/console_sim.h"

namespace corvane::console::detail {

enum class DeviceKind { Mem, Gpio, Touch, Pointercal, Open2x, Mmuhack, Batt, Adc, Hda };

struct OpenDevice {
    DeviceKind kind;
    std::size_t position = 0;
};

struct TouchSample {
    std::uint16_t pressure = 0, x = 0, y = 0;
};

struct SimState {
    SimConfig config;
    std::uint8_t* memory = nullptr;  // the 32 MB window, between guard pages
    std::uint16_t registers[RegisterBlockBytes / 2] = {};
    std::uint32_t blitter[BlitterBlockBytes / 4] = {};
    std::uint32_t busyReadsLeft = 0;
    std::map<int, OpenDevice> descriptors;
    int nextDescriptor = 1000;
    std::uint32_t buttons = 0;
    std::deque<TouchSample> touchQueue;
    TouchSample touch;
    std::int64_t clockMicros = 0;
    std::int64_t realClockOffset = 0;  // real mode: clock = steady time + offset
    bool idReading = false;
    bool idCommandSent = false;  // the first 0xEF of the data phase asks; later ones deliver
    std::size_t idIndex = 0;
    std::vector<AccessEntry> log;
    bool logging = false;  // a test aid: tests turn it on; the console keeps no log
    std::vector<std::string> shellCommands;
    std::vector<MenuStartRecord> menuStarts;
    std::uint64_t framesShown = 0;
};

// The state lives for the whole process (never destroyed, so exit handlers of
// the handheld code can still reach the hardware).
SimState& State();
// Records an access when a test has turned the log on; costs one test otherwise
// (the register and blitter paths run for every word a frame writes).
void Record(Access kind, std::uint32_t address, std::uint32_t value, const char* text);
inline void Log(Access kind, std::uint32_t address, std::uint32_t value, const char* text = "") {
    if (State().logging) Record(kind, address, value, text);
}
inline void Log(Access kind, std::uint32_t address, std::uint32_t value, const std::string& text) {
    if (State().logging) Record(kind, address, value, text.c_str());
}
// Physical range inside the 32 MB window: its bytes, else null.
std::uint8_t* Physical(std::uint64_t physical, std::uint64_t bytes);
void ExecuteBlitter(SimState& s);
std::int64_t Now(SimState& s);
// Window (when shown): the displayed page after a flip, and input events.
void WindowShowPage(SimState& s);
void WindowPump(SimState& s);

}  // namespace corvane::console::detail
