// The sound output device and the table of sound slots.
//
// A slot holds one sound read from a WAV file into a static buffer, plus up to
// three duplicates sharing its samples, so one sound can play up to four times at
// once: a play uses the current copy while it is idle and otherwise moves on to the
// next copy, restarting that one when it still plays.
#pragma once

#include <cstdint>
#include <memory>

#include "core/runtime_state.h"
#include "files/file_record.h"
#include "platform/desktop/host/host_audio.h"
#include "platform/desktop/host/host_types.h"

namespace corvane {

inline constexpr int kMaxSoundCopies = 4;

class SoundDevice {
public:
    SoundDevice() = default;
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Creates the device and sets the 22050 Hz 16-bit stereo output for `window`.
    // 1 on success, else 0; a failure after the device was made leaves it in place.
    std::int32_t Open(host::WindowHandle window);
    // A new main window after a screen-mode change.
    void SetWindow(host::WindowHandle window);
    bool QueryCaps();
    void Close();

    std::unique_ptr<host::AudioDevice> directSound;
    host::SoundCaps caps{};
};

class SoundSlot {
public:
    SoundSlot() = default;
    SoundSlot(const SoundSlot&) = delete;
    SoundSlot& operator=(const SoundSlot&) = delete;

    // Replaces the slot's sound with the WAV file `name` in `copies` copies (1 to 4).
    std::int32_t Load(SoundDevice* device, const char* name, std::int32_t copies);
    // The copy to play, or null.
    host::SoundBuffer* PlayNextCopy();
    // pan -10000..10000, volume 0..100; answers the copy played or -1.
    std::int32_t Play(std::int32_t pan, std::int32_t volume, std::uint32_t flags);
    bool IsPlaying(std::int32_t copy) const;
    // Stops and rewinds every copy; 1 when all were stopped.
    std::int32_t Stop();
    void Release();
    // Volume 0..100 on every copy, mapped as Play maps it.
    void SetVolume(std::int32_t volume);

    std::int32_t copyCount = 0;
    std::int32_t currentCopy = 0;
    const char* loadName = nullptr;
    SoundDevice* device = nullptr;
    std::unique_ptr<host::SoundBuffer> copies[kMaxSoundCopies];

private:
    bool CanPlay() const;
};

// Reads the slot's `loadName` into copy 0.
std::int32_t LoadWaveFile(SoundSlot& slot);
// Creates copy 0 with the static, pan and volume description (or without the
// controls when that is refused); on failure the slot's device := null.
std::int32_t CreateSecondaryBuffer(SoundSlot& slot, std::uint32_t bytes, std::uint32_t sampleRate,
                                   std::uint16_t bitsPerSample, std::uint16_t blockAlign, bool stereo);
// Copies `count` bytes of the file into copy 0 (from `offset` when it is not -1).
std::int32_t FillSoundBuffer(SoundSlot& slot, FileRecord& record, std::uint32_t count, std::int64_t offset);

// The level in hundredths of a decibel for a volume of 0..100.
std::int32_t SoundLevelOfVolume(std::int32_t volume);

}  // namespace corvane
