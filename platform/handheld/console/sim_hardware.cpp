// Mappings of physical memory, the register block and the blitter block.
#include <algorithm>
#include <cstring>

#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/console/sim_state.h"

namespace corvane::console {

using detail::Log;
using detail::SimState;
using detail::State;

// Mapping succeeds only for a descriptor opened as a Mem device, a nonzero length and an address
// not listed in config.failingMaps. The register and blitter bases hand back the state's own
// arrays, so the access functions below can recognise the block by pointer identity. A length
// larger than either block falls through to the memory window, where detail::Physical returns null
// outside its range.
void* MapPhysical(int fd, std::uint32_t physical, std::uint32_t length) {
    SimState& s = State();
    auto it = s.descriptors.find(fd);
    const auto& fails = s.config.failingMaps;
    bool refused = it == s.descriptors.end() || it->second.kind != detail::DeviceKind::Mem || length == 0 ||
                   std::find(fails.begin(), fails.end(), physical) != fails.end();
    void* result = nullptr;
    if (!refused) {
        if (physical == RegisterBlockBase && length <= RegisterBlockBytes) {
            result = s.registers;
        } else if (physical == BlitterBlockBase && length <= BlitterBlockBytes) {
            result = s.blitter;
        } else {
            // Pages alias into the memory window as on the console.
            result = detail::Physical(physical, length);
        }
    }
    Log(result != nullptr ? Access::Map : Access::MapFailed, physical, length);
    return result;
}

namespace {

// Identity only: a pointer into the middle of the block, or a copy of the block elsewhere, counts
// as unmapped.
bool IsRegisterBlock(volatile std::uint16_t* block) {
    return block == State().registers;
}
bool IsBlitterBlock(volatile std::uint32_t* block) {
    return block == State().blitter;
}

}  // namespace

std::uint16_t ReadRegister(volatile std::uint16_t* block, std::uint32_t offset) {
    SimState& s = State();
    if (!IsRegisterBlock(block) || offset >= RegisterBlockBytes) {
        Log(Access::RegisterRead, offset, 0, "not a mapped register");
        return 0;
    }
    // Offsets are in bytes over 16-bit words, so 0x1182 reads element 0x8C1, and an odd offset
    // reads the same word as the even one below it.
    std::uint16_t value = s.registers[offset / 2];
    // Bit 0x10 always shows the live vertical blank, whatever was written. A loop that polls it
    // under the scripted clock advances time by statusReadStep on each read, so the loop
    // eventually reaches the blank.
    if (offset == 0x1182) {
        // Polling the status takes time; in scripted time the wait must move on.
        if (s.config.scriptedClock) s.clockMicros += s.config.statusReadStep;
        value = static_cast<std::uint16_t>((value & ~0x10u) | (InVerticalBlank() ? 0x10u : 0u));
    } else if (offset == 0x0D00) {
        // Here bit 0x10 reports config.hardwareIdReady rather than the stored bit.
        value = static_cast<std::uint16_t>((value & ~0x10u) | (s.config.hardwareIdReady ? 0x10u : 0u));
    }
    Log(Access::RegisterRead, offset, value);
    return value;
}

void WriteRegister(volatile std::uint16_t* block, std::uint32_t offset, std::uint16_t value) {
    SimState& s = State();
    if (!IsRegisterBlock(block) || offset >= RegisterBlockBytes) {
        Log(Access::RegisterWrite, offset, value, "not a mapped register");
        return;
    }
    Log(Access::RegisterWrite, offset, value);
    // The value is stored before its side effects, so PeekRegister and WindowShowPage see it.
    s.registers[offset / 2] = value;
    switch (offset) {
    case 0x0D02:
        // Identity handshake: 0xB0 starts the data phase, 0x90 ends it.
        if (value == 0xB0) {
            s.idReading = true;
            s.idCommandSent = false;
            s.idIndex = 0;
        } else if (value == 0x90) {
            s.idReading = false;
        }
        break;
    case 0x0D00:
        // After 0xB0, the first 0xEF only arms the read. Each later 0xEF puts the next byte of
        // config.hardwareId into 0x0D06, then 0 once the string is used up. With id "AB", the
        // writes B0, EF, EF, EF, EF leave 'A', 'B', then 0.
        if (value == 0xEF && s.idReading && !s.idCommandSent) {
            s.idCommandSent = true;
        } else if (value == 0xEF && s.idReading) {
            const std::string& id = s.config.hardwareId;
            std::uint8_t byte = s.idIndex < id.size() ? static_cast<std::uint8_t>(id[s.idIndex]) : 0;
            ++s.idIndex;
            s.registers[0x0D06 / 2] = byte;
        }
        break;
    // Only the high half triggers a redraw. Writing 0x2912 alone changes the address without
    // showing a frame.
    case 0x2914:
        // The high half completes a display address: a new page is shown.
        ++s.framesShown;
        detail::WindowShowPage(s);
        break;
    default:
        break;
    }
}

std::uint32_t ReadBlitter(volatile std::uint32_t* block, std::uint32_t offset) {
    SimState& s = State();
    if (!IsBlitterBlock(block) || offset >= BlitterBlockBytes) {
        Log(Access::BlitterRead, offset, 0, "not a mapped blitter word");
        return 0;
    }
    std::uint32_t value = s.blitter[offset / 4];
    // The busy word reads 1 while busyReadsLeft is above zero, counting down one per read. With
    // blitterBusyReads = 3, the reads return 1, 1, 1, 0.
    if (offset == 0x34) {
        value = s.busyReadsLeft > 0 ? 1u : 0u;
        if (s.busyReadsLeft > 0) --s.busyReadsLeft;
    }
    Log(Access::BlitterRead, offset, value);
    return value;
}

void WriteBlitter(volatile std::uint32_t* block, std::uint32_t offset, std::uint32_t value) {
    SimState& s = State();
    if (!IsBlitterBlock(block) || offset >= BlitterBlockBytes) {
        Log(Access::BlitterWrite, offset, value, "not a mapped blitter word");
        return;
    }
    Log(Access::BlitterWrite, offset, value);
    // Writes to 0x34 are never stored. Bit 0 runs the blit at once and then starts the busy
    // countdown, and a value with bit 0 clear is dropped.
    if (offset == 0x34) {
        if ((value & 1u) != 0) {
            detail::ExecuteBlitter(s);
            s.busyReadsLeft = s.config.blitterBusyReads;
        }
        return;
    }
    s.blitter[offset / 4] = value;
}

}  // namespace corvane::console
