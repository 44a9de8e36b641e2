#include "platform/desktop/host/host_platform_info.h"

#include <dirent.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace corvane::host {

namespace {

// The first line of a small sysfs file, without its line end; empty when unreadable.
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// A whole decimal number; false for anything else.
bool ParseNumber(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0';
}

}  // namespace

bool VolumeSerialNumber(std::uint32_t& serial) {
    struct statvfs fs {};
    if (::statvfs("/", &fs) != 0) return false;
    // The file-system id is 64 bits wide on this system: both halves count.
    const auto id = static_cast<std::uint64_t>(fs.f_fsid);
    const auto folded = static_cast<std::uint32_t>(id ^ (id >> 32));
    if (folded == 0) return false;  // no id offered
    serial = folded;
    return true;
}

std::int32_t BatteryPercent(const std::string& powerSupplyFolder) {
    DIR* dir = ::opendir(powerSupplyFolder.c_str());
    if (!dir) return kBatteryUnknown;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());

    // Several batteries report their mean charge, as the system's own status does.
    long sum = 0;
    int count = 0;
    for (const std::string& name : names) {
        const std::string base = powerSupplyFolder + "/" + name + "/";
        if (ReadLine(base + "type") != "Battery") continue;
        long present = 1;
        if (ParseNumber(ReadLine(base + "present"), present) && present == 0) continue;
        long capacity = 0;
        if (!ParseNumber(ReadLine(base + "capacity"), capacity)) continue;
        sum += std::clamp(capacity, 0L, 100L);
        ++count;
    }
    if (count == 0) return kBatteryUnknown;
    return static_cast<std::int32_t>(sum / count);
}

bool LocalTimeNow(std::tm& out) {
    const std::time_t now = std::time(nullptr);
    return ::localtime_r(&now, &out) != nullptr;
}

}  // namespace corvane::host
