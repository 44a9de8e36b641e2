// The handheld's platform queries: hardware identity, battery, the platform
// information keys, and its number text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/runtime_string.h"

namespace corvane {

// The key is upper-cased in place. Keys: "" -> "GP2X", "GLEXT:..." -> "0", "ID",
// "DEVICE" ("F200" with a touch screen, else "F100"), "TIME", "BATTERY"; others
// "NO_DATA".
RuntimeString GetPlatformInfo(RuntimeString& key);

inline constexpr std::size_t kHardwareIdBytes = 24;
// Reads the identity text from the register block into `buffer` (32 bytes,
// zeroed first); 1 when all 24 bytes arrived.
std::int32_t ReadHardwareId(char (&buffer)[32]);
// 1 when the ready bit came, 0 after 10,000,000 reads.
std::int32_t WaitHardwareIdReady();
// The identity of the drive "/dev/hda"; "FA17ED" when it cannot be read.
RuntimeString ReadDriveIdentity();
// 0 .. 100.
std::int32_t ReadBatteryPercent();
// Year-month-day hour:minute:second, every field but the year in two digits.
RuntimeString FormatPlatformTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                                 std::int32_t minute, std::int32_t second);

// "%-#.*g", then a leading "0" before "." and trailing zeros (without an
// exponent) removed, and a "." that ends the number removed.
char* FormatGeneralNumber(double value, std::int32_t precision, char* buffer, std::size_t bufferSize);

// Library binding: no library is ever opened on the console, so every bind
// leaves `out` null.
using ExternalFunction = void (*)();
void BindExternalFunction(RuntimeString& libraryName, const RuntimeString& functionName, ExternalFunction* out);
void UnloadExternalLibraries();

}  // namespace corvane
