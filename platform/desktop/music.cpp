/*
 * Runs one background music track. PLAYMUSIC stops any earlier track, resolves the name into the
 * persistent MusicFileName, opens and starts the player, and sets a due time one track length
 * ahead. ServiceMusicLoop, polled by its callers, restarts the track once that time has passed and
 * sets the next due time. StopMusic resets all three globals, so a later PLAYMUSIC or
 * SetMusicVolume starts from nothing sent.
 */
#include "platform/desktop/music.h"

#include <cmath>
#include <cstdio>

#include "core/convert.h"
#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/input_system.h"
#include "program/frame_end.h"

namespace corvane {

host::MusicHandle musicWindow = host::kNoMusic;
double musicDueTime = 0;
double musicVolume = -1.0;

RuntimeString& MusicFileName() {
    static RuntimeString name;
    return name;
}

namespace {

// Reads the length from musicWindow, so it must follow OpenMusic. For example, a 200 ms track is
// due again after 500 ms, and a 3000 ms track after 3000 ms.
void ScheduleRestart() {
    const std::int32_t length = host::MusicLengthMs(musicWindow);
    musicDueTime = ElapsedMilliseconds() + (length < kMinimumMusicPeriodMs ? kMinimumMusicPeriodMs : length);
}

}  // namespace

void StopMusic() {
    musicVolume = -1.0;
    // A due time of 0 keeps ServiceMusicLoop from restarting anything.
    musicDueTime = 0;
    host::StopMusicPlayback(musicWindow);
    host::CloseMusic(musicWindow);
    musicWindow = host::kNoMusic;
}

void PLAYMUSIC(const RuntimeString& fileName) {
    StopMusic();
    RuntimeString& name = MusicFileName();
    name = fileName;
    char* buffer = name.GetBuffer(kResourcePathSize);
    const int found = ResolveResourcePath(runtime.movieContainer, buffer, buffer, kResourcePathSize);
    name.RecountLength();
    // An unresolved name leaves the music stopped and no player open.
    if (!found) return;

    // Opening the player may disturb the pointer: it is hidden meanwhile and put back.
    InputSystem* input = runtime.input;
    // The state is taken before hiding so that it can be restored once the focus is back on the
    // main window.
    const bool pointerWasVisible = input && input->pointerVisible != 0;
    if (input) input->SetPointerVisible(false);
    musicWindow = host::OpenMusic(name.CStr());
    ScheduleRestart();
    host::SeekMusicToStart(musicWindow);
    host::PlayMusic(musicWindow);
    host::SetFocus(runtime.mainWindow);
    if (input) input->SetPointerVisible(pointerWasVisible);

    // StopMusic has just set -1, so the normal level is sent each time a player opens.
    if (musicVolume != 1.0) {
        musicVolume = 1.0;
        if (musicWindow != host::kNoMusic) host::SetMusicVolumeLevel(musicWindow, host::kMusicVolumeNormal);
    }
    runtime.paused = 0;
    // The hidden-pointer mode is applied afresh.
    if (input && input->pointerVisible == 0) {
        input->SetPointerVisible(true);
        input->SetPointerVisible(false);
    }
}

void ServiceMusicLoop() {
    // A due time of 0 or below means no looping, and the timer is not read.
    if (!(musicDueTime > 0) || ElapsedMilliseconds() < musicDueTime) return;
    ScheduleRestart();
    host::PlayMusic(musicWindow);
    host::SeekMusicToStart(musicWindow);
    host::PlayMusic(musicWindow);
}

void SetMusicVolume(double volume) {
    // NaN is no volume at all: it is neither remembered nor sent.
    if (std::isnan(volume) || volume == musicVolume) return;
    musicVolume = volume;
    // The remembered value is the unscaled one; the level sent is volume times 1000, saturated to
    // int32, so 1.0 sends 1000 and 0.5 sends 500.
    if (musicWindow != host::kNoMusic) host::SetMusicVolumeLevel(musicWindow, SaturateToInt32(volume * 1000.0));
}

std::intptr_t RestartMusicNotify(host::WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    std::puts("kick");
    host::SeekMusicToStart(musicWindow);
    return host::PlayMusic(musicWindow);
}

}  // namespace corvane
