// Background music on SDL2_mixer: files made by sox, restarted by the due-time rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/frame_end.h"
#include "core/runtime_state.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_music.h"
#include "platform/desktop/music.h"
#include "program/frame_end.h"
#include "tests/platform/desktop/display_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

// A stereo sine of `seconds`, written by sox.
std::string MakeMusic(const std::string& name, const char* seconds) {
    // If sox fails, the EXPECT records a failure but the path is still returned, so the caller's
    // later assertions on PLAYMUSIC fail as well.
    const std::string path = glintmaze_test::TempDir() + name;
    int rc = -1;
    glintmaze_test::RunCommand("sox -n -r 44100 -c 2 -b 16 '" + path + "' synth " + seconds + " sine 440 2>&1", &rc);
    EXPECT_EQ(rc, 0) << "sox could not write " << path;
    return path;
}

// Needs no window. SetUp resets the fault flags, the timer base and the volume log. TearDown calls
// StopMusic so that musicWindow, musicDueTime and musicVolume do not carry over into the next
// test.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps any SDL_AUDIODRIVER already set; otherwise the dummy driver
        // lets the tests run without sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        host::Faults() = host::HostFaults{};
        runtime.timerBase = FrameClockNow();
        runtime.movieContainer = nullptr;
        runtime.input = nullptr;
        host::MusicVolumeLog().clear();
    }
    void TearDown() override { StopMusic(); }

    // PLAYMUSIC, with the timer read just before and just after it.
    void Play(const std::string& path, double& before, double& after) {
        // PLAYMUSIC sets the due time from the clock during the call. Reading the clock on both
        // sides gives bounds: musicDueTime must lie between before plus the period and after plus
        // the period.
        before = ElapsedMilliseconds();
        PLAYMUSIC(RuntimeString(path.c_str()));
        after = ElapsedMilliseconds();
    }
};

// Music shorter than 500 ms is restarted on a 500 ms period, not on its own length. For example,
// music started at t=1000 with 300 ms of sound falls silent near 1300 and is due at 1500.
TEST_F(MusicTest, ShortMusicIsRestartedEvery500Milliseconds) {
    const std::string path = MakeMusic("short.wav", "0.3");
    double before = 0, after = 0;
    Play(path, before, after);
    ASSERT_NE(musicWindow, host::kNoMusic);
    EXPECT_NEAR(host::MusicLengthMs(musicWindow), 300, 5);
    EXPECT_TRUE(host::MusicPlaying(musicWindow));
    EXPECT_GE(musicDueTime, before + 500);
    EXPECT_LE(musicDueTime, after + 500);

    // Before the due time nothing happens.
    const double due = musicDueTime;
    // The check runs only if the clock is still before the due time, because a slow machine may
    // already have passed it, and then a restart would be correct.
    ServiceMusicLoop();
    if (ElapsedMilliseconds() < due) {
        EXPECT_EQ(musicDueTime, due);
    }

    // The music ends by itself, and is started again once its due time has come.
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return !host::MusicPlaying(musicWindow); }, 10000));
    // The test waits both for the sound to end and for the due time. The restart then sets a new
    // due time of now + 500, which the bounds below check.
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return ElapsedMilliseconds() >= due; }, 10000));
    before = ElapsedMilliseconds();
    ServiceMusicLoop();
    after = ElapsedMilliseconds();
    EXPECT_GE(musicDueTime, before + 500);
    EXPECT_LE(musicDueTime, after + 500);
    EXPECT_TRUE(host::MusicPlaying(musicWindow));
    // A position below the clip's 300 ms length shows that the music was started again, not left
    // running.
    EXPECT_LT(host::MusicPositionMs(musicWindow), 300);
}

// Here the length (about 1500 ms) exceeds 500, so it becomes the period. Music started at t=1000
// is due at about 2500.
TEST_F(MusicTest, LongMusicIsRestartedFromItsBeginningAfterItsLength) {
    const std::string path = MakeMusic("long.wav", "1.5");
    double before = 0, after = 0;
    Play(path, before, after);
    ASSERT_NE(musicWindow, host::kNoMusic);
    const std::int32_t length = host::MusicLengthMs(musicWindow);
    EXPECT_NEAR(length, 1500, 5);
    EXPECT_GE(musicDueTime, before + length);
    EXPECT_LE(musicDueTime, after + length);

    const double due = musicDueTime;
    // The test waits until the music is halfway through. A service call before the due time must
    // not rewind it, checked only while the clock is still before the due time.
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return host::MusicPositionMs(musicWindow) > 750; }, 10000));
    ServiceMusicLoop();  // not due yet while it is halfway
    if (ElapsedMilliseconds() < due) {
        EXPECT_GT(host::MusicPositionMs(musicWindow), 750);
    }
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return ElapsedMilliseconds() >= due; }, 10000));
    before = ElapsedMilliseconds();
    ServiceMusicLoop();
    after = ElapsedMilliseconds();
    EXPECT_TRUE(host::MusicPlaying(musicWindow));
    // A position below 750 after the due time shows the music restarted from its beginning; the
    // new due time is now + length.
    EXPECT_LT(host::MusicPositionMs(musicWindow), 750);
    EXPECT_GE(musicDueTime, before + length);
    EXPECT_LE(musicDueTime, after + length);
}

