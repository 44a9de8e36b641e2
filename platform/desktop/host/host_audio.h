// Sound output of the desktop host layer, shaped like DirectSound and mixed by our
// own code on an SDL2 audio device.
//
// The sound code was written against DirectSound: one device object, a primary
// buffer that carries the output format, and static secondary buffers that
// are locked and filled with PCM, then played once or looped with a volume in
// hundredths of a decibel (-10000 silent .. 0 full) and a pan (-10000 left ..
// 10000 right). Duplicates share their original's samples and have their own
// cursor, volume, pan and status. The buffers are mixed into the process's one
// audio output (host_audio_output.h) on SDL's audio thread, converted to its rate;
// every call here takes the mixer's lock, so the main thread may call freely.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/desktop/host/host_types.h"

namespace corvane::host {

// WAVEFORMATEX: only PCM (tag 1) is played.
struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};
inline constexpr std::uint16_t kWaveFormatPcm = 1;

// Buffer capabilities, with the DirectSound values.
inline constexpr std::uint32_t kBufferPrimary = 0x1;
inline constexpr std::uint32_t kBufferStatic = 0x2;
inline constexpr std::uint32_t kBufferCtrlPan = 0x40;
inline constexpr std::uint32_t kBufferCtrlVolume = 0x80;
inline constexpr std::uint32_t kBufferGetCurrentPosition2 = 0x10000;

// A buffer description: `size` must hold the structure's size as a program fills it
// in, 36 bytes; a description of any other size is refused.
struct BufferDescription {
    std::uint32_t size = kBufferDescriptionSize;
    std::uint32_t flags = 0;
    std::uint32_t bufferBytes = 0;
    const WaveFormat* format = nullptr;
    static constexpr std::uint32_t kBufferDescriptionSize = 36;
};

// Status bits, lock and play flags, the cooperative level.
inline constexpr std::uint32_t kStatusPlaying = 0x1;
inline constexpr std::uint32_t kStatusBufferLost = 0x2;
inline constexpr std::uint32_t kStatusLooping = 0x4;
inline constexpr std::uint32_t kLockFromWriteCursor = 0x1;
inline constexpr std::uint32_t kLockEntireBuffer = 0x2;
inline constexpr std::uint32_t kPlayLooping = 0x1;
inline constexpr std::uint32_t kCooperativePriority = 2;

inline constexpr std::int32_t kVolumeMin = -10000;  // silence
inline constexpr std::int32_t kVolumeMax = 0;
inline constexpr std::int32_t kPanLeft = -10000;
inline constexpr std::int32_t kPanRight = 10000;
inline constexpr std::uint32_t kMinSampleRate = 100;
inline constexpr std::uint32_t kMaxSampleRate = 200000;
inline constexpr std::uint32_t kMinBufferBytes = 4;
inline constexpr std::uint32_t kMaxBufferBytes = 0x0FFFFFFF;

// DSCAPS: 96 bytes, 24 words.
struct SoundCaps {
    std::uint32_t size = 0;
    std::uint32_t flags = 0;
    std::uint32_t minSecondarySampleRate = 0;
    std::uint32_t maxSecondarySampleRate = 0;
    std::uint32_t primaryBuffers = 0;
    std::uint32_t maxHwMixingAllBuffers = 0;
    std::uint32_t maxHwMixingStaticBuffers = 0;
    std::uint32_t maxHwMixingStreamingBuffers = 0;
    std::uint32_t freeHwMixingAllBuffers = 0;
    std::uint32_t freeHwMixingStaticBuffers = 0;
    std::uint32_t freeHwMixingStreamingBuffers = 0;
    std::uint32_t maxHw3DAllBuffers = 0;
    std::uint32_t maxHw3DStaticBuffers = 0;
    std::uint32_t maxHw3DStreamingBuffers = 0;
    std::uint32_t freeHw3DAllBuffers = 0;
    std::uint32_t freeHw3DStaticBuffers = 0;
    std::uint32_t freeHw3DStreamingBuffers = 0;
    std::uint32_t totalHwMemBytes = 0;
    std::uint32_t freeHwMemBytes = 0;
    std::uint32_t maxContigFreeHwMemBytes = 0;
    std::uint32_t unlockTransferRateHwBuffers = 0;
    std::uint32_t playCpuOverheadSwBuffers = 0;
    std::uint32_t reserved1 = 0;
    std::uint32_t reserved2 = 0;
};
static_assert(sizeof(SoundCaps) == 96);
inline constexpr std::uint32_t kCapsPrimaryMono = 0x1;
inline constexpr std::uint32_t kCapsPrimaryStereo = 0x2;
inline constexpr std::uint32_t kCapsPrimary8Bit = 0x4;
inline constexpr std::uint32_t kCapsPrimary16Bit = 0x8;
inline constexpr std::uint32_t kCapsContinuousRate = 0x10;
inline constexpr std::uint32_t kCapsSecondaryMono = 0x100;
inline constexpr std::uint32_t kCapsSecondaryStereo = 0x200;
inline constexpr std::uint32_t kCapsSecondary8Bit = 0x400;
inline constexpr std::uint32_t kCapsSecondary16Bit = 0x800;

