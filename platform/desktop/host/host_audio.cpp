/*
 * Puts the DirectSound-style buffers of the header into practice over the process's shared audio
 * output. Each secondary buffer owns a Voice that points at a SampleStore. Duplicates point at the
 * same store but keep their own cursor. AudioDevice::Create attaches one Mixer as an output
 * source, and the audio thread then calls Mixer::MixInto. That call resamples each playing voice
 * into the output by linear interpolation. Every buffer method changes voice state only while
 * holding the mixer's lock, so the audio thread never sees a half-made change. Lock and Unlock
 * stage the written bytes in a separate copy and store them in one step.
 */
#include "platform/desktop/host/host_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "core/convert.h"
#include "platform/desktop/host/host_audio_output.h"
#include "platform/desktop/host/host_window.h"

namespace corvane::host {

// Samples shared by a buffer and its duplicates.
struct SampleStore {
    WaveFormat format;
    // Holds exactly size bytes, a whole number of blockAlign frames only if the caller sized it
    // so; a trailing partial frame is never read.
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t size = 0;
};

// What the mixer knows of one secondary buffer.
struct Voice {
    std::shared_ptr<SampleStore> store;
    // Fractional because the store's rate and the output's rate differ; it keeps its value across
    // Stop, and SetCurrentPosition sets it to a whole frame.
    double cursor = 0;  // in frames of the store's format
    bool playing = false;
    bool looping = false;
    // Set by MarkLost and cleared by Restore; a lost voice is skipped by MixInto and refuses Play.
    bool lost = false;
    // Hundredths of a decibel, -10000 to 0, turned into a linear gain each time the voice is
    // mixed.
    std::int32_t volume = kVolumeMax;
    std::int32_t pan = 0;
};

// The buffers' share of the process's audio output.
struct Mixer : AudioSource {
    std::mutex lock;  // guards everything below against the audio thread
    // Cleared by the device's destructor; buffers keep the Mixer alive through their shared_ptr,
    // and SetFormat on a primary buffer then fails.
    bool open = true;
    WaveFormat primary;  // the format the primary buffer was given
    // Not owning: each pointer belongs to a SoundBuffer's shared_ptr and is erased under the lock
    // in that buffer's destructor, before the Voice can be freed.
    std::vector<Voice*> voices;
    void MixInto(double* accumulator, std::uint32_t frames, std::uint32_t rate) override;
};

namespace {

// Read by CreateSoundBuffer and set through RefuseBufferControls.
bool refuseControls = false;

// The bytes agree with the rate: 2 channels of 16 bits give blockAlign 4, and 22050 frames times 4
// bytes give 88200 bytes per second.
WaveFormat DefaultPrimaryFormat() {
    WaveFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = 2;
    f.samplesPerSec = 22050;
    f.bitsPerSample = 16;
    f.blockAlign = 4;
    f.avgBytesPerSec = 88200;
    return f;
}

// The formats the mixer plays: PCM, 8 or 16 bits, mono or stereo, consistent sizes.
bool PlayableFormat(const WaveFormat& f) {
    // All sizes must agree, for example 16-bit stereo at 22050 Hz needs blockAlign 4 and
    // avgBytesPerSec 88200; any mismatch is refused rather than corrected.
    return f.formatTag == kWaveFormatPcm && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.blockAlign == f.channels * f.bitsPerSample / 8 &&
           f.samplesPerSec >= kMinSampleRate && f.samplesPerSec <= kMaxSampleRate &&
           f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

// One sample of a frame as a value in [-1, 1).
double SampleAt(const SampleStore& s, std::uint32_t frame, int channel) {
    // The caller keeps frame below size / blockAlign, so p stays inside the store.
    const std::uint8_t* p = s.bytes.get() + static_cast<std::size_t>(frame) * s.format.blockAlign;
    // 8-bit PCM is unsigned with silence at 128, so 0 maps to -1.0 and 255 to about 0.992.
    if (s.format.bitsPerSample == 8) return (static_cast<int>(p[channel]) - 128) / 128.0;
    const std::uint8_t* q = p + channel * 2;
    // 16-bit PCM is signed little-endian, assembled byte by byte so the host's byte order does not
    // matter.
    const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(q[0] | q[1] << 8));
    return v / 32768.0;
}

// Adds one voice into the accumulator; a voice that plays out stops and rewinds.
void MixVoice(Voice& v, std::uint32_t rate, double* acc, std::uint32_t outFrames) {
    const SampleStore& s = *v.store;
    // A store smaller than one frame has nothing to play, so the voice just stops.
    const std::uint32_t frames = s.size / s.format.blockAlign;
    if (frames == 0) {
        v.playing = false;
        return;
    }
    double left = 1, right = 1;
    GainsOfPan(v.pan, left, right);
    const double gain = GainOfLevel(v.volume);
    left *= gain;
    right *= gain;
    // Source frames advanced per output frame: 22050 Hz into a 44100 Hz output gives 0.5, so each
    // stored frame lasts two output frames.
    const double step = static_cast<double>(s.format.samplesPerSec) / rate;
    const bool stereo = s.format.channels == 2;
    for (std::uint32_t i = 0; i < outFrames; ++i) {
        // Checked before reading, so index below always stays inside the store.
        if (v.cursor >= frames) {
            if (!v.looping) {
                v.playing = false;
                v.cursor = 0;
                return;
            }
            // Wraps a cursor that ran past the end, for example 1000.5 in a 1000-frame store
            // becomes 0.5, keeping the fraction for a seamless loop.
            v.cursor = std::fmod(v.cursor, static_cast<double>(frames));
        }
        const double whole = std::floor(v.cursor);
        const auto index = static_cast<std::uint32_t>(whole);  // 0 <= whole < frames
        const double frac = v.cursor - whole;
        // The neighbour for interpolation: a looping voice blends its last frame toward the first,
        // a one-shot voice holds its last frame.
        const std::uint32_t next = index + 1 < frames ? index + 1 : (v.looping ? 0 : index);
        double l = SampleAt(s, index, 0);
        double r = stereo ? SampleAt(s, index, 1) : l;
        // Linear interpolation between the two frames, for example frac 0.25 takes three quarters
        // of this frame and one quarter of the next.
        if (frac > 0) {
            const double nl = SampleAt(s, next, 0);
            const double nr = stereo ? SampleAt(s, next, 1) : nl;
            l += (nl - l) * frac;
            r += (nr - r) * frac;
        }
        acc[2 * i] += l * left;
        acc[2 * i + 1] += r * right;
        v.cursor += step;
    }
}

}  // namespace

void Mixer::MixInto(double* accumulator, std::uint32_t frames, std::uint32_t rate) {
    // The same lock the buffer methods take, so no voice is added, removed or changed in the
    // middle of a mix.
    std::lock_guard<std::mutex> hold(lock);
    for (Voice* v : voices)
        if (v->playing && !v->lost) MixVoice(*v, rate, accumulator, frames);
}

bool& RefuseBufferControls() { return refuseControls; }

double GainOfLevel(std::int32_t level) {
    // Anything at or below -10000 is exact silence rather than the 10^-5 the formula would give.
    if (level <= kVolumeMin) return 0.0;
    if (level >= 0) return 1.0;
    // Hundredths of a decibel to amplitude: -2000 is -20 dB, 10^(-2000/2000) = 0.1.
    return std::pow(10.0, level / 2000.0);
}

void GainsOfPan(std::int32_t pan, double& left, double& right) {
    // Only the far side is lowered: pan 2000 keeps right at 1.0 and gives left GainOfLevel(-2000)
    // = 0.1; pan 0 leaves both at 1.0.
    left = pan > 0 ? GainOfLevel(-pan) : 1.0;
    right = pan < 0 ? GainOfLevel(pan) : 1.0;
}

// ---- the device ----

std::unique_ptr<AudioDevice> AudioDevice::Create() {
    // The output is acquired before the mixer is attached, and the destructor detaches before
    // releasing, so the source is never called on a closed output.
    if (!AcquireAudioOutput()) return nullptr;
    auto mixer = std::make_shared<Mixer>();
    mixer->primary = DefaultPrimaryFormat();
    AttachAudioSource(mixer.get());
    std::unique_ptr<AudioDevice> device(new AudioDevice);
    device->mixer_ = std::move(mixer);
    return device;
}

AudioDevice::~AudioDevice() {
    // Once the detach returns the audio thread no longer calls this mixer, and only then is the
    // output released.
    DetachAudioSource(mixer_.get());
    ReleaseAudioOutput();
    std::lock_guard<std::mutex> hold(mixer_->lock);
    mixer_->open = false;
}

bool AudioDevice::SetCooperativeLevel(WindowHandle window, std::uint32_t level) {
    // Only the handle and the level's range 1 to 3 are checked; the level itself is not kept.
    if (!IsWindow(window) || level < 1 || level > 3) return false;
    window_ = window;
    return true;
}

std::unique_ptr<SoundBuffer> AudioDevice::CreateSoundBuffer(const BufferDescription& d) {
    if (d.size != BufferDescription::kBufferDescriptionSize) return nullptr;
    if (d.flags & kBufferPrimary) {
        // A primary description must give neither a format nor a size; the primary buffer has no
        // Voice and no samples of its own.
        if (d.format != nullptr || d.bufferBytes != 0) return nullptr;
        return std::unique_ptr<SoundBuffer>(new SoundBuffer(mixer_, nullptr, d.flags));
    }
    // The test switch refuses only secondary buffers that ask for pan or volume control.
    if (refuseControls && (d.flags & (kBufferCtrlPan | kBufferCtrlVolume))) return nullptr;
    if (!d.format || !PlayableFormat(*d.format)) return nullptr;
    if (d.bufferBytes < kMinBufferBytes || d.bufferBytes > kMaxBufferBytes) return nullptr;
    auto store = std::make_shared<SampleStore>();
    store->format = *d.format;
    store->bytes.reset(new (std::nothrow) std::uint8_t[d.bufferBytes]);
    if (!store->bytes) return nullptr;
    // A fresh buffer holds silence.
    std::memset(store->bytes.get(), d.format->bitsPerSample == 8 ? 0x80 : 0, d.bufferBytes);
    store->size = d.bufferBytes;
    auto voice = std::make_shared<Voice>();
    voice->store = std::move(store);
    {
        std::lock_guard<std::mutex> hold(mixer_->lock);
        // From here on the audio thread sees the voice, silent and stopped until Play.
        mixer_->voices.push_back(voice.get());
    }
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(mixer_, std::move(voice), d.flags));
}

