// The runtime's global state: plain process-wide variables that every command reads.
#pragma once

#include <cstdint>

#include "core/runtime_string.h"

namespace corvane {

class OpenGLHalcyon;
class InputSystem;
class SoundDevice;
class SoundSlot;
class NetSession;
class Halcyon3D;
struct ResourceContainer;

// The table of sound slots: the sound commands use numbers 0 to 127.
inline constexpr int kSoundSlotCount = 256;

struct RuntimeState {
    std::uint8_t running = 0;
    std::uint8_t paused = 0;
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    std::int32_t frameRate = 0;
    std::int32_t fullScreenMode = 0;
    std::int32_t multisampleSamples = 0;
    std::int32_t debugRun = 0;
    std::int32_t exclusiveMouse = 1;
    double errorCode = 0;
    double errorLine = 0;
    double positionNumber = 0;
    double currentLine = 0;
    std::uint32_t mainWindow = 0;  // the desktop's window id; 0 = none
    RuntimeString title;
    RuntimeString commandLine;
    double frameTime = 0;
    double previousFrameTime = 0;
    double timerBase = 0;
    std::int32_t hasPerformanceCounter = 0;
    double counterFrequency = 0;
    OpenGLHalcyon* renderer = nullptr;
    InputSystem* input = nullptr;
    SoundDevice* soundDevice = nullptr;
    SoundSlot* soundSlots = nullptr;  // kSoundSlotCount entries
    NetSession* network = nullptr;
    Halcyon3D* engine3D = nullptr;    // never deleted: it ends with the process
    ResourceContainer* movieContainer = nullptr;
    ResourceContainer* generalContainer = nullptr;
    std::int32_t currentFont = 0;
    std::uint8_t escapeEndsProgram = 1;
};

// The one runtime state of the process.
extern RuntimeState runtime;

// The frame clock: milliseconds as a double, from the performance counter when
// the machine has one, else the millisecond tick count.
double FrameClockNow();

}  // namespace corvane
