/*
 * Drives the audio device and the sound slots built on it. SoundDevice::Open creates the device,
 * takes priority cooperation for a window and fixes the primary output format. SoundSlot::Load
 * goes through LoadWaveFile, which parses the WAV header, has CreateSecondaryBuffer make copy 0 on
 * the slot's device and FillSoundBuffer copy the samples in; Load then duplicates copy 0 for the
 * extra copies. Play picks a buffer through PlayNextCopy, sets volume and pan and starts it, while
 * Stop and SetVolume act on the first copyCount copies and Release drops all of them. A failed
 * buffer creation nulls the slot's device pointer, so CanPlay stays false until a later Load
 * supplies a device.
 */
#include "platform/desktop/sound_device.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

// The 12-byte RIFF header, the 8-byte fmt chunk header and a 16-byte PCM format body, read in one
// go.
constexpr std::uint32_t kWaveHeaderBytes = 36;
constexpr std::uint32_t kLongFormatExtraBytes = 14;
// A chunk header is a 4-byte id followed by a 4-byte length.
constexpr std::uint32_t kChunkHeaderBytes = 8;
// Static, pan, volume, current-position-2; then the same without the controls.
constexpr std::uint32_t kSlotBufferFlags = host::kBufferStatic | host::kBufferCtrlPan | host::kBufferCtrlVolume |
                                           host::kBufferGetCurrentPosition2;
constexpr std::uint32_t kPlainSlotBufferFlags = host::kBufferStatic | host::kBufferGetCurrentPosition2;

// Bytes are assembled little-endian, as WAV stores them, whatever the host byte order.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// Worked in 64 bits so that extreme inputs cannot overflow before the clamp; 100 gives 0, 75 gives
// -2500 and 0 gives -10000.
std::int32_t SoundLevelOfVolume(std::int32_t volume) {
    const std::int64_t level = 100 * static_cast<std::int64_t>(volume) - 10000;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(level, INT32_MIN, INT32_MAX));
}

// ---- SoundDevice ----

std::int32_t SoundDevice::Open(host::WindowHandle window) {
    // On any later failure the device stays created, so Close is still needed.
    directSound = host::AudioDevice::Create();
    if (!directSound) return 0;
    if (!directSound->SetCooperativeLevel(window, host::kCooperativePriority)) return 0;
    host::BufferDescription primary;
    primary.flags = host::kBufferPrimary;
    std::unique_ptr<host::SoundBuffer> buffer = directSound->CreateSoundBuffer(primary);
    if (!buffer) return 0;
    host::WaveFormat format;
    format.formatTag = host::kWaveFormatPcm;
    format.channels = 2;
    format.samplesPerSec = 22050;
    format.bitsPerSample = 16;
    // 2 channels of 2 bytes per frame, so 22050 frames per second make 88200 bytes per second.
    format.blockAlign = 4;
    format.avgBytesPerSec = 88200;
    if (!buffer->SetFormat(format)) return 0;
    buffer.reset();  // the format stays in force
    // Its result is ignored: Open reports success once the format is set.
    QueryCaps();
    return 1;
}

void SoundDevice::SetWindow(host::WindowHandle window) {
    // A failure to set the level is ignored; without a device the call does nothing.
    if (directSound) directSound->SetCooperativeLevel(window, host::kCooperativePriority);
}

bool SoundDevice::QueryCaps() {
    if (!directSound) return false;
    // The size field is filled in before the call that fills in the rest.
    caps.size = sizeof(host::SoundCaps);
    return directSound->GetCaps(caps);
}

void SoundDevice::Close() { directSound.reset(); }

// ---- SoundSlot ----

bool SoundSlot::CanPlay() const { return device && copyCount != 0 && device->directSound; }

std::int32_t SoundSlot::Load(SoundDevice* newDevice, const char* name, std::int32_t copiesAskedFor) {
    // Stops and drops the old copies first, so a failed load leaves the slot empty.
    Release();
    device = newDevice;
    // A request of 0 gives one copy and 9 gives four.
    const std::int32_t n = std::clamp(copiesAskedFor, 1, kMaxSoundCopies);
    // device keeps the new pointer even here; only copyCount and loadName are cleared.
    if (!device || !device->directSound) {
        copyCount = 0;
        loadName = nullptr;
        return 0;
    }
    copyCount = n;
    loadName = name;
    // LoadWaveFile reads loadName and device from the slot, so both are set before the call.
    if (!LoadWaveFile(*this)) {
        copyCount = 0;
        loadName = nullptr;
        return 0;
    }
    for (std::int32_t i = 1; i < n; ++i) {
        copies[i] = device->directSound->DuplicateSoundBuffer(*copies[0]);
        // A failed duplicate shortens the slot rather than failing the load: asking for 4 when
        // copy 2 fails leaves copyCount 2 and still answers 1.
        if (!copies[i]) {
            copyCount = i;
            break;
        }
    }
    return 1;
}

