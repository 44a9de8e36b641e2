// The sound-effect commands on the console.
#include <cstring>

#include "core/convert.h"
#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "platform/handheld/sound/sound_device.h"

namespace corvane {

namespace {

// The size of the path buffer, including its terminating zero.
constexpr std::size_t kResolvedNameSize = 1024;

// Slots above 127 are slot 127; below 0 there is none.
std::int32_t CommandSlot(double slot) {
    // For example, 300 gives 127. Negative results pass through unchanged, and the callers reject
    // them.
    const std::int32_t s = TruncToInt32(slot);
    return s >= kCommandSoundSlots - 1 ? kCommandSoundSlots - 1 : s;
}

}  // namespace

// copies is passed on to SoundSlot::Load as it is.
void LoadSoundSlot(const RuntimeString& fileName, double slot, double copies) {
    const std::int32_t s = CommandSlot(slot);
    if (s < 0 || runtime.soundSlots == nullptr) return;
    char path[kResolvedNameSize] = {};
    const std::size_t length = strnlen(fileName.CStr(), sizeof path - 1);
    std::memcpy(path, fileName.CStr(), length);
    // A failed lookup leaves what it left in the buffer, and that is tried.
    ResolveResourcePath(runtime.generalContainer, path, path, sizeof path);
    runtime.soundSlots[s].Load(runtime.soundDevice, path, TruncToInt32(copies));
}

double PlaySoundSlot(double slot, double pan, double volume) {
    std::int32_t s = TruncToInt32(slot);
    if (s < 0 || runtime.soundSlots == nullptr) return -1.0;
    double slotNumber = slot;
    // Only a clamped slot has its number replaced in the returned handle; otherwise the slot value
    // passed in is used as is.
    if (s > kCommandSoundSlots - 1) {
        s = kCommandSoundSlots - 1;
        slotNumber = s;
    }
    // Pan is clamped to -255..255, so 0.5 gives 127 and -3 gives -255.
    const std::int32_t p = pan < -1.0 ? -255 : pan >= 1.0 ? 255 : TruncToInt32(pan * 255.0);
    const double v = volume * 100.0;
    // For example, a volume of 0.73 gives level 73, and values above 1.0 give 100.
    const std::int32_t level = v >= 100.0 ? 100 : v < 0.0 ? 0 : TruncToInt32(v);
    const std::int32_t channel = runtime.soundSlots[s].Play(p, level, 0);
    // For example, slot 3 on channel 5 answers 773. A failed play answers the negative channel
    // unchanged.
    return channel >= 0 ? channel + slotNumber * 256.0 : channel;
}

double IsSoundChannelPlaying(double channel) {
    if (runtime.soundSlots == nullptr) return 0.0;
    // The low eight bits of the handle give the mixer channel back, e.g. 773 gives 5; the slot
    // part is not checked.
    const std::int64_t handle = TruncToInt64(channel);
    if (handle < 0) return 0.0;
    return SoundSlot::IsPlaying(static_cast<std::int32_t>(handle & 255)) ? 1.0 : 0.0;
}

void StopAllSounds() {
    if (runtime.soundSlots == nullptr) return;
    // SoundSlot::Stop halts every mixer channel, so slot 0 stands in for all of them.
    runtime.soundSlots[0].Stop();
}

}  // namespace corvane