std::unique_ptr<SoundBuffer> AudioDevice::DuplicateSoundBuffer(const SoundBuffer& original) {
    if (!original.voice_ || original.mixer_ != mixer_) return nullptr;
    auto voice = std::make_shared<Voice>();
    {
        std::lock_guard<std::mutex> hold(mixer_->lock);
        // Under the lock because the original's volume and pan may be changing; the new voice
        // starts at cursor 0, stopped and not looping.
        voice->store = original.voice_->store;
        voice->volume = original.voice_->volume;
        voice->pan = original.voice_->pan;
        mixer_->voices.push_back(voice.get());
    }
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(mixer_, std::move(voice), original.flags_));
}

bool AudioDevice::GetCaps(SoundCaps& caps) const {
    // The caller must set size to 96; the remaining fields are zeroed and only the flags, the rate
    // range and the one primary buffer are reported.
    if (caps.size != sizeof(SoundCaps)) return false;
    caps = SoundCaps{};
    caps.size = sizeof(SoundCaps);
    caps.flags = kCapsPrimaryMono | kCapsPrimaryStereo | kCapsPrimary8Bit | kCapsPrimary16Bit |
                 kCapsContinuousRate | kCapsSecondaryMono | kCapsSecondaryStereo | kCapsSecondary8Bit |
                 kCapsSecondary16Bit;
    caps.minSecondarySampleRate = kMinSampleRate;
    caps.maxSecondarySampleRate = kMaxSampleRate;
    caps.primaryBuffers = 1;
    return true;
}

