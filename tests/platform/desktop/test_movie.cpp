// Movies decoded with FFmpeg and shown in the main window. Files are made by ffmpeg
// and sox in the test; the on-screen checks run on a private X server of their own,
// so that keys and clicks sent by xdotool reach our window and nobody else's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/host/host_music.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/input_system.h"
#include "platform/desktop/movie.h"
#include "platform/desktop/music.h"
#include "tests/platform/desktop/display_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using glintmaze_test::RunCommand;

// A red 16:9 picture of `seconds` with a sine tone, written by ffmpeg.
std::string MakeMovie(const std::string& name, const char* seconds) {
    const std::string path = glintmaze_test::TempDir() + name;
    int rc = -1;
    RunCommand(std::string("ffmpeg -v error -y -f lavfi -i color=c=red:s=64x36:r=25:d=") + seconds +
                   " -f lavfi -i sine=f=440:d=" + seconds +
                   " -c:v mpeg4 -q:v 2 -pix_fmt yuv420p -c:a pcm_s16le -shortest '" + path + "' 2>&1",
               &rc);
    EXPECT_EQ(rc, 0) << "ffmpeg could not write " << path;
    return path;
}

TEST(MoviePlacement, PictureIsScaledToFitAndCentred) {
    const struct {
        int sw, sh, cw, ch;
        int left, top, right, bottom;
    } cases[] = {
        {64, 36, 320, 240, 0, 30, 320, 210},       // 16:9 in 4:3: bands above and below
        {1920, 1080, 320, 240, 0, 30, 320, 210},
        {4, 3, 320, 240, 0, 0, 320, 240},          // same shape: no bands
        {64, 37, 320, 240, 0, 27, 320, 212},       // 185 high: bands of 27 and 28
        {100, 200, 320, 240, 100, 0, 220, 240},    // tall: bands left and right
        {320, 240, 640, 480, 0, 0, 640, 480},      // scaled up
        {63, 36, 320, 240, 0, 29, 320, 211},       // 182 high: bands of 29 and 29
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " in " << c.cw << "x" << c.ch);
        host::Rect d;
        ASSERT_TRUE(MovieDestination(c.sw, c.sh, c.cw, c.ch, d));
        EXPECT_EQ(d.left, c.left);
        EXPECT_EQ(d.top, c.top);
        EXPECT_EQ(d.right, c.right);
        EXPECT_EQ(d.bottom, c.bottom);
        EXPECT_LE(std::abs(d.top - (c.ch - d.bottom)), 1);
        EXPECT_LE(std::abs(d.left - (c.cw - d.right)), 1);
    }
    // No picture: nothing to place, and no division by zero.
    host::Rect d;
    EXPECT_FALSE(MovieDestination(0, 0, 320, 240, d));
    EXPECT_FALSE(MovieDestination(64, 0, 320, 240, d));
}

class MovieTest : public testing_support::DisplayTest {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        DisplayTest::SetUp();
        ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
        runtime.renderer = renderer.get();
        runtime.mainWindow = renderer->backend->window;
        runtime.movieContainer = nullptr;
        runtime.input = nullptr;
        runtime.timerBase = FrameClockNow();
    }
    void TearDown() override {
        StopMusic();
        runtime.renderer = nullptr;
        runtime.mainWindow = host::kNoWindow;
        DisplayTest::TearDown();
    }
};

TEST_F(MovieTest, MissingFileOrWindowAnswersThree) {
    RuntimeString missing("films/none.avi");
    EXPECT_EQ(PlayMovieInWindow(missing, 0), 3.0);
    EXPECT_STREQ(missing.CStr(), "films/none.avi");

    const std::string text = glintmaze_test::TempDir() + "text.avi";
    glintmaze_test::WriteFile(text, "no movie in here");
    RuntimeString notAMovie(text.c_str());
    EXPECT_EQ(PlayMovieInWindow(notAMovie, 0), 3.0);

    const std::string movie = MakeMovie("m.avi", "0.3");
    runtime.mainWindow = host::kNoWindow;
    RuntimeString name(movie.c_str());
    EXPECT_EQ(PlayMovieInWindow(name, 0), 3.0);
}

