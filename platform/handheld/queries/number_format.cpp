// The handheld's number text.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/program_steps.h"
#include "platform/handheld/queries/platform_queries.h"

namespace corvane {

// A null buffer or a zero size comes back untouched. The '#' flag keeps the point and the trailing
// zeros, which are then trimmed. For example, 0.5 at precision 10 gives "0.5000000000", then
// ".5000000000", then ".5".
char* FormatGeneralNumber(double value, std::int32_t precision, char* buffer, std::size_t bufferSize) {
    if (buffer == nullptr || bufferSize == 0) return buffer;
    // Minus zero is plain "0", not "-.0".
    if (value == 0.0 && std::signbit(value)) {
        std::snprintf(buffer, bufferSize, "0");
        return buffer;
    }
    std::snprintf(buffer, bufferSize, "%-#.*g", precision, value);
    char* digits = buffer[0] == '-' ? buffer + 1 : buffer;
    // Only the zero before the point goes, and a minus sign stays, so "-0.25" becomes "-.25". The
    // memmove copies the terminator too.
    if (digits[0] == '0' && digits[1] == '.') std::memmove(digits, digits + 1, std::strlen(digits + 1) + 1);
    char* exponent = std::strchr(buffer, 'e');
    if (exponent == nullptr) {
        std::size_t n = std::strlen(buffer);
        while (n > 2 && buffer[n - 1] == '0') buffer[--n] = '\0';
        if (n > 0 && buffer[n - 1] == '.') buffer[n - 1] = '\0';
    } else if (exponent > buffer && exponent[-1] == '.') {
        std::memmove(exponent - 1, exponent, std::strlen(exponent) + 1);
    }
    return buffer;
}

namespace {

// The string conversions' form: ".0" (the number 0) becomes "0", and a "." that
// ends the text goes.
std::uint32_t WriteHandheldNumberText(double value, char* out) noexcept {
    constexpr std::size_t kNumberTextBytes = 32;
    // The form always writes with precision 10 into 32 bytes, so out must hold at least 32 bytes.
    FormatGeneralNumber(value, 10, out, kNumberTextBytes);
    std::size_t n = std::strlen(out);
    // ".0" is what FormatGeneralNumber leaves for positive zero, because its trim stops at two
    // characters.
    if (std::strcmp(out, ".0") == 0) {
        std::memcpy(out, "0", 2);
        n = 1;
    } else if (n > 0 && out[n - 1] == '.') {
        out[--n] = '\0';
    }
    return static_cast<std::uint32_t>(n);
}

// Installed before main: every number the handheld turns into text has its form.
const bool kHandheldNumberFormInstalled = (InstallNumberTextForm(&WriteHandheldNumberText), true);

}  // namespace

// The fields are printed as given, without range checks. Only the year is unpadded, so year 5
// prints as "5".
RuntimeString FormatPlatformTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                                 std::int32_t minute, std::int32_t second) {
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return RuntimeString(text);
}

}  // namespace corvane
