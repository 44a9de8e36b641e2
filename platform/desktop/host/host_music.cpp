/*
 * Keeps a table of open musics keyed by checked handles, of which at most one is the mixer's
 * sounding music at a time. OpenMusic loads a file and hands out a handle. PlayMusic halts any
 * other sounding music, keeping its place, and starts this one from its remembered position.
 * StopMusicPlayback and SeekMusicToStart halt it, keeping or discarding that place. Every public
 * call first looks its handle up, so an unknown handle does nothing.
 */
#include "platform/desktop/host/host_music.h"

#include <algorithm>
#include <map>

#include "core/convert.h"
#include "platform/desktop/host/host_audio_output.h"
#include "platform/desktop/host/host_sdl_mixer.h"
#include "platform/host_file.h"

namespace corvane::host {

namespace {

struct Music {
    Mix_Music* music = nullptr;
    double positionMs = 0;  // where it stands while not playing
    std::int32_t volume = kMusicVolumeNormal;
};

struct MusicTable {
    std::map<MusicHandle, Music> entries;
    MusicHandle next = 1;
    MusicHandle sounding = kNoMusic;  // the mixer plays one music at a time
};

MusicTable& TheMusicTable() {
    static MusicTable table;
    return table;
}

Music* FindMusic(MusicHandle h) {
    auto it = TheMusicTable().entries.find(h);
    return it == TheMusicTable().entries.end() ? nullptr : &it->second;
}

// True only while the table names this music as sounding and the mixer is still playing; music
// that ran to its end leaves sounding set but fails the second test.
bool Sounding(MusicHandle h) { return h != kNoMusic && TheMusicTable().sounding == h && MixerLib().Mix_PlayingMusic() != 0; }

// Maps the 0 to 1000 scale onto the mixer's 0 to MIX_MAX_VOLUME (128): 500 gives 500 * 128 / 1000
// = 64, 2000 is clamped to 128 and -5 to 0; the 64-bit product keeps large volumes from
// overflowing.
int MixerVolume(std::int32_t volume) {
    return static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(volume) * MIX_MAX_VOLUME /
                                                          kMusicVolumeNormal,
                                                      0, MIX_MAX_VOLUME));
}

// Halts the mixer's music when it is this one's, remembering where it stood.
void Halt(MusicHandle h, Music& m, bool keepPosition) {
    // Only the sounding music is halted; any other keeps its stored position unchanged.
    if (TheMusicTable().sounding != h) return;
    if (keepPosition && MixerLib().Mix_PlayingMusic()) {
        const double at = MixerLib().Mix_GetMusicPosition(m.music);
        if (at >= 0) m.positionMs = at * 1000.0;
    } else if (keepPosition) {
        m.positionMs = MusicLengthMs(h);  // it played to its end and stays there
    }
    MixerLib().Mix_HaltMusic();
    TheMusicTable().sounding = kNoMusic;
}

}  // namespace

std::vector<std::int32_t>& MusicVolumeLog() {
    static std::vector<std::int32_t> log;
    return log;
}

MusicHandle OpenMusic(const char* fileName) {
    if (!fileName || !AcquireMusicOutput()) return kNoMusic;
    Mix_Music* music = MixerLib().Mix_LoadMUS(NativeFileName(fileName).c_str());
    // The output acquired above is given back when the file fails to load; otherwise CloseMusic
    // gives it back.
    if (!music) {
        ReleaseAudioOutput();
        return kNoMusic;
    }
    MusicTable& t = TheMusicTable();
    // Handles count up and skip kNoMusic when the counter wraps past its largest value.
    const MusicHandle h = t.next++;
    if (t.next == kNoMusic) t.next = 1;
    t.entries[h] = Music{music, 0, kMusicVolumeNormal};
    return h;
}

void CloseMusic(MusicHandle h) {
    Music* m = FindMusic(h);
    if (!m) return;
    Halt(h, *m, false);
    MixerLib().Mix_FreeMusic(m->music);
    TheMusicTable().entries.erase(h);
    ReleaseAudioOutput();
}

std::int32_t MusicLengthMs(MusicHandle h) {
    Music* m = FindMusic(h);
    if (!m) return 0;
    const double seconds = MixerLib().Mix_MusicDuration(m->music);
    return seconds > 0 ? ClampToInt32(seconds * 1000.0, 0, INT32_MAX, 0) : 0;
}

std::int32_t PlayMusic(MusicHandle h) {
    Music* m = FindMusic(h);
    if (!m) return 1;
    if (Sounding(h)) return 0;
    MusicTable& t = TheMusicTable();
    if (t.sounding != kNoMusic) {
        // The other music stops where it stands, so a later PlayMusic on it resumes there.
        if (Music* other = FindMusic(t.sounding)) Halt(t.sounding, *other, true);
    }
    // Music that played to its end stays there until it is moved to the start.
    const std::int32_t length = MusicLengthMs(h);
    // Music that ran out while still marked sounding is halted just above with its position set to
    // its length, so a second PlayMusic returns 0 without sounding; an unknown length of 0 never
    // blocks.
    if (length > 0 && m->positionMs >= length) return 0;
    MixerLib().Mix_VolumeMusic(MixerVolume(m->volume));
    // A loop count of 1 plays once; a stored position resumes there with no fade, converted to the
    // seconds the mixer takes.
    const int failed = m->positionMs > 0 ? MixerLib().Mix_FadeInMusicPos(m->music, 1, 0, m->positionMs / 1000.0)
                                         : MixerLib().Mix_PlayMusic(m->music, 1);
    if (failed != 0) return 1;
    t.sounding = h;
    return 0;
}

void SeekMusicToStart(MusicHandle h) {
    Music* m = FindMusic(h);
    if (!m) return;
    Halt(h, *m, false);
    m->positionMs = 0;
}

void StopMusicPlayback(MusicHandle h) {
    Music* m = FindMusic(h);
    if (!m) return;
    Halt(h, *m, true);
}

void SetMusicVolumeLevel(MusicHandle h, std::int32_t volume) {
    Music* m = FindMusic(h);
    if (!m) return;
    MusicVolumeLog().push_back(volume);
    m->volume = volume;
    // A music that is not sounding just keeps the volume, and PlayMusic applies it when it starts.
    if (TheMusicTable().sounding == h) MixerLib().Mix_VolumeMusic(MixerVolume(volume));
}

bool MusicPlaying(MusicHandle h) { return FindMusic(h) && Sounding(h); }

double MusicPositionMs(MusicHandle h) {
    Music* m = FindMusic(h);
    if (!m) return 0;
    if (Sounding(h)) {
        // A negative answer from the mixer reads as position 0.
        const double at = MixerLib().Mix_GetMusicPosition(m->music);
        return at >= 0 ? at * 1000.0 : 0;
    }
    return m->positionMs;
}

}  // namespace corvane::host