TEST_F(MovieTest, PlayMovieReturnsAtTheEndAndLeavesTheCallersNameAlone) {
    const std::string movie = MakeMovie("end.avi", "0.5");
    const RuntimeString name(movie.c_str());
    PLAYMOVIE(name);  // returns by itself: no key is ever typed here
    EXPECT_STREQ(name.CStr(), movie.c_str());
    RuntimeString again(movie.c_str());
    EXPECT_EQ(PlayMovieInWindow(again, 0), 0.0);
}

TEST_F(MovieTest, PicturesOfOddWidthsPlayWhole) {
    // The picture scaler writes whole vectors: rows of these widths end inside one,
    // so the picture buffers must hold the scaler's padding.
    int rc = -1;
    const bool theora = RunCommand("ffmpeg -hide_banner -encoders 2>/dev/null | grep -c libtheora", &rc) != "0\n";
    for (const int width : {90, 92, 94, 98}) {
        for (const bool ogg : {false, true}) {
            if (ogg && !theora) continue;
            SCOPED_TRACE(testing::Message() << width << (ogg ? " theora" : " mpeg4"));
            const std::string path = glintmaze_test::TempDir() + "odd" + std::to_string(width) + (ogg ? ".ogv" : ".avi");
            RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=s=" + std::to_string(width) +
                           "x160:r=25:d=0.4 -c:v " + (ogg ? "libtheora" : "mpeg4 -q:v 2") + " -pix_fmt yuv420p '" +
                           path + "' 2>&1",
                       &rc);
            ASSERT_EQ(rc, 0);
            RuntimeString name(path.c_str());
            EXPECT_EQ(PlayMovieInWindow(name, 0), 0.0);
        }
    }
}

TEST_F(MovieTest, SoundOnlyMovieIsNotPlacedAndPlaysToItsEnd) {
    const std::string path = glintmaze_test::TempDir() + "tone.wav";
    int rc = -1;
    RunCommand("sox -n -r 22050 -c 1 '" + path + "' synth 0.4 sine 300 2>&1", &rc);
    ASSERT_EQ(rc, 0);
    RuntimeString name(path.c_str());
    EXPECT_EQ(PlayMovieInWindow(name, 0), 0.0);
}

TEST_F(MovieTest, MusicGoesOnLoopingUnderAMovie) {
    const std::string music = glintmaze_test::TempDir() + "loop.wav";
    int rc = -1;
    RunCommand("sox -n -r 44100 -c 2 '" + music + "' synth 0.3 sine 500 2>&1", &rc);
    ASSERT_EQ(rc, 0);
    PLAYMUSIC(RuntimeString(music.c_str()));
    ASSERT_NE(musicWindow, host::kNoMusic);
    const double firstDue = musicDueTime;
    const std::string movie = MakeMovie("long.avi", "1.5");
    RuntimeString name(movie.c_str());
    EXPECT_EQ(PlayMovieInWindow(name, 0), 0.0);
    // The movie lasted longer than the music's 500 ms period: it was restarted meanwhile.
    EXPECT_GT(musicDueTime, firstDue);
    EXPECT_NE(musicWindow, host::kNoMusic);
}

// ---- on a private X server ----

