// The desktop program end to end, on the test's X display, driven from outside
// as a window manager and a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

namespace {

using glintmaze_test::ChildProcess;
using glintmaze_test::RunCommand;

std::string WindowName(const std::string& id) { return glintmaze_test::TrimEnd(RunCommand("xdotool getwindowname " + id)); }

class DesktopProgram : public ::testing::Test {
protected:
    std::string program = std::string(GLINTMAZE_BINARY_DIR) + "/glintmaze-desktop";
    std::string x11Tool = GLINTMAZE_X11_TOOL;
};

TEST_F(DesktopProgram, StartsShowsItsWindowPausesWithoutFocusAndEndsWhenClosed) {
    ChildProcess game(program, {});
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.WaitForOutput("Init OK\n", 20000)) << game.Output();
    const std::string id = glintmaze_test::FindProgramWindow(game.Pid());
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(WindowName(id), "Glintmaze");
    const std::string geometry = RunCommand("xwininfo -id " + id);
    EXPECT_NE(geometry.find("Width: 320"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Height: 240"), std::string::npos) << geometry;

    // Another window takes the focus: the game pauses and says so in its title.
    RunCommand("xdotool windowfocus --sync " + id);
    ChildProcess other(x11Tool, {"window", "other"});
    std::string otherId;
    ASSERT_TRUE(glintmaze_test::WaitUntil(
        [&] {
            otherId = glintmaze_test::TrimEnd(RunCommand("xdotool search --name '^other$' 2>/dev/null | head -1"));
            return !otherId.empty();
        },
        10000));
    RunCommand("xdotool windowfocus --sync " + otherId);
    EXPECT_TRUE(glintmaze_test::WaitUntil([&] { return WindowName(id) == "Glintmaze <pause>"; }, 5000))
        << WindowName(id);
    // Back in focus, it goes on.
    RunCommand("xdotool windowfocus --sync " + id);
    EXPECT_TRUE(glintmaze_test::WaitUntil([&] { return WindowName(id) == "Glintmaze"; }, 5000)) << WindowName(id);

    RunCommand(x11Tool + " close " + id);
    EXPECT_EQ(game.WaitForExit(10000), 0);
}

TEST_F(DesktopProgram, ClosingWhilePausedStillEndsTheProgram) {
    ChildProcess game(program, {});
    ASSERT_TRUE(game.WaitForOutput("Init OK\n", 20000));
    const std::string id = glintmaze_test::FindProgramWindow(game.Pid());
    ASSERT_FALSE(id.empty());
    ChildProcess other(x11Tool, {"window", "other2"});
    std::string otherId;
    ASSERT_TRUE(glintmaze_test::WaitUntil(
        [&] {
            otherId = glintmaze_test::TrimEnd(RunCommand("xdotool search --name '^other2$' 2>/dev/null | head -1"));
            return !otherId.empty();
        },
        10000));
    RunCommand("xdotool windowfocus --sync " + id);
    RunCommand("xdotool windowfocus --sync " + otherId);
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return WindowName(id) == "Glintmaze <pause>"; }, 5000));
    RunCommand(x11Tool + " close " + id);
    EXPECT_EQ(game.WaitForExit(10000), 0);
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Where nothing can show the window, the program says so once and ends with status 1:
// it neither runs unseen on SDL's off-screen driver nor ends as if it had run. Its one
// line is all the person sees: no complaint of a display library it only tried comes
// with it. A run that wants the off-screen window names that driver and gets it.
TEST_F(DesktopProgram, WithoutADisplayItSaysSoOnceAndFailsUnlessOffScreenIsAskedFor) {
    const std::string dir = glintmaze_test::MakeFreshTempDir();
    const struct {
        const char* what;
        std::string environment;
    } cases[] = {
        {"DISPLAY unset", "-u DISPLAY"},
        {"X11 driver named, DISPLAY unset", "-u DISPLAY SDL_VIDEODRIVER=x11"},
        {"no X server on DISPLAY", "DISPLAY=" + glintmaze_test::DisplayWithoutServer()},
        // A session without a runtime folder: Wayland's client library has nowhere to look.
        {"DISPLAY and XDG_RUNTIME_DIR unset", "-u DISPLAY -u XDG_RUNTIME_DIR"},
        {"no X server, XDG_RUNTIME_DIR unset", "-u XDG_RUNTIME_DIR DISPLAY=" + glintmaze_test::DisplayWithoutServer()},
        // A runtime folder without a compositor in it.
        {"no compositor in the runtime folder", "-u DISPLAY XDG_RUNTIME_DIR=" + dir},
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string out =
            RunCommand("env " + c.environment + " timeout 60 " + program + " 2>" + dir + "stderr", &status);
        const std::string err = glintmaze_test::ReadFile(dir + "stderr");
        EXPECT_EQ(status, 1) << c.what << "\n" << out << err;
        EXPECT_EQ(out, "") << c.what;
        EXPECT_EQ(Occurrences(err, "host: no display: "), 1u) << c.what << "\n" << err;
        EXPECT_EQ(Occurrences(err, "\n"), 1u) << c.what << "\n" << err;
    }

    ChildProcess offScreen(program, {}, {"DISPLAY=", "SDL_VIDEODRIVER=offscreen"});
    EXPECT_TRUE(offScreen.WaitForOutput("Init OK\n", 20000)) << offScreen.Output();
    glintmaze_test::RemoveTree(dir);
}

TEST_F(DesktopProgram, DebugRunAppendsTheEndRecord) {
    const std::string tmp = glintmaze_test::MakeFreshTempDir();
    ChildProcess game(program + "-debug", {}, {"TMPDIR=" + tmp});
    ASSERT_TRUE(game.WaitForOutput("Init OK\n", 20000));
    const std::string id = glintmaze_test::FindProgramWindow(game.Pid());
    ASSERT_FALSE(id.empty());
    RunCommand(x11Tool + " close " + id);
    EXPECT_EQ(game.WaitForExit(10000), 0);
    const std::string log = glintmaze_test::ReadFile(tmp + "ErrorLog.txt");
    const std::string record = "-End On Line\r\n0\r\n-1\r\n0\r\n0\r\n";
    ASSERT_GE(log.size(), record.size()) << log;
    EXPECT_EQ(log.substr(log.size() - record.size()), record);
    glintmaze_test::RemoveTree(tmp);
}

}  // namespace
