// Runtime start-up and shutdown on a real display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "files/text_file_io.h"
#include "game/game_main.h"
#include "game/project_settings.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "net/net_session.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/display_internal.h"
#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"
#include "platform/program_life.h"
#include "program/program_end.h"
#include "program/runtime_start.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

TEST(ProgramFolder, CutsAtTheLastSeparatorAfterTheFirstCharacter) {
    struct Case {
        const char* path;
        const char* folder;
    };
    const Case cases[] = {
        {"/opt/game/glintmaze", "/opt/game"},
        {"C:\\Games\\Glint\\glint.exe", "C:\\Games\\Glint"},
        {"/opt\\mixed/name", "/opt\\mixed"},
        {"glintmaze", "glintmaze"},  // no separator: the whole name, which is no folder
        {"/glintmaze", "/glintmaze"},  // a separator at index 0 does not count
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(ProgramFolderOf(RuntimeString(c.path)).CStr(), c.folder) << c.path;
}

// The seed is the raw frame clock taken modulo 2^32, not the timer: two starts in
// the same millisecond get the same sequence.
TEST(StartUpSeed, IsTheRawFrameClockModulo2To32) {
    const auto wrapped = [](double ms) { return static_cast<std::uint32_t>(WrapToInt32(ms)); };
    runtime.timerBase = FrameClockNow();
    const double before = FrameClockNow();
    const std::uint32_t seed = platform::StartUpSeed();
    const double after = FrameClockNow();
    // Between the two clock reads, counted modulo 2^32 as the seed is.
    EXPECT_LE(seed - wrapped(before), wrapped(after) - wrapped(before));
    runtime.timerBase = 0;
}

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Faults() = host::HostFaults{};
        glintmaze_test::UseGameProjectSettings();
        ASSERT_EQ(::chdir("/"), 0);
    }
    void TearDown() override { ShutdownRuntime(); }
};

TEST_F(StartUpTest, CreatesTheRuntimeInOrderAndShowsTheWindow) {
    const std::string log = host::TempPath() + "ErrorLog.txt";
    glintmaze_test::WriteFile(log, "stale line of an earlier run\r\n");
    ForgetSoftwareRendererWarning();  // an earlier test of this process may have given it
    host::Faults().softwareRenderer = true;

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(InitRuntime("", 1, "Glintmaze"), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Init OK\n");

    ASSERT_NE(runtime.renderer, nullptr);
    EXPECT_EQ(runtime.running, 1);
    EXPECT_EQ(runtime.paused, 0);
    EXPECT_EQ(runtime.mainWindow, runtime.renderer->backend->window);
    // Another test's window on the shared display may hold the focus: then the title
    // also says the program is paused.
    EXPECT_EQ(host::GetWindowText(runtime.mainWindow).rfind("Glintmaze", 0), 0u);
    EXPECT_STREQ(runtime.title.CStr(), "Glintmaze");
    EXPECT_TRUE(host::IsWindowVisible(runtime.mainWindow));
    EXPECT_EQ(host::GetWindowStyle(runtime.mainWindow), host::WindowStyle::CaptionSysMenu);
    EXPECT_EQ(runtime.renderer->width, 320);
    EXPECT_EQ(runtime.renderer->height, 240);

    // The old log is gone; what this run's display reported is kept.
    const std::string logText = glintmaze_test::ReadFile(log);
    EXPECT_EQ(logText.find("stale"), std::string::npos);
    if (!host::MessageBoxLog().empty()) {
        EXPECT_NE(logText.find("OpenGL Software Emulation\r\n"), std::string::npos);
    }

    ASSERT_NE(runtime.network, nullptr);
    EXPECT_EQ(runtime.network->nextPlayerId, 101);
    ASSERT_NE(runtime.engine3D, nullptr);
    EXPECT_EQ(runtime.engine3D->renderer, runtime.renderer);
    EXPECT_EQ(runtime.engine3D->normalMode, 2);
    EXPECT_NE(runtime.movieContainer, nullptr);
    EXPECT_NE(runtime.generalContainer, nullptr);

    // The program's own folder became the current one.
    const std::string self = host::ModuleFileName();
    EXPECT_EQ(host::GetCurrentDirectory(), self.substr(0, self.rfind('/')));

    // The timer's origin is set at the very end of start-up.
    EXPECT_GE(FrameClockNow() - runtime.timerBase, 0.0);
    EXPECT_LT(FrameClockNow() - runtime.timerBase, 1000.0);
    EXPECT_EQ(runtime.frameTime, runtime.timerBase);
}

TEST_F(StartUpTest, TheSoftwareRendererWarningReachesTheTerminalAsUtf8) {
    ForgetSoftwareRendererWarning();
    host::Faults().softwareRenderer = true;
    setenv("GLINTMAZE_UNATTENDED", "1", 1);  // the box goes to the terminal
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    InitRuntime("", 1, "Glintmaze");
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("per HARDWARE unterst\xC3\xBCtzt!"), std::string::npos) << err;
    EXPECT_EQ(err.find('\xFC'), std::string::npos);
    // The runtime's own record of the box keeps the program's bytes.
    EXPECT_NE(host::MessageBoxLog().find("unterst\xFCtzt!"), std::string::npos);
}