// An X server of the test's own, made the process's display.
class PrivateDisplay {
public:
    PrivateDisplay() {
        server_ = std::make_unique<glintmaze_test::ChildProcess>(
            "/usr/bin/Xvfb", std::vector<std::string>{"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten",
                                                      "tcp"});
        if (!server_->Started() || !server_->WaitForOutput("\n", 20000)) return;
        std::string number = server_->Output();
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        setenv("DISPLAY", (":" + number).c_str(), 1);
        ready_ = true;
    }
    bool Ready() const { return ready_; }
    void Stop() { server_.reset(); }

private:
    std::unique_ptr<glintmaze_test::ChildProcess> server_;
    bool ready_ = false;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// One pixel of a 640 x 480 screenshot of the whole screen.
Rgb PixelAt(const std::string& shot, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 3;
    if (at + 3 > shot.size()) return {-1, -1, -1};
    return {static_cast<std::uint8_t>(shot[at]), static_cast<std::uint8_t>(shot[at + 1]),
            static_cast<std::uint8_t>(shot[at + 2])};
}
bool Red(Rgb p) { return p.r > 150 && p.g < 90 && p.b < 90; }
bool Black(Rgb p) { return p.r >= 0 && p.r < 40 && p.g < 40 && p.b < 40; }

// The screen shows the 16:9 picture letterboxed in the 320 x 240 client area.
bool LetterboxShown(const host::Rect& client) {
    const std::string shot = RunCommand("import -silent -window root -depth 8 rgb:- 2>/dev/null");
    auto at = [&](int x, int y) { return PixelAt(shot, client.left + x, client.top + y); };
    return Red(at(160, 120)) && Red(at(160, 34)) && Red(at(160, 206)) && Red(at(3, 120)) && Red(at(316, 120)) &&
           Black(at(160, 5)) && Black(at(160, 26)) && Black(at(160, 214)) && Black(at(160, 235));
}

enum class Ending { Key, Click };

// Plays a looping movie until xdotool types a key or clicks in the window, once the
// letterboxed picture has been seen on the screen. Exits 0 when all went as it should.
[[noreturn]] void LoopMovieUntilInput(Ending ending) {
    alarm(120);  // a movie that never ends fails instead of hanging
    int code = 1;
    {
        PrivateDisplay display;
        if (!display.Ready()) {
            std::fprintf(stderr, "no private X server\n");
            std::_Exit(1);
        }
        const std::string movie = MakeMovie("loop.avi", "1");
        auto renderer = std::make_unique<OpenGLHalcyon>();
        if (renderer->CreateDisplay(320, 240, 0, 60, 0) != 1) std::_Exit(1);
        runtime.renderer = renderer.get();
        runtime.mainWindow = renderer->backend->window;
        runtime.timerBase = FrameClockNow();
        host::SetWindowText(renderer->backend->window, "MovieTest");
        auto input = std::make_unique<InputSystem>();
        input->Open(renderer->backend->window, false);
        runtime.input = input.get();
        host::Rect client;
        host::GetWindowRect(renderer->backend->window, client);

        const std::string id = RunCommand("xdotool search --sync --name '^MovieTest$' 2>/dev/null | head -1");
        const std::string window = id.substr(0, id.find('\n'));
        RunCommand("xdotool windowfocus --sync " + window + " 2>/dev/null");

        std::atomic<bool> done{false};
        std::atomic<bool> seen{false};
        std::thread user([&] {
            seen = glintmaze_test::WaitUntil([&] { return done || LetterboxShown(client); }, 60000) && !done;
            while (!done) {
                if (ending == Ending::Key)
                    RunCommand("xdotool key --clearmodifiers a 2>/dev/null");
                else
                    RunCommand("xdotool mousemove --window " + window + " 100 100 click 1 2>/dev/null");
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });
        RuntimeString name(movie.c_str());
        const double answer = PlayMovieInWindow(name, 1);
        done = true;
        user.join();

        if (!seen) std::fprintf(stderr, "the letterboxed picture was never on the screen\n");
        if (answer != 0.0) std::fprintf(stderr, "the movie answered %g\n", answer);
        if (seen && answer == 0.0) {
            std::fprintf(stderr, "movie shown letterboxed and ended by %s\n", ending == Ending::Key ? "key" : "click");
            code = 0;
        }
        runtime.input = nullptr;
        input.reset();
        runtime.renderer = nullptr;
        runtime.mainWindow = host::kNoWindow;
        renderer.reset();
        display.Stop();
    }
    std::fflush(stderr);
    std::_Exit(code);  // the X connection is gone: nothing may touch it on the way out
}

TEST(MovieOnScreen, LoopingMoviePlaysLetterboxedUntilAKeyIsTyped) {
    EXPECT_EXIT(LoopMovieUntilInput(Ending::Key), testing::ExitedWithCode(0), "letterboxed and ended by key");
}

TEST(MovieOnScreen, LoopingMovieEndsOnAMouseButton) {
    EXPECT_EXIT(LoopMovieUntilInput(Ending::Click), testing::ExitedWithCode(0), "letterboxed and ended by click");
}

}  // namespace
}  // namespace corvane
