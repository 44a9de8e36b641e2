// Background music: one file played again and again from its beginning. The
// runtime restarts it itself whenever its length has passed, checked at every
// frame end and in every waiting loop, so it loops for as long as the program runs.
#pragma once

#include <cstdint>

#include "core/runtime_string.h"
#include "platform/desktop/host/host_music.h"
#include "platform/desktop/host/host_types.h"

namespace corvane {

// The music window; kNoMusic when no music is loaded.
extern host::MusicHandle musicWindow;
// When the music is restarted, on the ElapsedMilliseconds timer; 0 = no looping.
extern double musicDueTime;
// The volume last sent (1.0 nominal); -1.0 = none sent since the music was loaded.
extern double musicVolume;
// The music file's name, resolved in place; made the first time PLAYMUSIC runs.
RuntimeString& MusicFileName();

// Restarts are never closer together than this.
inline constexpr std::int32_t kMinimumMusicPeriodMs = 500;

// Stops any music, then plays the file from its start at full volume.
void PLAYMUSIC(const RuntimeString& fileName);
void StopMusic();
// 1.0 is the normal volume; the same value twice sends nothing.
void SetMusicVolume(double volume);
// Restarts the music from its beginning once its due time has come.
void ServiceMusicLoop();
// A notification target that restarts the music; prints "kick". Nothing installs it.
std::intptr_t RestartMusicNotify(host::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam);

}  // namespace corvane