host::SoundBuffer* SoundSlot::PlayNextCopy() {
    // currentCopy is an index into copies, so anything out of range yields no buffer.
    if (currentCopy < 0 || currentCopy >= kMaxSoundCopies) return nullptr;
    host::SoundBuffer* b = copies[currentCopy].get();
    if (!b) return nullptr;
    std::uint32_t status = 0;
    // A status that cannot be read counts as idle.
    if (!b->GetStatus(&status)) status = 0;
    if (status & host::kStatusPlaying) {
        // A single-copy sound that still plays is not restarted.
        if (copyCount == 1) return nullptr;
        // Round robin over the loaded copies: with copyCount 3, copy 2 moves on to copy 0.
        currentCopy = currentCopy + 1 >= copyCount ? 0 : currentCopy + 1;
        b = copies[currentCopy].get();
        if (!b) return nullptr;
        std::uint32_t next = 0;
        if (b->GetStatus(&next)) {
            // The chosen copy's status replaces the old one, so the lost-buffer check below looks
            // at the buffer actually returned.
            status = next;
            // The oldest sound is cut off.
            if (next & host::kStatusPlaying) {
                b->Stop();
                b->SetCurrentPosition(0);
            }
        }
    }
    // A lost buffer must be restored before it can play; if that fails nothing is played.
    if ((status & host::kStatusBufferLost) && !b->Restore()) return nullptr;
    return b;
}

std::int32_t SoundSlot::Play(std::int32_t pan, std::int32_t volume, std::uint32_t flags) {
    if (!CanPlay()) return -1;
    host::SoundBuffer* b = PlayNextCopy();
    if (!b) return -1;
    // A buffer without the controls refuses both and plays at full level, centred.
    b->SetVolume(SoundLevelOfVolume(volume));
    b->SetPan(pan);
    if (!b->Play(0, 0, flags)) return -1;
    // The index can be handed to IsPlaying to follow this play.
    return currentCopy;
}

bool SoundSlot::IsPlaying(std::int32_t copy) const {
    // Copies past copyCount, or ones that were never made, count as not playing.
    if (copy < 0 || copy >= copyCount || copy >= kMaxSoundCopies || !copies[copy]) return false;
    std::uint32_t status = 0;
    if (!copies[copy]->GetStatus(&status)) status = 0;
    return (status & host::kStatusPlaying) != 0;
}

std::int32_t SoundSlot::Stop() {
    if (!CanPlay()) return 0;
    for (std::int32_t i = 0; i < copyCount && i < kMaxSoundCopies; ++i) {
        if (!copies[i]) continue;
        // The first copy that fails ends the loop, so later copies are left as they were.
        if (!copies[i]->Stop() || !copies[i]->SetCurrentPosition(0)) return 0;
    }
    return 1;
}

void SoundSlot::Release() {
    // Stop answers 0 without touching anything when the slot cannot play, so dropping the buffers
    // still goes ahead.
    Stop();
    for (auto& copy : copies) copy.reset();
    copyCount = 0;
    currentCopy = 0;
}

void SoundSlot::SetVolume(std::int32_t volume) {
    if (!CanPlay()) return;
    // Unlike Play, out-of-range volumes are clamped first: 150 becomes 100, giving level 0.
    const std::int32_t level = SoundLevelOfVolume(std::clamp(volume, 0, 100));
    for (std::int32_t i = 0; i < copyCount && i < kMaxSoundCopies; ++i)
        if (copies[i]) copies[i]->SetVolume(level);
}

// ---- loading ----

