// Device files: buttons, touch screen, calibration, battery, drive identity and
// the memory device. No real device file is ever opened.
#include <cerrno>
#include <cstring>

#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/console/sim_state.h"

namespace corvane::console {

using detail::DeviceKind;
using detail::Log;
using detail::SimState;
using detail::State;

namespace {

// Which device a path names, and whether this console has it.
bool Lookup(const SimConfig& c, const std::string& path, DeviceKind& kind) {
    // Each known path with the setting that says whether this console has it.
    struct Entry { const char* path; DeviceKind kind; bool present; };
    const Entry table[] = {
        {"/dev/mem", DeviceKind::Mem, c.devMemPresent},
        {"/dev/GPIO", DeviceKind::Gpio, c.gpioPresent},
        {"/dev/touchscreen/wm97xx", DeviceKind::Touch, c.touchScreen},
        {"/etc/pointercal", DeviceKind::Pointercal, c.pointercalPresent},
        {"/etc/open2x", DeviceKind::Open2x, c.open2x},
        {"/dev/mmuhack", DeviceKind::Mmuhack, c.mmuhackPresent},
        {"/dev/batt", DeviceKind::Batt, c.battPresent},
        {"/dev/mmsp2adc", DeviceKind::Adc, c.adcPresent},
        {"/dev/hda", DeviceKind::Hda, c.hdaPresent},
    };
    for (const Entry& e : table) {
        if (path == e.path) {
            kind = e.kind;
            // A known device that this console lacks fails just as an unknown path does.
            return e.present;
        }
    }
    // Unknown paths fail; no host file is consulted.
    return false;
}

// Copies from a fixed record, continuing where the last read stopped.
ssize_t ReadFrom(detail::OpenDevice& d, const void* data, std::size_t size, void* buffer, std::size_t bytes) {
    // Reading past the end answers 0, as at end of file.
    if (d.position >= size) return 0;
    // With a 37-byte record at position 32, a 16-byte read gets 5 bytes and moves the position to
    // 37.
    std::size_t n = std::min(bytes, size - d.position);
    std::memcpy(buffer, static_cast<const std::uint8_t*>(data) + d.position, n);
    d.position += n;
    return static_cast<ssize_t>(n);
}

// Character devices hand out a fresh record on every read.
ssize_t ReadRecord(const void* data, std::size_t size, void* buffer, std::size_t bytes) {
    // No position is kept: a short buffer gets the start of the record, and a larger one only the
    // whole record.
    std::size_t n = std::min(bytes, size);
    std::memcpy(buffer, data, n);
    return static_cast<ssize_t>(n);
}

}  // namespace

// The open flags are ignored; every device opens the same way.
int Open(const char* path, int /*flags*/) {
    SimState& s = State();
    DeviceKind kind{};
    std::string name = path != nullptr ? path : "";
    if (!Lookup(s.config, name, kind)) {
        Log(Access::OpenFailed, 0, 0, name);
        errno = ENOENT;
        return -1;
    }
    // Descriptor numbers come from a counter that Open only increments.
    int fd = s.nextDescriptor++;
    s.descriptors[fd] = detail::OpenDevice{kind, 0};
    // The log entry's value is the new descriptor.
    Log(Access::Open, 0, static_cast<std::uint32_t>(fd), name);
    return fd;
}

ssize_t Read(int fd, void* buffer, std::size_t bytes) {
    SimState& s = State();
    auto it = s.descriptors.find(fd);
    // A closed or never-opened descriptor and a null buffer both fail with EBADF, and neither is
    // logged.
    if (it == s.descriptors.end() || buffer == nullptr) {
        errno = EBADF;
        return -1;
    }
    detail::OpenDevice& d = it->second;
    ssize_t n = 0;
    switch (d.kind) {
    case DeviceKind::Gpio: {
        // The window is pumped first so that input it received is in the state this read reports.
        detail::WindowPump(s);
        std::uint8_t word[4];
        // The button bits go out as a 4-byte little-endian word.
        for (int i = 0; i < 4; ++i) word[i] = static_cast<std::uint8_t>(s.buttons >> (8 * i));
        n = ReadRecord(word, sizeof word, buffer, bytes);
        break;
    }
    case DeviceKind::Touch: {
        detail::WindowPump(s);
        // Queued samples are consumed one per read; only when the queue is empty is the current
        // touch state reported.
        detail::TouchSample t = s.touch;
        if (!s.touchQueue.empty()) {
            t = s.touchQueue.front();
            s.touchQueue.pop_front();
        }
        // Pressure, x and y take bytes 0 to 5 little-endian; the other ten bytes stay zero.
        std::uint8_t record[16] = {};
        const std::uint16_t fields[3] = {t.pressure, t.x, t.y};
        for (int i = 0; i < 3; ++i) {
            record[2 * i] = static_cast<std::uint8_t>(fields[i]);
            record[2 * i + 1] = static_cast<std::uint8_t>(fields[i] >> 8);
        }
        n = ReadRecord(record, sizeof record, buffer, bytes);
        break;
    }
    case DeviceKind::Pointercal:
        // The calibration text is the one file read sequentially, through the descriptor's
        // position.
        n = ReadFrom(d, s.config.pointercal.data(), s.config.pointercal.size(), buffer, bytes);
        break;
    case DeviceKind::Batt: {
        const std::uint8_t reading[2] = {static_cast<std::uint8_t>(s.config.battReading),
                                         static_cast<std::uint8_t>(s.config.battReading >> 8)};
        n = ReadRecord(reading, sizeof reading, buffer, bytes);
        break;
    }
    case DeviceKind::Adc: {
        // The state fills the low 16 bits of the 4-byte record, little-endian.
        const std::uint8_t record[4] = {static_cast<std::uint8_t>(s.config.adcState),
                                        static_cast<std::uint8_t>(s.config.adcState >> 8), 0, 0};
        n = ReadRecord(record, sizeof record, buffer, bytes);
        break;
    }
    default:
        // Mem, Open2x, Mmuhack and Hda have no data and read 0 bytes.
        n = 0;  // nothing to read from the others
        break;
    }
    // The byte count goes in the value field and the descriptor in the text.
    Log(Access::Read, 0, static_cast<std::uint32_t>(n), std::to_string(fd));
    return n;
}

int Ioctl(int fd, unsigned long request, void* argument) {
    SimState& s = State();
    auto it = s.descriptors.find(fd);
    // Logged before any check, so refused requests also show up in the log.
    Log(Access::Ioctl, static_cast<std::uint32_t>(request), 0, std::to_string(fd));
    if (it == s.descriptors.end()) {
        errno = EBADF;
        return -1;
    }
    // Only the drive identity request on the drive device is answered; the argument must point at
    // 512 writable bytes.
    if (it->second.kind != DeviceKind::Hda || request != HddIdentityRequest || argument == nullptr) {
        errno = EINVAL;
        return -1;
    }
    auto* record = static_cast<std::uint8_t*>(argument);
    std::memset(record, 0, HddIdentityBytes);
    // The text is cut to 471 bytes so a zero byte always follows it; the default 14-character
    // identity fills bytes 40 to 53 and byte 54 stays zero.
    std::size_t n = std::min(s.config.driveIdentity.size(), HddIdentityBytes - HddIdentityTextOffset - 1);
    std::memcpy(record + HddIdentityTextOffset, s.config.driveIdentity.data(), n);
    return 0;
}

int Close(int fd) {
    SimState& s = State();
    // Logged before the check, so closing an unknown descriptor is recorded too.
    Log(Access::Close, 0, static_cast<std::uint32_t>(fd));
    // erase answers 0 when the descriptor was not open, which is the only failure.
    if (s.descriptors.erase(fd) == 0) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

}  // namespace corvane::console