WaveFormat AudioDevice::PrimaryFormat() const {
    std::lock_guard<std::mutex> hold(mixer_->lock);
    return mixer_->primary;
}

// ---- buffers ----

SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<Voice> voice, std::uint32_t flags)
    : mixer_(std::move(mixer)), voice_(std::move(voice)), flags_(flags) {}

SoundBuffer::~SoundBuffer() {
    if (!voice_) return;
    std::lock_guard<std::mutex> hold(mixer_->lock);
    auto& v = mixer_->voices;
    // Removes the voice from the mix before voice_ is released, so the audio thread never holds a
    // pointer to a freed Voice.
    v.erase(std::remove(v.begin(), v.end(), voice_.get()), v.end());
}

std::uint32_t SoundBuffer::Bytes() const { return voice_ ? voice_->store->size : 0; }

bool SoundBuffer::SetFormat(const WaveFormat& format) {
    // Only a primary buffer takes a format, and it only records it for GetFormat and
    // PrimaryFormat.
    if (voice_ || !PlayableFormat(format)) return false;
    // The shared output runs at its own rate; the buffers are converted to it.
    std::lock_guard<std::mutex> hold(mixer_->lock);
    if (!mixer_->open) return false;
    mixer_->primary = format;
    return true;
}

bool SoundBuffer::GetFormat(WaveFormat& format) const {
    std::lock_guard<std::mutex> hold(mixer_->lock);
    format = voice_ ? voice_->store->format : mixer_->primary;
    return true;
}

