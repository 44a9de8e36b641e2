/*
 * Answers named platform queries with a string. The key is upper-cased in place and compared with
 * a fixed set of names. A key starting with GLEXT: tests whether an OpenGL entry point resolves,
 * ID turns the volume serial into a hexadecimal identifier and TIME formats the local time. An
 * empty key gives the platform name, and any key not in the set gives "NO_DATA".
 */
#include "platform/desktop/platform_info.h"

#include <cstdio>
#include <cstring>

#include "platform/desktop/host/host_gl.h"
#include "platform/desktop/host/host_platform_info.h"

namespace corvane {

namespace {

// Fixed for every run and every copy of the program, so an identifier never changes.
constexpr std::uint32_t kIdentifierMask = 0x5A3C96E1;

// ASCII only, so the key names match whatever case the caller used.
void UpperCaseInPlace(RuntimeString& key) {
    const auto n = static_cast<std::int32_t>(key.Length());
    for (std::int32_t i = 0; i < n; ++i) {
        const int c = key.CharAt(i);
        if (c >= 'a' && c <= 'z') key.SetCharAt(i, static_cast<std::uint8_t>(c - 0x20));
    }
}

}  // namespace

RuntimeString MachineIdentifier(std::uint32_t serial) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The bytes are written lowest first, two upper-case hex digits each, so 0x12345678 becomes
    // "78563412"; the text is always eight characters.
    const std::uint32_t id = serial ^ kIdentifierMask;
    char text[9];
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t byte = (id >> (8 * i)) & 0xFF;
        text[2 * i] = kDigits[byte >> 4];
        text[2 * i + 1] = kDigits[byte & 0xF];
    }
    text[8] = '\0';
    return RuntimeString(text);
}

RuntimeString FormatLocalTime(const std::tm& t) {
    char text[64];
    // std::tm counts years from 1900 and months from 0, hence the two corrections.
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return RuntimeString(text);
}

RuntimeString GetPlatformInfo(RuntimeString& key) {
    // The entry-point name is looked up as the caller wrote it.
    const RuntimeString original(key);
    UpperCaseInPlace(key);
    const char* k = key.CStr();
    if (k[0] == '\0') return RuntimeString("WIN32");
    if (std::strncmp(k, "GLEXT:", 6) == 0)
        return RuntimeString(host::GetProcAddress(original.CStr() + 6) != nullptr ? "1" : "0");
    if (std::strcmp(k, "ID") == 0) {
        std::uint32_t serial = 0;
        if (!host::VolumeSerialNumber(serial)) serial = kUnreadableVolumeSerial;
        return MachineIdentifier(serial);
    }
    if (std::strcmp(k, "DEVICE") == 0) return RuntimeString("DESKTOP");
    if (std::strcmp(k, "TIME") == 0) {
        std::tm now{};
        host::LocalTimeNow(now);
        return FormatLocalTime(now);
    }
    if (std::strcmp(k, "BATTERY") == 0) return RuntimeString(static_cast<double>(host::BatteryPercent()));
    return RuntimeString("NO_DATA");
}

}  // namespace corvane
