// The battery level from the console's battery or converter device.
#include <fcntl.h>

#include "core/convert.h"
#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/queries/platform_queries.h"

namespace corvane {

std::int32_t ReadBatteryPercent() {
    int fd = console::Open("/dev/batt", O_RDONLY);
    if (fd >= 0) {
        std::uint8_t reading[2] = {};
        const ssize_t n = console::Read(fd, reading, sizeof reading);
        console::Close(fd);
        // A short read counts as no battery device: the converter is asked instead.
        if (n == static_cast<ssize_t>(sizeof reading)) {
            const std::uint32_t v = static_cast<std::uint32_t>(reading[0] | reading[1] << 8);
            if (v > 745) return 100;
            if (v <= 678) return 0;
            return TruncToInt32(static_cast<float>(v - 678) * 100.0f / 67.0f);
        }
    }
    std::uint8_t record[4] = {};
    std::uint32_t state = 3;
    fd = console::Open("/dev/mmsp2adc", O_RDONLY);
    if (fd >= 0) {
        if (console::Read(fd, record, sizeof record) == static_cast<ssize_t>(sizeof record))
            state = static_cast<std::uint32_t>(record[0] | record[1] << 8);
        console::Close(fd);
    }
    switch (state) {
        case 0: return 100;
        case 1: return 67;
        case 2: return 33;
        default: return 0;
    }
}

}  // namespace corvane
