// The platform-information query: what the program runs on, whether an OpenGL
// entry point exists, a machine identifier, the device kind, the local time and
// the battery charge. Unknown keys answer "NO_DATA", so programs written for
// several platforms can ask the same questions everywhere.
#pragma once

#include <cstdint>
#include <ctime>

#include "core/runtime_string.h"

namespace corvane {

// Upper-cases `key` in place and answers for it.
RuntimeString GetPlatformInfo(RuntimeString& key);

// The machine identifier of a volume serial: eight hexadecimal digits of the
// masked serial, least significant byte first.
RuntimeString MachineIdentifier(std::uint32_t serial);
// year-month-day hour:minute:second, every part but the year with two digits.
RuntimeString FormatLocalTime(const std::tm& time);

inline constexpr std::uint32_t kUnreadableVolumeSerial = 0xFA17ED;

}  // namespace corvane
