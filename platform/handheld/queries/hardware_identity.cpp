// The console's identity: a text from its register block, or the drive's.
#include <fcntl.h>

#include <cstring>

#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/display_hardware.h"
#include "platform/handheld/queries/platform_queries.h"

namespace corvane {

namespace {

constexpr std::uint32_t kStatus = 0xD00, kControl = 0xD02, kControl2 = 0xD04, kData = 0xD06;
constexpr std::uint16_t kReady = 0x10;
constexpr std::uint32_t kReadyTries = 10'000'000;
constexpr unsigned long kDriveIdentityRequest = 0x307;
constexpr std::size_t kDriveIdentityBytes = 512;
constexpr std::size_t kDriveIdentityText = 40;

// Polls the status register until its ready bit is set, giving up after ten million reads.
bool WaitReady() {
    for (std::uint32_t i = 0; i < kReadyTries; ++i)
        if (display_hw::ReadRegister(kStatus) & kReady) return true;
    return false;
}

void Write(std::uint32_t offset, std::uint16_t value) { display_hw::WriteRegister(offset, value); }

}  // namespace

std::int32_t WaitHardwareIdReady() {
    if (display_hw::Hw().registers == nullptr) return 0;
    return WaitReady() ? 1 : 0;
}

std::int32_t ReadHardwareId(char (&buffer)[32]) {
    std::memset(buffer, 0, sizeof buffer);
    // Without the mapped register block there is nothing to ask.
    if (display_hw::Hw().registers == nullptr) return 0;
    std::size_t got = 0;
    // Writes a data word, then the control word unless the control is negative, then starts the
    // step through the status register and waits for ready.
    const auto command = [&](std::uint16_t data, std::int32_t control) {
        Write(kData, data);
        if (control >= 0) Write(kControl, static_cast<std::uint16_t>(control));
        Write(kStatus, 0xEF);
        return WaitReady();
    };
    Write(kStatus, 0xEF);
    Write(kControl2, 0xA0);
    Write(kControl, 0x10);
    Write(kData, 0xA0);
    Write(kControl, 0xF0);
    // The chain stops at the first step that times out, leaving ok false and no bytes read.
    bool ok = WaitReady() && command(0x00, -1) && command(0x20, -1) && command(0xA0, 0xB0);
    for (; ok && got < kHardwareIdBytes; ++got) {
        Write(kStatus, 0xEF);
        if (!WaitReady()) {
            ok = false;
            break;
        }
        // Each byte is the low 8 bits of the data register, and the byte after it is zeroed so the
        // text read so far stays terminated.
        buffer[got] = static_cast<char>(display_hw::ReadRegister(kData) & 0xFF);
        buffer[got + 1] = '\0';
    }
    // These closing writes and the 10 ms pause run whether or not the read succeeded.
    Write(kControl, 0x90);
    Write(kStatus, 0xEF);
    console::SleepFor(timespec{0, 10'000'000});
    Write(kStatus, 0x40);
    Write(kControl, 0x00);
    // The answer is 1 only when all kHardwareIdBytes bytes arrived.
    return ok && got == kHardwareIdBytes ? 1 : 0;
}

RuntimeString ReadDriveIdentity() {
    const int fd = console::Open("/dev/hda", O_RDONLY | O_NONBLOCK);
    // A missing drive and a failed identity request answer the same fixed text.
    if (fd < 0) return RuntimeString("FA17ED");
    std::uint8_t record[kDriveIdentityBytes + 1] = {};
    const bool ok = console::Ioctl(fd, kDriveIdentityRequest, record) == 0;
    console::Close(fd);
    if (!ok) return RuntimeString("FA17ED");
    // The text ends at its first zero byte, at the latest at the record's end.
    char text[kDriveIdentityBytes - kDriveIdentityText + 1] = {};
    // The text begins 40 bytes into the record, and the zero byte left at the end of the text
    // buffer terminates it.
    std::memcpy(text, record + kDriveIdentityText, kDriveIdentityBytes - kDriveIdentityText);
    return RuntimeString(text);
}

}  // namespace corvane
