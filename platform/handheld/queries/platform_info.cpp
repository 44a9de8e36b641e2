/*
 * Answers platform information queries by key. The key is upper-cased in place, then checked in
 * order against the empty key, the "GLEXT:" prefix and the exact names, with "NO_DATA" for
 * anything else. The ID tries the hardware register first and falls back to the drive identity.
 * The device name depends on whether the input system reports a touch screen.
 */
#include <cstring>
#include <ctime>

#include "core/runtime_state.h"
#include "platform/handheld/input/input_system.h"
#include "platform/handheld/queries/platform_queries.h"

namespace corvane {

RuntimeString GetPlatformInfo(RuntimeString& key) {
    const auto n = static_cast<std::int32_t>(key.Length());
    for (std::int32_t i = 0; i < n; ++i) {
        const int c = key.CharAt(i);
        if (c >= 'a' && c <= 'z') key.SetCharAt(i, static_cast<std::uint8_t>(c - 0x20));
    }
    const char* k = key.CStr();
    if (k[0] == '\0') return RuntimeString("GP2X");
    if (std::strncmp(k, "GLEXT:", 6) == 0) return RuntimeString("0");
    if (std::strcmp(k, "ID") == 0) {
        char id[32];
        if (ReadHardwareId(id)) return RuntimeString(id);
        return ReadDriveIdentity();
    }
    if (std::strcmp(k, "DEVICE") == 0)
        return RuntimeString(runtime.input != nullptr && runtime.input->touch >= 0 ? "F200" : "F100");
    if (std::strcmp(k, "TIME") == 0) {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        // tm_year counts from 1900 and tm_mon from 0, hence the offsets below.
        localtime_r(&now, &t);
        return FormatPlatformTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    }
    if (std::strcmp(k, "BATTERY") == 0) return RuntimeString(static_cast<double>(ReadBatteryPercent()));
    return RuntimeString("NO_DATA");
}

}  // namespace corvane
