#include "platform/desktop/sound_commands.h"

#include "core/convert.h"
#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "platform/desktop/sound_device.h"

namespace corvane {

namespace {

// Slot numbers outside 0..127 are clamped; NaN counts as below.
std::int32_t CommandSlot(double slot) { return ClampToInt32(slot, 0, kCommandSoundSlots - 1, 0); }

}  // namespace

void LoadSoundSlot(const RuntimeString& fileName, double slot, double copies) {
    if (!runtime.soundSlots) return;
    // The command's own copy is resolved in place; the caller's name stays as it was.
    RuntimeString name(fileName);
    char* buffer = name.GetBuffer(kResourcePathSize);
    ResolveResourcePath(runtime.generalContainer, buffer, buffer, kResourcePathSize);
    name.RecountLength();
    runtime.soundSlots[CommandSlot(slot)].Load(runtime.soundDevice, name.CStr(), TruncToInt32(copies));
}

double PlaySoundSlot(double slot, double pan, double volume) {
    if (!runtime.soundSlots) return -1.0;
    const std::int32_t s = CommandSlot(slot);
    const std::int32_t p = ClampToInt32(pan * 10000.0, -10000, 10000, 0);
    const std::int32_t level = ClampToInt32(volume * 100.0, 0, 100, 0);
    const std::int32_t copy = runtime.soundSlots[s].Play(p, level, 0);
    if (copy < 0) return -1.0;
    return 256.0 * s + copy;
}

double IsSoundChannelPlaying(double channel) {
    // Negative channels and NaN name no play.
    if (!runtime.soundSlots || !(channel >= 0)) return 0.0;
    // Channels beyond the i32 range truncate to a negative number.
    const std::int32_t c = TruncToInt32(channel);
    if (c < 0) return 0.0;
    const std::int32_t slot = c >> 8;
    const std::int32_t copy = c & 255;
    if (slot >= kCommandSoundSlots) return 0.0;
    return runtime.soundSlots[slot].IsPlaying(copy) ? 1.0 : 0.0;
}

void StopAllSounds() {
    if (!runtime.soundSlots) return;
    for (int i = 0; i < kCommandSoundSlots; ++i) runtime.soundSlots[i].Stop();
}

}  // namespace corvane