std::int32_t LoadWaveFile(SoundSlot& slot) {
    FileRecord file;
    // The file is opened by the name the slot holds; a slot without a name loads nothing.
    if (!slot.loadName || !file.OpenForReading(slot.loadName)) return 0;
    std::uint8_t header[kWaveHeaderBytes];
    if (!file.Read(header, kWaveHeaderBytes)) {
        file.Close();
        return 0;
    }
    // Offsets follow the canonical header: format length at 16, channels at 22, sample rate at 24,
    // block align at 32 and bits per sample at 34.
    const std::uint32_t formatLength = U32(header + 16);
    const std::uint16_t channels = U16(header + 22);
    const std::uint32_t sampleRate = U32(header + 24);
    const std::uint16_t blockAlign = U16(header + 32);
    const std::uint16_t bitsPerSample = U16(header + 34);

    bool ok = true;
    // Any format chunk longer than 16 bytes is taken to carry exactly 14 more bytes before the
    // next chunk header.
    if (formatLength != 16) {
        std::uint8_t skipped[kLongFormatExtraBytes];
        ok = file.Read(skipped, kLongFormatExtraBytes);
    }
    std::uint8_t chunk[kChunkHeaderBytes];
    ok = ok && file.Read(chunk, kChunkHeaderBytes);
    if (ok && std::memcmp(chunk, "fact", 4) == 0) {
        // The skip target is summed in 64 bits and checked against the file size, so a huge fact
        // length cannot wrap round into the file.
        const std::uint64_t next = static_cast<std::uint64_t>(file.position) + U32(chunk + 4);
        ok = next <= file.size && file.SeekFromStart(static_cast<std::uint32_t>(next)) &&
             file.Read(chunk, kChunkHeaderBytes);
    }
    if (!ok || std::memcmp(chunk, "data", 4) != 0) {
        file.Close();
        return 0;
    }
    // A data length beyond the end of the file would leave part of the buffer
    // unfilled: such a file is refused.
    const std::uint32_t dataLength = U32(chunk + 4);
    // The first test keeps size - position from wrapping; for a 1000-byte file at position 44, a
    // length of 956 passes and 957 is refused.
    if (file.position > file.size || dataLength > file.size - file.position) {
        file.Close();
        return 0;
    }
    if (!CreateSecondaryBuffer(slot, dataLength, sampleRate, bitsPerSample, blockAlign, channels > 1)) {
        file.Close();
        return 0;
    }
    // Offset -1 continues from where the data chunk header ended.
    if (!FillSoundBuffer(slot, file, dataLength, -1)) {
        // Drops the half-filled copy 0 so the slot holds no buffer with partial samples.
        slot.copies[0].reset();
        file.Close();
        return 0;
    }
    file.Close();
    return 1;
}

std::int32_t CreateSecondaryBuffer(SoundSlot& slot, std::uint32_t bytes, std::uint32_t sampleRate,
                                   std::uint16_t bitsPerSample, std::uint16_t blockAlign, bool stereo) {
    if (!slot.device || !slot.device->directSound) {
        slot.device = nullptr;
        return 0;
    }
    host::WaveFormat format;
    format.formatTag = host::kWaveFormatPcm;  // whatever the file says
    // Any count above one is treated as stereo, so six channels become two.
    format.channels = stereo ? 2 : 1;
    format.samplesPerSec = sampleRate;
    // 11025 Hz with a block align of 2 gives 22050 bytes per second.
    format.avgBytesPerSec = sampleRate * blockAlign;
    format.blockAlign = blockAlign;
    format.bitsPerSample = bitsPerSample;
    format.extraSize = 0;
    host::BufferDescription description;
    description.flags = kSlotBufferFlags;
    description.bufferBytes = bytes;
    description.format = &format;
    std::unique_ptr<host::SoundBuffer> buffer = slot.device->directSound->CreateSoundBuffer(description);
    if (!buffer) {
        // The second try drops pan and volume control, which Play's calls then cannot change.
        description.flags = kPlainSlotBufferFlags;
        buffer = slot.device->directSound->CreateSoundBuffer(description);
    }
    if (!buffer) {
        // Nulling the device makes CanPlay false for the slot until Load is given a device again.
        slot.device = nullptr;
        return 0;
    }
    slot.copies[0] = std::move(buffer);
    return 1;
}

std::int32_t FillSoundBuffer(SoundSlot& slot, FileRecord& record, std::uint32_t count, std::int64_t offset) {
    // -1 means read from the file's current position; any other value must be a seek target the
    // 32-bit seek can take.
    if (offset != -1) {
        if (record.handle == host::kNoFile || offset < 0 || offset > UINT32_MAX ||
            !record.SeekFromStart(static_cast<std::uint32_t>(offset)))
            return 0;
    }
    host::SoundBuffer* buffer = slot.copies[0].get();
    if (!buffer) return 0;
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t firstBytes = 0;
    std::uint32_t secondBytes = 0;
    // The lock can hand back two regions when it wraps round the buffer; both are filled in order
    // from the file.
    if (!buffer->Lock(0, count, &first, &firstBytes, &second, &secondBytes, host::kLockFromWriteCursor)) return 0;
    const bool read = (firstBytes == 0 || record.Read(first, firstBytes)) &&
                      (secondBytes == 0 || record.Read(second, secondBytes));
    // Unlock runs even when a read failed, so the buffer is never left locked.
    const bool unlocked = buffer->Unlock(first, firstBytes, second, secondBytes);
    return read && unlocked ? 1 : 0;
}

}  // namespace corvane