bool SoundBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) const {
    if (!voice_) return false;
    std::lock_guard<std::mutex> hold(mixer_->lock);
    const SampleStore& s = *voice_->store;
    const std::uint32_t frames = s.size / s.format.blockAlign;
    // Floors the fractional cursor to a whole frame; a cursor left at the very end, as after
    // SetCurrentPosition to the size, reports 0.
    auto frame = static_cast<std::uint32_t>(std::max(0.0, std::floor(voice_->cursor)));
    if (frame >= frames) frame = 0;
    const std::uint32_t at = frame * s.format.blockAlign;
    if (play) *play = at;
    if (write) {
        // While playing, writes go a little (10 ms) ahead of what is being heard.
        std::uint32_t w = at;
        // For example 22050 Hz with blockAlign 4 puts the write cursor 220 frames, 880 bytes,
        // ahead, wrapping at the end of the buffer.
        if (voice_->playing) w = (at + (s.format.samplesPerSec / 100) * s.format.blockAlign) % s.size;
        *write = w;
    }
    return true;
}

bool SoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** first, std::uint32_t* firstBytes,
                       void** second, std::uint32_t* secondBytes, std::uint32_t flags) {
    if (!voice_ || locked_ || !first || !firstBytes) return false;
    const std::uint32_t size = Bytes();
    // The write cursor replaces the given offset before the range is checked.
    if (flags & kLockFromWriteCursor) GetCurrentPosition(nullptr, &offset);
    if (flags & kLockEntireBuffer) bytes = size;
    if (bytes == 0 || bytes > size || offset >= size) return false;
    staging_.reset(new (std::nothrow) std::uint8_t[bytes]);
    if (!staging_) return false;
    // For example size 100, offset 80, bytes 50: head is 20 from offset 80, and the other 30 come
    // from the start of the buffer.
    const std::uint32_t head = std::min(bytes, size - offset);
    {
        std::lock_guard<std::mutex> hold(mixer_->lock);
        const std::uint8_t* src = voice_->store->bytes.get();
        std::memcpy(staging_.get(), src + offset, head);
        // Copies nothing when the range does not wrap, since bytes equals head then.
        std::memcpy(staging_.get() + head, src, bytes - head);
    }
    *first = staging_.get();
    *firstBytes = head;
    if (second) *second = bytes > head ? staging_.get() + head : nullptr;
    if (secondBytes) *secondBytes = bytes - head;
    // A wrapping range cannot be returned through one pointer, so the lock is refused and the
    // staging copy dropped.
    if (bytes > head && (!second || !secondBytes)) {
        staging_.reset();
        return false;  // a wrapping range needs both regions
    }
    lockOffset_ = offset;
    lockBytes_ = bytes;
    locked_ = true;
    return true;
}

