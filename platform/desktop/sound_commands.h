// The language's sound-effect commands: load a WAV file into a numbered slot,
// play it with a pan and a volume, ask whether a play still sounds, stop all.
// They reach slots 0 to 127; a channel number names one play as
// 256 x slot + copy, and -1 a play that did not start.
#pragma once

#include "core/runtime_string.h"

namespace corvane {

inline constexpr int kCommandSoundSlots = 128;

void LoadSoundSlot(const RuntimeString& fileName, double slot, double copies);
// pan -1 (left) .. 1 (right); volume 0 .. 1 (full level). Answers the channel or -1.
double PlaySoundSlot(double slot, double pan, double volume);
double IsSoundChannelPlaying(double channel);
void StopAllSounds();

}  // namespace corvane