struct Mixer;
struct Voice;

// One buffer (IDirectSoundBuffer). Released by destruction, which also stops it.
class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Primary buffer only: the device's output format (what the buffers are
    // mixed at is the shared output's own).
    bool SetFormat(const WaveFormat& format);
    bool GetFormat(WaveFormat& format) const;
    // Up to two regions of `bytes` from `offset` (or from the write cursor), the
    // second one when the range wraps past the end. The regions are the caller's to
    // write until Unlock, which stores them; a playing buffer never sees half a write.
    bool Lock(std::uint32_t offset, std::uint32_t bytes, void** first, std::uint32_t* firstBytes, void** second,
              std::uint32_t* secondBytes, std::uint32_t flags);
    bool Unlock(void* first, std::uint32_t firstBytes, void* second, std::uint32_t secondBytes);
    // Plays from the current position, once or looping; a lost buffer does not play.
    bool Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags);
    // Stops where it is; the position stays.
    bool Stop();
    bool SetCurrentPosition(std::uint32_t bytes);
    bool GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) const;
    bool GetStatus(std::uint32_t* status) const;
    // Both fail unless the buffer was created with the control, or out of range.
    bool SetVolume(std::int32_t volume);
    bool GetVolume(std::int32_t* volume) const;
    bool SetPan(std::int32_t pan);
    bool GetPan(std::int32_t* pan) const;
    // Makes a lost buffer usable again; its samples are kept.
    bool Restore();
    std::uint32_t Flags() const { return flags_; }
    std::uint32_t Bytes() const;

    // The system took the buffer's memory (tests make it happen).
    void MarkLost();

private:
    friend class AudioDevice;
    SoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<Voice> voice, std::uint32_t flags);
    std::shared_ptr<Mixer> mixer_;
    std::shared_ptr<Voice> voice_;  // null for the primary buffer
    std::uint32_t flags_ = 0;
    // The regions handed out by Lock, stored back by Unlock.
    std::unique_ptr<std::uint8_t[]> staging_;
    std::uint32_t lockOffset_ = 0;
    std::uint32_t lockBytes_ = 0;
    bool locked_ = false;
};

// The output device (IDirectSound).
class AudioDevice {
public:
    // The default output device; null when there is none (or the fault switch
    // makes it absent). Its primary format starts as 22050 Hz, 16-bit stereo.
    static std::unique_ptr<AudioDevice> Create();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Fails for a handle that is not a window.
    bool SetCooperativeLevel(WindowHandle window, std::uint32_t level);
    WindowHandle CooperativeWindow() const { return window_; }
    // Null when the description or format is refused.
    std::unique_ptr<SoundBuffer> CreateSoundBuffer(const BufferDescription& description);
    // A secondary buffer sharing `original`'s samples, with its own cursor.
    std::unique_ptr<SoundBuffer> DuplicateSoundBuffer(const SoundBuffer& original);
    bool GetCaps(SoundCaps& caps) const;
    // The format the primary buffer was given.
    WaveFormat PrimaryFormat() const;

private:
    AudioDevice() = default;
    std::shared_ptr<Mixer> mixer_;
    WindowHandle window_ = kNoWindow;
};

// Test switch: buffers asked for with pan or volume control are refused, as a
// device without those controls does.
bool& RefuseBufferControls();

// Linear gains of a level in hundredths of a decibel and of a pan (DirectSound's
// law: the pan lowers the far channel only). -10000 is silence.
double GainOfLevel(std::int32_t level);
void GainsOfPan(std::int32_t pan, double& left, double& right);

}  // namespace corvane::host
