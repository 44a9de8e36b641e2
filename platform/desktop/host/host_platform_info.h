// Machine facts of the desktop host layer: a volume serial number, the battery
// charge and the local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace corvane::host {

// A 32-bit serial of the volume holding the root folder, the same in every run on
// this machine. False when the file system cannot be asked.
bool VolumeSerialNumber(std::uint32_t& serial);

// The battery charge in percent (0 to 100), from the batteries the power-supply
// folder lists; 255 when there is no battery or its charge is unknown.
inline constexpr std::int32_t kBatteryUnknown = 255;
std::int32_t BatteryPercent(const std::string& powerSupplyFolder = "/sys/class/power_supply");

// The current time broken down as local time.
bool LocalTimeNow(std::tm& out);

}  // namespace corvane::host
