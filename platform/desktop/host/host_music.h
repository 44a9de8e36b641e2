// Background music of the desktop host layer, on SDL2_mixer.
//
// The music code was written against an invisible MCI media window: it is created
// for one file, told to play (from where it stands to the end), to seek to the
// start, to stop, to change its volume (1000 = normal) and asked for its length in
// milliseconds. Here a music handle is that window: a checked id, so a null or
// stale handle is harmless and every call on it does nothing.
#pragma once

#include <cstdint>
#include <vector>

namespace corvane::host {

using MusicHandle = std::uint32_t;
inline constexpr MusicHandle kNoMusic = 0;
inline constexpr std::int32_t kMusicVolumeNormal = 1000;

// Opens the file for playing; kNoMusic when there is no audio output or the file
// is not music that can be played.
MusicHandle OpenMusic(const char* fileName);
// Stops and closes (the window's WM_CLOSE).
void CloseMusic(MusicHandle music);
// Length in milliseconds; 0 for no music or an unknown length.
std::int32_t MusicLengthMs(MusicHandle music);
// Plays from the current position to the end; 0 on success (as MCI answers),
// non-zero for no music. Playing music goes on as it is.
std::int32_t PlayMusic(MusicHandle music);
// Stops and moves to the start.
void SeekMusicToStart(MusicHandle music);
// Stops where it is.
void StopMusicPlayback(MusicHandle music);
// 1000 is the normal volume; below 0 is silence and above 1000 stays at normal.
void SetMusicVolumeLevel(MusicHandle music, std::int32_t volume);

// For tests: whether the music is sounding, where it stands, and every volume
// that was sent.
bool MusicPlaying(MusicHandle music);
double MusicPositionMs(MusicHandle music);
std::vector<std::int32_t>& MusicVolumeLog();

}  // namespace corvane::host