// Playing the same file again makes a new handle, stops the old one and resets the volume to 1.0.
// Volumes reach the host in thousandths, so the log holds 1.0, 0.5, 1.0 as 1000, 500, 1000. Pause
// is left untouched.
TEST_F(MusicTest, PlayingTheSameMusicAgainRestartsItAtFullVolume) {
    const std::string path = MakeMusic("again.wav", "1.5");
    PLAYMUSIC(RuntimeString(path.c_str()));
    SetMusicVolume(0.5);
    const host::MusicHandle first = musicWindow;
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return host::MusicPositionMs(musicWindow) > 750; }, 10000));
    PLAYMUSIC(RuntimeString(path.c_str()));
    EXPECT_NE(musicWindow, first);
    EXPECT_FALSE(host::MusicPlaying(first));
    EXPECT_TRUE(host::MusicPlaying(musicWindow));
    EXPECT_LT(host::MusicPositionMs(musicWindow), 750);
    EXPECT_EQ(musicVolume, 1.0);
    EXPECT_EQ(host::MusicVolumeLog(), (std::vector<std::int32_t>{1000, 500, 1000}));
    EXPECT_EQ(runtime.paused, 0);
}

TEST_F(MusicTest, VolumeIsSentOnlyWhenItChanges) {
    const std::string path = MakeMusic("vol.wav", "0.3");
    PLAYMUSIC(RuntimeString(path.c_str()));
    ASSERT_NE(musicWindow, host::kNoMusic);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double steps[] = {1.0, 0.5, 0.5, nan, 0.2, 2.5, -1.0, 0.0012};
    for (double v : steps) SetMusicVolume(v);
    // Full volume was sent by PLAYMUSIC itself; NaN is ignored; nothing is clamped.
    EXPECT_EQ(host::MusicVolumeLog(), (std::vector<std::int32_t>{1000, 500, 200, 2500, -1000, 1}));
    EXPECT_EQ(musicVolume, 0.0012);
}

// Without a handle the volume is only stored; PLAYMUSIC then replaces it with 1.0 and sends that
// alone.
TEST_F(MusicTest, VolumeWithoutMusicIsRememberedButNotSent) {
    SetMusicVolume(0.3);
    EXPECT_EQ(musicVolume, 0.3);
    EXPECT_TRUE(host::MusicVolumeLog().empty());
    const std::string path = MakeMusic("later.wav", "0.3");
    PLAYMUSIC(RuntimeString(path.c_str()));
    EXPECT_EQ(musicVolume, 1.0);
    EXPECT_EQ(host::MusicVolumeLog(), (std::vector<std::int32_t>{1000}));
}

// A missing file stops the old music and leaves nothing due: the due time is 0, so nothing is
// retried, and the volume returns to -1. The caller's string is left alone, and MusicFileName
// still holds the requested name.
TEST_F(MusicTest, MissingFileStopsTheOldMusicAndPlaysNothing) {
    const std::string path = MakeMusic("old.wav", "1.5");
    PLAYMUSIC(RuntimeString(path.c_str()));
    const host::MusicHandle old = musicWindow;
    ASSERT_TRUE(host::MusicPlaying(old));
    RuntimeString missing("nowhere/none.ogg");
    PLAYMUSIC(missing);
    EXPECT_FALSE(host::MusicPlaying(old));
    EXPECT_EQ(musicWindow, host::kNoMusic);
    EXPECT_EQ(musicDueTime, 0);
    EXPECT_EQ(musicVolume, -1.0);
    EXPECT_STREQ(missing.CStr(), "nowhere/none.ogg");
    EXPECT_STREQ(MusicFileName().CStr(), "nowhere/none.ogg");
}