TEST_F(StartUpTest, StaleWriteBackFilesInTheProgramFolderAreRemoved) {
    const std::string self = host::ModuleFileName();
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    // A write-back under way, whose file stays; left by a write-back that no process
    // holds any more; and a name write-backs never make.
    const std::string saved = folder + "runtime-start-live.txt";
    FileReplacement live(saved.c_str(), WriteNotice::Quiet);
    ASSERT_TRUE(live.Opened());
    const std::string stale = folder + ".~wb999999999-0.tmp";
    const std::string other = folder + ".~wbnotours.txt";
    for (const std::string& f : {stale, other}) glintmaze_test::WriteFile(f, "half");
    ::testing::internal::CaptureStdout();
    InitRuntime("", 1, "Glintmaze");
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(glintmaze_test::FileExists(stale));
    EXPECT_TRUE(glintmaze_test::FileExists(other));
    EXPECT_TRUE(live.Write("live", 4) && live.Commit());
    EXPECT_EQ(glintmaze_test::ReadFile(saved), "live");
    std::remove(saved.c_str());
    std::remove(other.c_str());
    std::remove(stale.c_str());
}

TEST_F(StartUpTest, ShowFlagZeroHidesTheWindow) {
    ::testing::internal::CaptureStdout();
    InitRuntime("", 0, "Glintmaze");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(runtime.renderer, nullptr);
    EXPECT_FALSE(host::IsWindowVisible(runtime.mainWindow));
}

TEST_F(StartUpTest, ShutdownReleasesEverythingButTheEngine) {
    ::testing::internal::CaptureStdout();
    InitRuntime("", 1, "Glintmaze");
    ::testing::internal::GetCapturedStdout();
    Halcyon3D* engine = runtime.engine3D;
    const host::WindowHandle window = runtime.mainWindow;
    ShutdownRuntime();
    EXPECT_EQ(runtime.renderer, nullptr);
    EXPECT_EQ(runtime.network, nullptr);
    EXPECT_EQ(runtime.movieContainer, nullptr);
    EXPECT_EQ(runtime.generalContainer, nullptr);
    EXPECT_EQ(runtime.mainWindow, host::kNoWindow);
    EXPECT_FALSE(host::IsWindow(window));
    EXPECT_EQ(runtime.engine3D, engine);
    ShutdownRuntime();  // a second shutdown finds nothing to release
}

// Start-up without a window ends the program there, with status 1 for the failed
// start: run in a child, or the end would take the rest of this test program with it.
TEST_F(StartUpTest, NoWindowStopsStartUpWithOnlyTheRenderer) {
    host::Faults().noWindow = true;
    EXPECT_EXIT(
        {
            InitRuntime("", 1, "Glintmaze");
            std::exit(3);  // not reached
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(ProgramEntryTest, EndsAtOnceWhenNoWindowCanBeMade) {
    // The game's loop would never return: reaching the end proves it was not entered.
    EXPECT_EXIT(
        {
            host::Faults().noWindow = true;
            ProgramEntry("a b", 1, kGameProjectSettings, RunGameMainProgram);
        },
        ::testing::ExitedWithCode(1), "");
}

// The runtime starts with the settings the program's main hands in, not the game's.
TEST(ProgramEntryTest, StartsWithTheSettingsItIsHanded) {
    const ProjectSettings settings{
        .screenWidth = 400,
        .screenHeight = 300,
        .fullScreenMode = 0,
        .multisampleSamples = 0,
        .frameRate = 30,
        .debugRun = 1,
        .exclusiveMouse = 0,
        .title = "Settings probe",
    };
    EXPECT_EXIT(
        {
            host::Faults() = host::HostFaults{};
            dup2(2, 1);  // "Init OK" comes before what the main program sees
            ProgramEntry("a b", 1, settings, [] {
                std::fprintf(stderr, "started %dx%d at %d, debug %d, mouse %d, window %dx%d, \"%s\", \"%s\"\n",
                             runtime.screenWidth, runtime.screenHeight, runtime.frameRate, runtime.debugRun,
                             runtime.exclusiveMouse, runtime.renderer->width, runtime.renderer->height,
                             runtime.title.CStr(), runtime.commandLine.CStr());
                std::_Exit(7);
            });
        },
        ::testing::ExitedWithCode(7),
        "Init OK\nstarted 400x300 at 30, debug 1, mouse 0, window 400x300, \"Settings probe\", \"a b\"\n");
}

TEST(ProgramEntryTest, CommandLineIsKeptAndCopied) {
    runtime.commandLine = "-level 3 \"my file\"";
    RuntimeString copy = GetCommandLineText();
    EXPECT_STREQ(copy.CStr(), "-level 3 \"my file\"");
    copy += "x";
    EXPECT_STREQ(runtime.commandLine.CStr(), "-level 3 \"my file\"");
}

}  // namespace
}  // namespace corvane