bool SoundBuffer::Unlock(void* first, std::uint32_t firstBytes, void* second, std::uint32_t secondBytes) {
    if (!locked_) return false;
    // Recomputes the split that Lock returned, from the offset and size it kept.
    const std::uint32_t head = std::min(lockBytes_, Bytes() - lockOffset_);
    // Only the pointers Lock returned are accepted, with sizes up to what was handed out;
    // otherwise nothing is stored but the lock still ends.
    const bool match = first == staging_.get() && firstBytes <= head &&
                       (secondBytes == 0 || (second == staging_.get() + head && secondBytes <= lockBytes_ - head));
    if (match) {
        std::lock_guard<std::mutex> hold(mixer_->lock);
        std::uint8_t* dst = voice_->store->bytes.get();
        std::memcpy(dst + lockOffset_, staging_.get(), firstBytes);
        if (secondBytes) std::memcpy(dst, staging_.get() + head, secondBytes);
    }
    staging_.reset();
    locked_ = false;
    return match;
}

bool SoundBuffer::Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) {
    if (reserved != 0 || priority != 0) return false;
    if (!voice_) return true;  // the primary buffer mixes whenever the device runs
    std::lock_guard<std::mutex> hold(mixer_->lock);
    if (voice_->lost) return false;
    // A later Play can switch between looping and one-shot without moving the cursor.
    voice_->looping = (flags & kPlayLooping) != 0;
    voice_->playing = true;
    return true;
}

bool SoundBuffer::Stop() {
    if (!voice_) return true;
    std::lock_guard<std::mutex> hold(mixer_->lock);
    voice_->playing = false;
    return true;
}

bool SoundBuffer::SetCurrentPosition(std::uint32_t bytes) {
    if (!voice_) return false;
    std::lock_guard<std::mutex> hold(mixer_->lock);
    const SampleStore& s = *voice_->store;
    if (bytes > s.size) return false;
    // Rounded down to a whole frame: with blockAlign 4, byte 10 puts the cursor at frame 2, byte
    // 8.
    voice_->cursor = static_cast<double>(bytes / s.format.blockAlign);
    return true;
}

bool SoundBuffer::GetStatus(std::uint32_t* status) const {
    if (!status) return false;
    if (!voice_) {
        *status = kStatusPlaying | kStatusLooping;  // the primary buffer always mixes
        return true;
    }
    std::lock_guard<std::mutex> hold(mixer_->lock);
    std::uint32_t s = 0;
    // A stopped voice reports neither playing nor looping, even if its last Play asked for a loop.
    if (voice_->playing) s |= kStatusPlaying | (voice_->looping ? kStatusLooping : 0);
    if (voice_->lost) s |= kStatusBufferLost;
    *status = s;
    return true;
}

bool SoundBuffer::SetVolume(std::int32_t volume) {
    // Volume is refused unless the buffer was created with the volume control, so a duplicate
    // inherits it through the copied flags.
    if (!voice_ || !(flags_ & kBufferCtrlVolume) || volume < kVolumeMin || volume > kVolumeMax) return false;
    std::lock_guard<std::mutex> hold(mixer_->lock);
    voice_->volume = volume;
    return true;
}

bool SoundBuffer::GetVolume(std::int32_t* volume) const {
    if (!voice_ || !volume || !(flags_ & kBufferCtrlVolume)) return false;
    std::lock_guard<std::mutex> hold(mixer_->lock);
    *volume = voice_->volume;
    return true;
}

bool SoundBuffer::SetPan(std::int32_t pan) {
    if (!voice_ || !(flags_ & kBufferCtrlPan) || pan < kPanLeft || pan > kPanRight) return false;
    std::lock_guard<std::mutex> hold(mixer_->lock);
    voice_->pan = pan;
    return true;
}

bool SoundBuffer::GetPan(std::int32_t* pan) const {
    if (!voice_ || !pan || !(flags_ & kBufferCtrlPan)) return false;
    std::lock_guard<std::mutex> hold(mixer_->lock);
    *pan = voice_->pan;
    return true;
}

bool SoundBuffer::Restore() {
    // The primary buffer is never lost, so there is nothing to restore.
    if (!voice_) return true;
    std::lock_guard<std::mutex> hold(mixer_->lock);
    voice_->lost = false;
    return true;
}

void SoundBuffer::MarkLost() {
    if (!voice_) return;
    std::lock_guard<std::mutex> hold(mixer_->lock);
    voice_->lost = true;
    // Stops the voice too, so Restore alone does not resume it; Play must be called again.
    voice_->playing = false;
}

}  // namespace corvane::host