// Unlike a missing file, a file that exists but cannot be played leaves a due time of now + 500.
// Each service call after that retries and moves the due time forward. No volume is sent, because
// there is never a handle.
TEST_F(MusicTest, UnplayableFileRetriesEvery500MillisecondsWithoutEffect) {
    const std::string path = glintmaze_test::TempDir() + "text.ogg";
    glintmaze_test::WriteFile(path, "this is no music");
    double before = 0, after = 0;
    Play(path, before, after);
    EXPECT_EQ(musicWindow, host::kNoMusic);
    EXPECT_GE(musicDueTime, before + 500);
    EXPECT_LE(musicDueTime, after + 500);
    const double due = musicDueTime;
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return ElapsedMilliseconds() >= due; }, 10000));
    ServiceMusicLoop();
    EXPECT_GT(musicDueTime, due);
    EXPECT_TRUE(host::MusicVolumeLog().empty());
}

// With no audio device there is no handle, yet the due time is set, so the loop keeps retrying.
TEST_F(MusicTest, NoAudioDeviceMeansNoMusicWindow) {
    host::Faults().noAudioDevice = true;
    const std::string path = MakeMusic("quiet.wav", "0.3");
    PLAYMUSIC(RuntimeString(path.c_str()));
    EXPECT_EQ(musicWindow, host::kNoMusic);
    EXPECT_GT(musicDueTime, 0);
}

// StopMusic clears all three globals. The old handle then reports a length of 0, a service call
// with due time 0 does nothing, and calling StopMusic a second time is allowed.
TEST_F(MusicTest, StopMusicEndsTheLooping) {
    const std::string path = MakeMusic("stop.wav", "0.3");
    PLAYMUSIC(RuntimeString(path.c_str()));
    const host::MusicHandle h = musicWindow;
    StopMusic();
    EXPECT_EQ(musicWindow, host::kNoMusic);
    EXPECT_EQ(musicDueTime, 0);
    EXPECT_EQ(musicVolume, -1.0);
    EXPECT_FALSE(host::MusicPlaying(h));
    EXPECT_EQ(host::MusicLengthMs(h), 0);  // the handle is stale now
    ServiceMusicLoop();
    EXPECT_EQ(musicDueTime, 0);
    StopMusic();  // twice is harmless
}

TEST_F(MusicTest, RestartNotificationSaysKickAndRestarts) {
    const std::string path = MakeMusic("kick.wav", "1.5");
    PLAYMUSIC(RuntimeString(path.c_str()));
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return host::MusicPositionMs(musicWindow) > 750; }, 10000));
    ::testing::internal::CaptureStdout();
    const std::intptr_t result = RestartMusicNotify(host::kNoWindow, 0, 0, 0);
    // Flushing pushes the printed text into the capture before GetCapturedStdout reads it.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "kick\n");
    EXPECT_EQ(result, 0);
    EXPECT_LT(host::MusicPositionMs(musicWindow), 750);
}

// EndFrame needs a real window and renderer, so this fixture creates a 320 x 240 display and
// publishes it in runtime before any music starts.
class MusicFrameEndTest : public testing_support::DisplayTest {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        DisplayTest::SetUp();
        ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
        runtime.renderer = renderer.get();
        runtime.mainWindow = renderer->backend->window;
        runtime.input = nullptr;
        runtime.movieContainer = nullptr;
        runtime.paused = 0;
        runtime.timerBase = FrameClockNow();
    }
    void TearDown() override {
        StopMusic();
        runtime.renderer = nullptr;
        runtime.mainWindow = host::kNoWindow;
        DisplayTest::TearDown();
    }
};

TEST_F(MusicFrameEndTest, EveryFrameEndRestartsTheMusicOnceItIsDue) {
    const std::string path = MakeMusic("frames.wav", "0.3");
    PLAYMUSIC(RuntimeString(path.c_str()));
    ASSERT_NE(musicWindow, host::kNoMusic);
    const double due = musicDueTime;
    // Frames go by until the due time has passed; the frame end then restarts it.
    ASSERT_TRUE(glintmaze_test::WaitUntil(
        [&] {
            // Each EndFrame services the music loop. The loop stops at the first frame that
            // changed the due time, and the check after the loop shows this happened only once the
            // due time had passed.
            EndFrame();
            return musicDueTime != due;
        },
        10000));
    EXPECT_GE(ElapsedMilliseconds(), due);
    EXPECT_TRUE(host::MusicPlaying(musicWindow));
}

}  // namespace
}  // namespace corvane
